/*
 * Lays a report out into pages. A Run walks the rows of one layout, finds group breaks by
 * comparing key fields of consecutive rows, and keeps running sums and row numbers. It renders
 * each band into a Chunk of items placed relative to the band. A Paginator stacks chunks down the
 * page, starts a new page when a chunk would cross the room above the page footer, adds the header
 * and footer, and hands each finished page to a PageSink. Sub-reports run as nested Runs sharing
 * the parent's Paginator. The page count prints as a marker, replaced once the total is known:
 * after collecting all pages, by a counting pass, or by the sink.
 */
#include "platform/report/ReportEngine.h"

#include "platform/report/Barcode128.h"
#include "platform/report/DisplayFormat.h"
#include "platform/report/PageFonts.h"
#include "platform/report/PrintContext.h"

#include <algorithm>

namespace orv::report {

namespace {

// Printed in place of the page count and swapped for the number by fillPageCount; any ordinary
// text containing it would be replaced too.
const QString kPageCountMark = QStringLiteral("\uE000#pages#\uE000");

// One band as printed: its items relative to the band's top left corner.
struct Chunk {
    // May exceed the band's designed height when memos or regions stretch.
    double height = 0;
    std::vector<PageItem> items;
};

// Items waiting for the band's final height.
struct Pending {
    PageItem item;
    bool anchorBottom = false;
    bool stretchWithBand = false;
};

// Places printed bands on pages, breaking pages where a band does not fit, and hands each
// finished page to the sink.
class Paginator {
public:
    Paginator(Report& top, PageSink& sink) : m_top(top), m_sink(sink) {}

    // Set by layOut before the first startPage and called on every new page.
    std::function<void()> onPageStart; // prints the page header
    std::function<Chunk()> pageFooter;
    // What the page count shows, when known before the pages are handed out.
    QString pageCountText;

    int pageNumber() const { return m_number; }
    bool pageHasBody() const { return m_hasBody; }

    void startPage() {
        m_page = ReportPage();
        m_page.size = m_top.pageSize();
        // A page takes about as many items as the page before: room for them at once.
        m_page.items.reserve(m_lastItems);
        // Page numbers start at 1, since m_number begins at 0.
        ++m_number;
        m_y = m_top.margins.top();
        m_hasBody = false;
        m_hasAny = false;
        const ReportBand& pf = m_top.pageFooter();
        // m_bottom is the lowest y that body bands may reach, with the footer's room reserved up
        // front. For example A4 portrait with 6.35 mm margins and a 10 mm footer gives 297 - 6.35
        // - 10 = 280.65.
        m_bottom = m_top.pageSize().height() - m_top.margins.bottom() - (pf.visible ? pf.height : 0);
        // Runs after the reset, so the title and header it places land at the top margin.
        if (onPageStart) onPageStart();
    }

    void endPage() {
        if (pageFooter && m_top.pageFooter().visible) {
            Chunk c = pageFooter();
            // The footer sits at a fixed place above the bottom margin, whatever height the body
            // used. It is only drawn when visible, matching the room startPage reserved.
            const double top = m_top.pageSize().height() - m_top.margins.bottom() - m_top.pageFooter().height;
            append(c, 0, top);
        }
        // Remembered so the next page can reserve room for as many items.
        m_lastItems = m_page.items.size();
        // A null text leaves the marker in place for the sink or a later fillPageCount.
        if (!pageCountText.isNull()) fillPageCount(m_page, pageCountText);
        m_sink.addPage(std::move(m_page));
        // The moved-from page is reset, so no stale items remain before the next startPage.
        m_page = ReportPage();
    }

    void newPage() {
        endPage();
        startPage();
    }

    // `body`: a band of the report's flow (not a page header or the title).
    void place(const Chunk& c, double x, bool body) {
        // An empty chunk of zero height neither breaks a page nor marks it as used.
        if (c.height <= 0 && c.items.empty()) return;
        // A page breaks only when it already holds a flow band. A first band taller than the room
        // is placed anyway, so an oversized band cannot loop on empty pages. The 1e-6 tolerance
        // keeps a band that exactly fills the room despite rounding.
        if (m_hasAny && m_y + c.height > m_bottom + 1e-6) newPage();
        append(c, x, m_y);
        m_y += c.height;
        m_hasAny = true;
        // Only body bands count toward pageHasBody, which decides whether a newPage group needs a
        // break.
        if (body) m_hasBody = true;
    }
    // The page header does not make the page count as used.
    void placeHeader(const Chunk& c) {
        // Headers never break a page and leave m_hasAny alone. The first band after them is
        // therefore placed even when it does not fit.
        append(c, 0, m_y);
        m_y += c.height;
    }

