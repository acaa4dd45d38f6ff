#include "platform/report/PagePainter.h"

#include "platform/report/PageFonts.h"
#include "platform/report/PageStore.h"
#include "platform/report/PdfPageWriter.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPageLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPrintDialog>
#include <QPrinter>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextLayout>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace orv::report {

namespace {
constexpr double U = PageFonts::UnitsPerMm;

QRectF units(const QRectF& mm) {
    return QRectF(mm.x() * U, mm.y() * U, mm.width() * U, mm.height() * U);
}

QPageLayout layoutFor(const QSizeF& mm) {
    const bool landscape = mm.width() > mm.height();
    const QSizeF portrait = landscape ? mm.transposed() : mm;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// The fonts of the items as the painter's device takes them, made once per font of a page: a
// font and a pen are set only where an item's differ from the one before.
class PainterState {
public:
    PainterState(QPainter& p, PagePainter::TextCache& texts) : m_p(p), m_texts(texts) {}
    void font(const PageFont& font);
    // The number of the font last set in the text cache.
    int fontId() const { return m_fontId; }
    void textPen(const QColor& color) { pen(PenKind::Text, color, 0); }
    // A line's pen: its width in painter units, flat ends.
    void linePen(const QColor& color, double width) { pen(PenKind::Line, color, width); }
    // Another pen was set for a frame.
    void penChanged() { m_penKind = PenKind::None; }

private:
    enum class PenKind { None, Text, Line };
    void pen(PenKind kind, const QColor& color, double width) {
        if (kind == m_penKind && color == m_color && width == m_width) return;
        if (kind == PenKind::Text) {
            m_p.setPen(color);
        } else {
            QPen pen(color, width);
            pen.setCapStyle(Qt::FlatCap);
            m_p.setPen(pen);
        }
        m_penKind = kind;
        m_color = color;
        m_width = width;
    }

    QPainter& m_p;
    PagePainter::TextCache& m_texts;
    QList<QPair<PageFont, int>> m_fonts;
    PageFont m_font;
    int m_fontId = 0;
    bool m_hasFont = false;
    PenKind m_penKind = PenKind::None;
    QColor m_color;
    double m_width = 0;
};

// A text shaped once, as QPainter::drawText would place it in its box: the glyphs of each font
// relative to the box's top left corner. Underlined texts and those with line breaks, tabs or
// trailing spaces are drawn by QPainter itself.
struct ShapedText {
    bool simple = false;
    bool clipped = false; // runs past its box: drawn clipped to it
    struct Run {
        QRawFont font;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };
    std::vector<Run> runs;
};

struct ShapeKey {
    QString text;
    int font = 0; // index in the cache's fonts
    int flags = 0;
    double width = 0, height = 0;
    friend bool operator==(const ShapeKey& a, const ShapeKey& b) {
        return a.font == b.font && a.flags == b.flags && a.width == b.width && a.height == b.height &&
               a.text == b.text;
    }
};

size_t qHash(const ShapeKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.text, k.font, k.flags, k.width, k.height);
}

// Characters QPainter::drawText treats in its own way (line breaks, tabs, length variants).
bool plainText(const QString& text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x9c || u == 0x2028 || u == 0x2029) return false;
    }
    return true;
}

// Lays the text out as QPainter::drawText does in a box of the given size: lines on whole
// units one below the other, each aligned on its own, the block aligned in the box.
ShapedText shape(const QString& text, const QFont& font, int flags, const QSizeF& box) {
    ShapedText out;
    if (font.underline() || font.strikeOut() || font.overline() || !plainText(text)) return out;
    if (text.back().isSpace()) return out; // trailing spaces: left to QPainter
    QTextLayout layout(text, font);
    QTextOption option;
    option.setAlignment(Qt::AlignLeft);
    option.setTextDirection(Qt::LeftToRight);
    const bool wrap = flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere);
    if (flags & Qt::TextWrapAnywhere) option.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(option);
    const qreal lineWidth = wrap ? std::max<qreal>(0, box.width()) : qreal(0x01000000);
    const qreal leading = QFontMetricsF(font).leading();
    qreal height = -leading, width = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(lineWidth);
        height = std::ceil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
        width = std::max(width, line.naturalTextWidth());
        if (height >= box.height()) break; // the rest would be clipped away
    }
    layout.endLayout();
    if (layout.lineCount() == 0) return out;
    // Centred lines of a wrapped text are placed by QPainter in its own way: left to it.
    if (layout.lineCount() > 1 && (flags & Qt::AlignHCenter)) return out;
    qreal yoff = 0, xoff = 0;
    if (flags & Qt::AlignBottom)
        yoff = box.height() - height;
    else if (flags & Qt::AlignVCenter)
        yoff = (box.height() - height) / 2;
    if (flags & Qt::AlignRight)
        xoff = box.width() - width;
    else if (flags & Qt::AlignHCenter)
        xoff = (box.width() - width) / 2;
    out.clipped = !QRectF(QPointF(0, 0), box).contains(QRectF(xoff, yoff, width, height));
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const qreal advance = line.horizontalAdvance();
        xoff = 0;
        if (flags & Qt::AlignRight)
            xoff = box.width() - advance;
        else if (flags & Qt::AlignHCenter)
            xoff = (box.width() - advance) / 2;
        for (const QGlyphRun& run : line.glyphRuns()) {
            ShapedText::Run r;
            r.font = run.rawFont();
            r.glyphs = run.glyphIndexes();
            r.positions = run.positions();
            for (QPointF& pt : r.positions)
                pt += QPointF(xoff, yoff);
            out.runs.push_back(std::move(r));
        }
    }
    out.simple = true;
    return out;
}

