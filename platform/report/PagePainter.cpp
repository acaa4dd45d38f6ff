#include "platform/report/PagePainter.h"

#include "platform/report/PageFonts.h"

#include <QFile>
#include <QRegularExpression>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace orv::report {

namespace {
constexpr double U = PageFonts::UnitsPerMm;

QRectF units(const QRectF& mm) { return QRectF(mm.x() * U, mm.y() * U, mm.width() * U, mm.height() * U); }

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
    explicit PainterState(QPainter& p) : m_p(p) {}
    void font(const PageFont& font) {
        if (m_hasFont && font == m_font) return;
        m_font = font;
        m_hasFont = true;
        for (const auto& [page, made] : m_fonts)
            if (page == font) {
                m_p.setFont(made);
                return;
            }
        m_p.setFont(PageFonts::toQFont(font));
        m_fonts.append({font, m_p.font()});
    }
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
    QList<QPair<PageFont, QFont>> m_fonts;
    PageFont m_font;
    bool m_hasFont = false;
    PenKind m_penKind = PenKind::None;
    QColor m_color;
    double m_width = 0;
};

void paintPage(QPainter& p, const ReportPage& page, double pxPerMm) {
    p.save();
    PainterState state(p);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.scale(pxPerMm / U, pxPerMm / U);
    for (const PageItem& it : page.items) {
        switch (it.kind) {
        case PageItem::Kind::Text:
            if (it.text.isEmpty()) break;
            state.textPen(it.color);
            state.font(it.font);
            p.drawText(units(it.rect), PageFonts::textFlags(it.alignment, it.wrap), it.text);
            break;
        case PageItem::Kind::Line: {
            state.linePen(it.color, std::max(it.penWidth, 0.0) * U);
            p.drawLine(QPointF(it.rect.left() * U, it.rect.top() * U), QPointF(it.rect.right() * U, it.rect.bottom() * U));
            break;
        }
        case PageItem::Kind::Rect:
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
            if (!it.image.isNull()) p.drawImage(units(it.rect), it.image);
            break;
        }
    }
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

void PagePainter::paint(QPainter& p, const ReportPage& page, double pxPerMm) { paintPage(p, page, pxPerMm); }

bool PagePainter::print(const ReportPages& pages, QPrinter& printer) {
    printer.setFullPage(true);
    const int from = printer.fromPage() > 0 ? printer.fromPage() : 1;
    const int to = printer.toPage() > 0 ? std::min<int>(printer.toPage(), int(pages.size())) : int(pages.size());
    if (from > to) return true; // nothing asked for
    printer.setPageLayout(layoutFor(pages[size_t(from - 1)].size));
    keepPageBuffers();
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    bool first = true;
    for (int i = from; i <= to; ++i) {
        const ReportPage& page = pages[size_t(i - 1)];
        if (!first) {
            printer.setPageLayout(layoutFor(page.size));
            printer.newPage();
        }
        first = false;
        paintPage(painter, page, printer.resolution() / 25.4);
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
    QPrinter printer(QPrinter::HighResolution);
    // The print dialog offers the document's name as the file name of a print to a file.
    const QString shown = fileTitle(title.isEmpty() ? documentName : title);
    printer.setDocName(shown);
    if (!pages.empty()) printer.setPageLayout(layoutFor(pages.front().size));
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, std::max<int>(1, int(pages.size())));
    if (dialog.exec() != QDialog::Accepted) return false;
    // A printer's queue shows the job under the report's job name; a file keeps the title.
    if (printer.outputFileName().isEmpty() && !documentName.trimmed().isEmpty()) printer.setDocName(documentName);
    return print(pages, printer);
}

bool PagePainter::writePdf(const ReportPages& pages, const QString& path, const QString& title) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QPdfWriter writer(&file);
    writer.setResolution(1200);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("ORV"));
    if (!pages.empty()) writer.setPageLayout(layoutFor(pages.front().size));
    keepPageBuffers();
    QPainter painter;
    if (!painter.begin(&writer)) return false;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            writer.setPageLayout(layoutFor(pages[i].size));
            writer.newPage();
        }
        paintPage(painter, pages[i], writer.resolution() / 25.4);
    }
    const bool ok = painter.end();
    file.close();
    return ok && file.error() == QFileDevice::NoError;
}

} // namespace orv::report