    static void fillPageCount(ReportPage& page, const QString& count) {
        // Only text items are searched, and every occurrence in an item is replaced.
        for (PageItem& it : page.items)
            if (it.kind == PageItem::Kind::Text && it.text.contains(kPageCountMark))
                it.text.replace(kPageCountMark, count);
    }

private:
    void append(const Chunk& c, double x, double y) {
        // Chunk items are relative to their band. The left margin plus the run's x (a sub-report's
        // offset) and the current y move them onto the page.
        const QPointF off(m_top.margins.left() + x, y);
        for (const PageItem& item : c.items) {
            m_page.items.push_back(item);
            m_page.items.back().rect.translate(off);
        }
    }

    Report& m_top;
    PageSink& m_sink;
    ReportPage m_page;
    int m_number = 0;
    std::size_t m_lastItems = 0;
    double m_y = 0, m_bottom = 0;
    bool m_hasBody = false, m_hasAny = false;
};

// One run of a layout over its rows (the main report, or a sub-report inside a band).
class Run : public PrintContext {
public:
    // `rows`: the rows of the report's data source to print, in order; every row of the source
    // when empty (std::nullopt), read as the layout reaches it.
    Run(Report& report, std::optional<std::vector<int>> rows, Paginator& pag,
        std::vector<GroupFooterRecord>* out, double x, QDateTime printTime)
        : m_report(report), m_rows(std::move(rows)), m_pag(pag), m_out(out), m_x(x),
          m_printTime(std::move(printTime)) {
        // Sums and row numbers are gathered once from every band and nested region, each starting
        // at zero.
        for (ReportBand* b : m_report.bands())
            collect(b->components());
    }

    ReportValue value(const QString& field) const override {
        // Returns an empty value before the first row or when there is no data source.
        if (m_row < 0 || !m_report.dataSource) return {};
        return m_report.dataSource->value(m_row, field);
    }
    std::optional<Decimal> sum(const QString& name) const override {
        // Returns the first match by name, case insensitive, or nullopt when no sum component has
        // that name.
        for (const auto& [c, v] : m_sums)
            if (c->name().compare(name, Qt::CaseInsensitive) == 0) return v;
        return std::nullopt;
    }
    int pageNumber() const override { return m_pag.pageNumber(); }
    int row() const override { return m_row; }
    QDateTime printTime() const override { return m_printTime; }

    void run(bool topLevel) {
        // The main report's title opens its first page, above the page header.
        if (!topLevel) printBand(m_report.title(), false);
        const auto& groups = m_report.groups();
        const int n = int(groups.size());
        int prev = -1;
        // Rows come either from the given list or straight from the data source until hasRow
        // fails. A source that is still loading is therefore read only as far as needed.
        for (std::size_t i = 0;; ++i) {
            int row = int(i);
            if (m_rows) {
                if (i >= m_rows->size()) break;
                row = (*m_rows)[i];
            } else if (!m_report.dataSource || !m_report.dataSource->hasRow(row)) {
                break;
            }
            // level is the outermost group whose key changed between the previous row and this
            // one; n means no break. For example, with groups Country then City, rows (FR, Paris)
            // then (FR, Lyon) give level 1: the City footer prints and City restarts, but Country
            // does not. The first row uses level 0, so every header prints.
            int level = n;
            if (prev < 0) {
                level = 0;
            } else {
                for (int g = 0; g < n; ++g) {
                    if (!(source(prev, groups[size_t(g)].keyField) ==
                          source(row, groups[size_t(g)].keyField))) {
                        level = g;
                        break;
                    }
                }
            }
            // Footers print innermost first while m_row still points at the previous row, so their
            // fields show the group's last row. Their sums restart only after that.
            if (prev >= 0 && level < n) {
                m_row = prev;
                for (int g = n - 1; g >= level; --g)
                    printFooter(g);
                restart(level);
            }
            m_row = row;
            for (int g = level; g < n; ++g) {
                // A newPage group breaks only in the main report, and only when the page already
                // has a body band, so a group starting on a fresh page leaves no blank page.
                if (groups[size_t(g)].newPage && topLevel && m_pag.pageHasBody()) m_pag.newPage();
                printBand(*groups[size_t(g)].header, true);
            }
            // The row is counted before its detail prints, so the detail shows a running total
            // that includes itself and row numbers that start at 1.
            accumulate();
            printBand(m_report.detail(), true);
            prev = row;
        }
        // After the last row every group closes. An empty source prints no headers, footers or
        // details, but the summary still prints.
        if (prev >= 0) {
            m_row = prev;
            for (int g = n - 1; g >= 0; --g)
                printFooter(g);
        }
        printBand(m_report.summary(), true);
    }