// Numbers, dates and document numbers: characters that every font maps one to one onto glyphs,
// with no ligatures or marks.
bool figures(const QString& text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || u == ' ' || u == ',' || u == '.' || u == '-' || u == '/' || u == ':'))
            return false;
    }
    return true;
}

// A line of figures placed from the font's glyph advances, without the text layout: the same
// glyphs and places as QTextLayout gives them.
ShapedText shapeFigures(const QString& text, const QRawFont& raw, int flags, const QSizeF& box) {
    ShapedText out;
    ShapedText::Run run;
    run.font = raw;
    run.glyphs = raw.glyphIndexesForString(text);
    if (run.glyphs.size() != text.size() || run.glyphs.contains(0u)) return out;
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(run.glyphs);
    const qreal ascent = raw.ascent(), height = ascent + raw.descent();
    run.positions.reserve(advances.size());
    qreal x = 0;
    for (const QPointF& a : advances) {
        run.positions.append(QPointF(x, ascent));
        x += a.x();
    }
    const qreal width = x;
    if ((flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere)) && width > box.width()) return out; // wraps
    qreal yoff = 0, xoff = 0;
    if (flags & Qt::AlignBottom)
        yoff = box.height() - height;
    else if (flags & Qt::AlignVCenter)
        yoff = (box.height() - height) / 2;
    if (flags & Qt::AlignRight)
        xoff = box.width() - width;
    else if (flags & Qt::AlignHCenter)
        xoff = (box.width() - width) / 2;
    out.clipped = !QRectF(QPointF(0, 0), box).contains(QRectF(xoff, yoff, width, height));
    for (QPointF& pt : run.positions)
        pt += QPointF(xoff, yoff);
    out.runs.push_back(std::move(run));
    out.simple = true;
    return out;
}

} // namespace

// Texts shaped on earlier pages, for the pages of one device.
class PagePainter::TextCache {
public:
    const QFont& font(int id) const { return m_fonts[std::size_t(id)].font; }
    // The number of a font of the device, for `get`.
    int fontId(const QFont& font) {
        for (std::size_t i = 0; i < m_fonts.size(); ++i)
            if (m_fonts[i].font == font) return int(i);
        m_fonts.push_back({font, QRawFont()});
        return int(m_fonts.size() - 1);
    }

    const ShapedText& get(const QString& text, int fontId, int flags, const QRectF& box) {
        ShapeKey key{text, fontId, flags, box.width(), box.height()};
        auto it = m_shapes.constFind(key);
        if (it != m_shapes.constEnd()) return *it;
        // Texts of a long report are mostly repeated ones; a run of new ones starts afresh.
        if (m_shapes.size() >= 50000) m_shapes.clear();
        Font& f = m_fonts[std::size_t(fontId)];
        ShapedText shaped;
        if (figures(text) && !text.back().isSpace() && !f.font.underline() && !f.font.strikeOut() &&
            !f.font.overline()) {
            if (!f.raw.isValid()) f.raw = QRawFont::fromFont(f.font);
            shaped = shapeFigures(text, f.raw, flags, box.size());
        }
        if (!shaped.simple) shaped = shape(text, f.font, flags, box.size());
        return *m_shapes.insert(key, std::move(shaped));
    }

private:
    struct Font {
        QFont font;
        QRawFont raw;
    };
    std::vector<Font> m_fonts;
    QHash<ShapeKey, ShapedText> m_shapes;
};