    // Page bands get no sub-report list, so sub-reports in the title, page header or page footer
    // are skipped.
    Chunk renderPageBand(ReportBand& band) { return render(band, nullptr); }

private:
    ReportValue source(int row, const QString& field) const {
        // Reads any row directly, unlike value(), which reads only m_row.
        return m_report.dataSource ? m_report.dataSource->value(row, field) : ReportValue();
    }

    void collect(const std::vector<std::unique_ptr<ReportComponent>>& list) {
        for (const auto& c : list) {
            if (c->kind() == ReportComponent::Kind::Sum) m_sums.emplace_back(c.get(), Decimal());
            if (c->kind() == ReportComponent::Kind::RowNumber) m_numbers.emplace_back(c.get(), 0);
            collect(c->children());
        }
    }

    // A row whose sum field has no decimal value adds nothing.
    void accumulate() {
        for (auto& [c, v] : m_sums)
            if (auto d = value(c->field).toDecimal()) v += *d;
        for (auto& [c, v] : m_numbers)
            ++v;
    }

    // A break of group `level` starts that group's and the inner groups' sums and numbers again.
    void restart(int level) {
        // resetGroup -1 never matches, since level is at least 0. A component that resets on group
        // 1 restarts when group 0 or group 1 breaks.
        for (auto& [c, v] : m_sums)
            if (c->resetGroup >= level) v = Decimal();
        for (auto& [c, v] : m_numbers)
            if (c->resetGroup >= level) v = 0;
    }

    void printFooter(int g) {
        ReportBand& band = *m_report.groups()[size_t(g)].footer;
        GroupFooterRecord rec;
        rec.group = g;
        rec.key = value(m_report.groups()[size_t(g)].keyField);
        // m_record collects the texts this footer prints, hidden ones included, so the caller gets
        // each footer's values.
        m_record = &rec;
        printBand(band, true);
        m_record = nullptr;
        // Read after printing, so it is the page the footer landed on, after any page break it
        // caused. A hidden footer leaves page at its default.
        if (band.visible) rec.page = m_pag.pageNumber();
        if (m_out) m_out->push_back(std::move(rec));
    }

    void printBand(ReportBand& band, bool body) {
        // A hidden band neither runs beforePrint nor takes room. Inside a footer its texts are
        // still recorded, marked as not printed.
        if (!band.visible) {
            if (m_record) recordHidden(band.components());
            return;
        }
        // Runs before rendering, so changes it makes to components show in this print.
        if (band.beforePrint) band.beforePrint(band, *this);
        std::vector<const ReportComponent*> subs;
        Chunk c = render(band, &subs);
        m_pag.place(c, m_x, body);
        // Sub-reports run after their band is placed, so their bands follow it down the page.
        for (const ReportComponent* s : subs)
            runSubReport(*s);
    }

    void recordHidden(const std::vector<std::unique_ptr<ReportComponent>>& list) {
        for (const auto& c : list) {
            if (hasText(*c)) m_record->values.insert(c->name(), {sumOf(*c), textOf(*c), false});
            recordHidden(c->children());
        }
    }

    void runSubReport(const ReportComponent& comp) {
        Report& child = *comp.subReport();
        std::vector<int> rows;
        if (child.dataSource) {
            // Rows are keyed only when both keys are set; child rows are then matched with ==
            // against the master row's value, scanning the whole child source. Without a data
            // source the list stays empty, and the child prints only its title and summary.
            const bool keyed = !comp.masterKey().isEmpty() && !comp.detailKey().isEmpty();
            const ReportValue master = keyed ? value(comp.masterKey()) : ReportValue();
            for (int r = 0; r < child.dataSource->rowCount(); ++r)
                if (!keyed || child.dataSource->value(r, comp.detailKey()) == master) rows.push_back(r);
        }
        // The nested run shares the page flow, starts at the component's left edge and reports no
        // footers. Its sums and row numbers start at zero for each master row.
        Run sub(child, std::move(rows), m_pag, nullptr, m_x + comp.rect.left(), m_printTime);
        sub.run(false);
    }

    static bool hasText(const ReportComponent& c) {
        using K = ReportComponent::Kind;
        switch (c.kind()) {
        case K::Label:
        case K::Field:
        case K::Memo:
        case K::SystemVar:
        case K::RowNumber:
        case K::Sum:
        case K::Barcode:
            return true;
        default:
            return false;
        }
    }

    std::optional<Decimal> sumOf(const ReportComponent& c) const {
        // Returns nullopt for every kind but Sum, and zero for a sum that was not collected.
        if (c.kind() != ReportComponent::Kind::Sum) return std::nullopt;
        for (const auto& [k, v] : m_sums)
            if (k == &c) return v;
        return Decimal();
    }

    QString textOf(const ReportComponent& c) const {
        using K = ReportComponent::Kind;
        QString t;
        switch (c.kind()) {
        case K::Label:
            t = c.text;
            break;
        case K::Field:
            t = DisplayFormat::formatValue(value(c.field), c.displayFormat);
            break;
        case K::Memo:
        case K::Barcode:
            t = c.field.isEmpty() ? c.text : DisplayFormat::formatValue(value(c.field), c.displayFormat);
            break;
        case K::SystemVar:
            switch (c.systemVar) {
            case ReportComponent::SystemVarKind::PrintDateTime:
                // Without a display format the print time shows as day/month/year hours:minutes.
                t = DisplayFormat::formatDateTime(m_printTime, c.displayFormat.isEmpty()
                                                                   ? QStringLiteral("dd/mm/yyyy hh:nn")
                                                                   : c.displayFormat);
                break;
            case ReportComponent::SystemVarKind::PageNumber:
                t = QString::number(m_pag.pageNumber());
                break;
            case ReportComponent::SystemVarKind::PageCount:
                // Only the marker is known now; the number replaces it when the page is handed
                // out, or later.
                t = kPageCountMark;
                break;
            }
            break;
        case K::RowNumber:
            // Each RowNumber was collected once, so exactly one entry matches.
            for (const auto& [k, v] : m_numbers)
                if (k == &c) t = QString::number(v);
            break;
        case K::Sum: {
            const Decimal s = *sumOf(c);
            // Without a format the sum prints plainly, using the display decimal separator.
            t = c.displayFormat.isEmpty() ? s.toString(DisplayFormat::DecimalSeparator)
                                          : DisplayFormat::formatNumber(s, c.displayFormat);
            break;
        }
        default:
            break;
        }
        // The hook sees the text after formatting and may replace it for any kind that has text.
        return c.textHook ? c.textHook(t, *this) : t;
    }