namespace {

void PainterState::font(const PageFont& font) {
    if (m_hasFont && font == m_font) return;
    m_font = font;
    m_hasFont = true;
    for (const auto& [page, id] : m_fonts)
        if (page == font) {
            m_fontId = id;
            m_p.setFont(m_texts.font(id));
            return;
        }
    m_p.setFont(PageFonts::toQFont(font));
    m_fontId = m_texts.fontId(m_p.font());
    m_fonts.append({font, m_fontId});
}

// Lines and texts of a page gathered by pen and by font, drawn in one call each: the PDF then
// holds one path per pen and one text object per font instead of one of each per item.
class Batch {
public:
    explicit Batch(QPainter& p) : m_p(p) {}

    void line(const QColor& color, double width, const QPointF& a, const QPointF& b) {
        for (Lines& l : m_lines)
            if (l.color == color && l.width == width) {
                l.path.moveTo(a);
                l.path.lineTo(b);
                return;
            }
        m_lines.push_back({color, width, {}});
        m_lines.back().path.moveTo(a);
        m_lines.back().path.lineTo(b);
    }

    void text(const QColor& color, const ShapedText& shaped, const QPointF& at) {
        for (const ShapedText::Run& run : shaped.runs) {
            Glyphs* g = nullptr;
            for (Glyphs& x : m_glyphs)
                if (x.color == color && x.font == run.font) g = &x;
            if (!g) {
                m_glyphs.push_back({color, run.font, {}, {}});
                g = &m_glyphs.back();
            }
            g->glyphs.append(run.glyphs);
            for (const QPointF& pt : run.positions)
                g->positions.append(pt + at);
        }
    }

    // Draws what was gathered: the lines, then the texts over them.
    void flush(PainterState& state) {
        for (const Lines& l : m_lines) {
            state.linePen(l.color, l.width);
            m_p.drawPath(l.path);
        }
        m_lines.clear();
        for (const Glyphs& g : m_glyphs) {
            state.textPen(g.color);
            QGlyphRun run;
            run.setRawFont(g.font);
            run.setGlyphIndexes(g.glyphs);
            run.setPositions(g.positions);
            m_p.drawGlyphRun(QPointF(0, 0), run);
        }
        m_glyphs.clear();
    }

private:
    struct Lines {
        QColor color;
        double width;
        QPainterPath path;
    };
    struct Glyphs {
        QColor color;
        QRawFont font;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };
    QPainter& m_p;
    std::vector<Lines> m_lines;
    std::vector<Glyphs> m_glyphs;
};

void paintPage(QPainter& p, const ReportPage& page, double pxPerMm, PagePainter::TextCache& cache) {
    p.save();
    PainterState state(p, cache);
    Batch batch(p);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.scale(pxPerMm / U, pxPerMm / U);
    for (const PageItem& it : page.items) {
        switch (it.kind) {
        case PageItem::Kind::Text: {
            if (it.text.isEmpty()) break;
            state.font(it.font);
            const QRectF box = units(it.rect);
            const int flags = PageFonts::textFlags(it.alignment, it.wrap);
            const ShapedText& shaped = cache.get(it.text, state.fontId(), flags, box);
            if (shaped.simple && !shaped.clipped) {
                batch.text(it.color, shaped, box.topLeft());
            } else if (shaped.simple) {
                // Cut to its box, as QPainter does with a text too long for it.
                state.textPen(it.color);
                p.save();
                p.setClipRect(box, Qt::IntersectClip);
                for (const ShapedText::Run& r : shaped.runs) {
                    QGlyphRun run;
                    run.setRawFont(r.font);
                    run.setGlyphIndexes(r.glyphs);
                    run.setPositions(r.positions);
                    p.drawGlyphRun(box.topLeft(), run);
                }
                p.restore();
            } else {
                state.textPen(it.color);
                p.drawText(box, flags, it.text);
            }
            break;
        }
        case PageItem::Kind::Line:
            batch.line(it.color, std::max(it.penWidth, 0.0) * U,
                       QPointF(it.rect.left() * U, it.rect.top() * U),
                       QPointF(it.rect.right() * U, it.rect.bottom() * U));
            break;
        case PageItem::Kind::Rect:
            // Frames and pictures may lie under or over texts and lines: what came before them
            // is drawn first.
            batch.flush(state);
            if (it.penWidth > 0 && it.color.alpha() > 0) {
                QPen pen(it.color, it.penWidth * U);
                pen.setJoinStyle(Qt::MiterJoin);
                p.setPen(pen);
            } else {
                p.setPen(Qt::NoPen);
            }
            state.penChanged();
            p.setBrush(it.fill.isValid() ? QBrush(it.fill) : QBrush(Qt::NoBrush));
            p.drawRect(units(it.rect));
            p.setBrush(Qt::NoBrush);
            break;
        case PageItem::Kind::Image:
            batch.flush(state);
            if (!it.image.isNull()) p.drawImage(units(it.rect), it.image);
            break;
        }
    }
    batch.flush(state);
    p.restore();
}

// Qt's PDF engine passes each finished page through two buffers of 10 MiB. The C library hands
// blocks of that size back to the system when they are freed and maps them anew for the next
// page, which costs about a millisecond a page in page faults. Blocks up to 32 MiB are taken
// from the heap instead, and up to 64 MiB of free heap is kept for reuse.
void keepPageBuffers() {
#ifdef __GLIBC__
    static const bool done = [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
        return true;
    }();
    (void)done;
#endif
}

} // namespace