    // Lays out visible components at `origin`; returns the bottom they need.
    double layout(const std::vector<std::unique_ptr<ReportComponent>>& list, QPointF origin,
                  std::vector<Pending>& out, std::vector<const ReportComponent*>* subs) {
        using K = ReportComponent::Kind;
        // The lowest edge of any visible component, in band coordinates.
        double bottom = 0;
        for (const auto& cp : list) {
            const ReportComponent& c = *cp;
            // Hidden components take no room. Inside a footer their text, and their children's, is
            // recorded as not printed.
            if (!c.visible) {
                if (m_record) {
                    if (hasText(c)) m_record->values.insert(c.name(), {sumOf(c), textOf(c), false});
                    recordHidden(c.children());
                }
                continue;
            }
            // origin shifts a region's children by the region's top left corner, so every rect
            // ends up relative to the band.
            QRectF r = c.rect.translated(origin);
            Pending p;
            p.anchorBottom = c.anchorBottom;
            p.stretchWithBand = c.stretchWithBand;
            switch (c.kind()) {
            case K::Region: {
                // A stretching region grows to its lowest child: a region at 5 mm with height 10
                // and a child ending at 22 mm gets bottom 22. The region itself draws nothing.
                const double inner = layout(c.children(), r.topLeft(), out, subs);
                if (c.stretch) r.setBottom(std::max(r.bottom(), inner));
                bottom = std::max(bottom, r.bottom());
                continue;
            }
            case K::SubReport:
                // Sub-reports draw nothing here and reserve no height; they print after their
                // band.
                if (subs && c.subReport()) subs->push_back(&c);
                continue;
            case K::Line:
                p.item.kind = PageItem::Kind::Line;
                // A line is a rect of zero height or zero width along the box's top or left edge.
                p.item.rect = c.vertical ? QRectF(r.topLeft(), QPointF(r.left(), r.bottom()))
                                         : QRectF(r.topLeft(), QPointF(r.right(), r.top()));
                p.item.penWidth = c.penWidth;
                p.item.color = c.color;
                break;
            case K::Frame:
                p.item.kind = PageItem::Kind::Rect;
                p.item.rect = r;
                p.item.penWidth = c.penWidth;
                p.item.color = c.color;
                p.item.fill = c.fill;
                break;
            case K::Picture:
                p.item.kind = PageItem::Kind::Image;
                p.item.rect = r;
                p.item.image = c.picture.convertToFormat(QImage::Format_ARGB32);
                break;
            case K::Barcode: {
                // The barcode is recorded as printed even when its text is empty. Each bar becomes
                // a filled rect with no pen, and all bars share the component's anchoring.
                const QString data = textOf(c);
                if (m_record) m_record->values.insert(c.name(), {std::nullopt, data, true});
                if (!data.isEmpty()) {
                    for (const QRectF& bar : Barcode128::bars(data, r, c.barWidth, c.alignment)) {
                        Pending b = p;
                        b.item.kind = PageItem::Kind::Rect;
                        b.item.rect = bar;
                        b.item.penWidth = 0;
                        b.item.color = Qt::transparent;
                        b.item.fill = c.color;
                        out.push_back(std::move(b));
                    }
                }
                // The box's bottom counts even when there are no bars.
                bottom = std::max(bottom, r.bottom());
                continue;
            }
            default: {
                p.item.kind = PageItem::Kind::Text;
                p.item.text = textOf(c);
                p.item.font = c.font;
                p.item.alignment = c.alignment;
                p.item.wrap = c.wrap;
                p.item.color = c.color;
                if (m_record) m_record->values.insert(c.name(), {sumOf(c), p.item.text, true});
                // Only stretching memos grow, and only downward: the box never shrinks below its
                // designed height.
                if (c.stretch && c.kind() == K::Memo) {
                    const double h =
                        PageFonts::textHeight(c.font, r.width(), c.wrap, c.alignment, p.item.text);
                    r.setHeight(std::max(r.height(), h));
                }
                p.item.rect = r;
                break;
            }
            }
            bottom = std::max(bottom, r.bottom());
            out.push_back(std::move(p));
        }
        return bottom;
    }

    Chunk render(ReportBand& band, std::vector<const ReportComponent*>* subs) {
        std::vector<Pending> pending;
        const double need = layout(band.components(), QPointF(0, 0), pending, subs);
        Chunk c;
        // A band is as tall as designed or as its lowest component, whichever is more. A 10 mm
        // band with a memo growing to 16 mm gets height 16 and grow 6: bottom-anchored items move
        // down 6 mm, and band-high lines and frames end at 16.
        c.height = std::max(band.height, need);
        const double grow = c.height - band.height;
        for (Pending& p : pending) {
            if (p.anchorBottom) p.item.rect.translate(0, grow);
            if (p.stretchWithBand) p.item.rect.setBottom(c.height);
            c.items.push_back(std::move(p.item));
        }
        return c;
    }

    Report& m_report;
    std::optional<std::vector<int>> m_rows;
    Paginator& m_pag;
    std::vector<GroupFooterRecord>* m_out;
    double m_x;
    QDateTime m_printTime;
    // Stays -1 until the first row.
    int m_row = -1;
    std::vector<std::pair<const ReportComponent*, Decimal>> m_sums;
    std::vector<std::pair<const ReportComponent*, int>> m_numbers;
    // Points at the record of the footer being printed; null otherwise.
    GroupFooterRecord* m_record = nullptr;
};

} // namespace

namespace {

// One layout pass of the main report into `sink`; `pageCount`, when not null, is written into
// the page count components as each page is handed out.
void layOut(Report& report, PageSink& sink, const QDateTime& printTime, const QString& pageCount,
            std::vector<GroupFooterRecord>* footers) {
    Paginator pag(report, sink);
    pag.pageCountText = pageCount;
    // Every row of the source, each read as the layout comes to it.
    Run run(report, std::nullopt, pag, footers, 0, printTime);
    pag.onPageStart = [&] {
        if (report.onPageStart) report.onPageStart(report, pag.pageNumber());
        // The title goes only on page 1, above the page header, and like the header it does not
        // count as body.
        if (pag.pageNumber() == 1 && report.title().visible) {
            if (report.title().beforePrint) report.title().beforePrint(report.title(), run);
            pag.placeHeader(run.renderPageBand(report.title()));
        }
        if (report.pageHeader().visible) {
            if (report.pageHeader().beforePrint) report.pageHeader().beforePrint(report.pageHeader(), run);
            pag.placeHeader(run.renderPageBand(report.pageHeader()));
        }
    };
    pag.pageFooter = [&] {
        if (report.pageFooter().beforePrint) report.pageFooter().beforePrint(report.pageFooter(), run);
        return run.renderPageBand(report.pageFooter());
    };
    // The first page starts before any row is read, so its header's beforePrint sees row -1.
    pag.startPage();
    run.run(true);
    // The last page is always handed out, even when it holds only a header and footer.
    pag.endPage();
}

class PageList : public PageSink {
public:
    explicit PageList(ReportPages& pages) : m_pages(pages) {}
    void addPage(ReportPage&& page) override { m_pages.push_back(std::move(page)); }

private:
    ReportPages& m_pages;
};

class PageCounter : public PageSink {
public:
    // Counts pages and drops them, for the counting pass.
    void addPage(ReportPage&&) override { ++pages; }
    int pages = 0;
};

bool listShowsPageCount(const std::vector<std::unique_ptr<ReportComponent>>& list) {
    for (const auto& c : list) {
        if (c->kind() == ReportComponent::Kind::SystemVar &&
            c->systemVar == ReportComponent::SystemVarKind::PageCount)
            return true;
        // Sub-reports are searched too, since their components print on the same pages.
        if (c->subReport() && ReportEngine::showsPageCount(*c->subReport())) return true;
        if (listShowsPageCount(c->children())) return true;
    }
    return false;
}

} // namespace

GeneratedReport ReportEngine::generate(Report& report, const QDateTime& printTime) {
    GeneratedReport out;
    PageList pages(out.pages);
    // All pages are kept, so the count is known after one pass, and the markers are filled in
    // place.
    layOut(report, pages, printTime, QString(), &out.groupFooters);
    const QString count = QString::number(out.pages.size());
    for (ReportPage& p : out.pages)
        Paginator::fillPageCount(p, count);
    return out;
}

std::vector<GroupFooterRecord> ReportEngine::generate(Report& report, PageSink& sink,
                                                      const QDateTime& printTime) {
    QString count;
    // A counting pass runs only when the sink does not fill the count itself and something shows
    // it. The layout then runs twice, so beforePrint and onPageStart hooks run twice.
    if (!sink.fillsPageCount() && showsPageCount(report)) {
        PageCounter counter;
        layOut(report, counter, printTime, QString(), nullptr);
        count = QString::number(counter.pages);
    }
    std::vector<GroupFooterRecord> footers;
    layOut(report, sink, printTime, count, &footers);
    return footers;
}

void ReportEngine::fillPageCount(ReportPage& page, int pageCount) {
    // Lets a sink that fills the count itself replace the marker once it knows the total.
    Paginator::fillPageCount(page, QString::number(pageCount));
}

bool ReportEngine::showsPageCount(const Report& report) {
    for (const ReportBand* b : report.bands())
        if (listShowsPageCount(b->components())) return true;
    return false;
}

} // namespace orv::report