void PagePainter::paint(QPainter& p, const ReportPage& page, double pxPerMm) {
    TextCache cache;
    paintPage(p, page, pxPerMm, cache);
}

void PagePainter::paint(QPainter& p, const ReportPage& page, double pxPerMm, TextCache& cache) {
    paintPage(p, page, pxPerMm, cache);
}

std::shared_ptr<PagePainter::TextCache> PagePainter::newTextCache() {
    return std::make_shared<TextCache>();
}

namespace {
// The pages of a vector, read in place.
class PagesOf : public PageSource {
public:
    explicit PagesOf(const ReportPages& pages) : m_pages(pages) {}
    int pageCount() const override { return int(m_pages.size()); }
    ReportPage page(int index) const override { return m_pages[std::size_t(index)]; }

private:
    const ReportPages& m_pages;
};
} // namespace

bool PagePainter::print(const ReportPages& pages, QPrinter& printer) {
    return print(PagesOf(pages), printer);
}

bool PagePainter::print(const PageSource& pages, QPrinter& printer) {
    printer.setFullPage(true);
    const int from = printer.fromPage() > 0 ? printer.fromPage() : 1;
    const int to =
        printer.toPage() > 0 ? std::min<int>(printer.toPage(), pages.pageCount()) : pages.pageCount();
    if (from > to) return true; // nothing asked for
    ReportPage page = pages.page(from - 1);
    printer.setPageLayout(layoutFor(page.size));
    keepPageBuffers();
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    TextCache cache;
    for (int i = from; i <= to; ++i) {
        if (i > from) {
            page = pages.page(i - 1);
            printer.setPageLayout(layoutFor(page.size));
            printer.newPage();
        }
        paintPage(painter, page, printer.resolution() / 25.4, cache);
    }
    return painter.end();
}

QString PagePainter::fileTitle(const QString& title) {
    QString name = title;
    name.remove(QRegularExpression(QStringLiteral("[\"<>:/\\\\|?*]")));
    name = name.simplified();
    return name.isEmpty() ? QStringLiteral("Отчет") : name;
}

bool PagePainter::printWithDialog(const ReportPages& pages, const QString& documentName, QWidget* parent,
                                  const QString& title) {
    return printWithDialog(PagesOf(pages), documentName, parent, title);
}

bool PagePainter::printWithDialog(const PageSource& pages, const QString& documentName, QWidget* parent,
                                  const QString& title) {
    QPrinter printer(QPrinter::HighResolution);
    // The print dialog offers the document's name as the file name of a print to a file.
    const QString shown = fileTitle(title.isEmpty() ? documentName : title);
    printer.setDocName(shown);
    if (pages.pageCount() > 0) printer.setPageLayout(layoutFor(pages.page(0).size));
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, std::max<int>(1, pages.pageCount()));
    if (dialog.exec() != QDialog::Accepted) return false;
    // A printer's queue shows the job under the report's job name; a file keeps the title.
    if (printer.outputFileName().isEmpty() && !documentName.trimmed().isEmpty())
        printer.setDocName(documentName);
    return print(pages, printer);
}

bool PagePainter::writePdf(const ReportPages& pages, const QString& path, const QString& title) {
    PdfPageWriter pdf(path, title);
    for (const ReportPage& page : pages)
        pdf.add(page);
    return pdf.finish();
}

QPageLayout PagePainter::pageLayout(const QSizeF& mm) {
    return layoutFor(mm);
}

void PagePainter::reusePageBuffers() {
    keepPageBuffers();
}

} // namespace orv::report
