/*
 * Creates a report's five fixed bands and its groups. It turns paper size and orientation into the
 * printed page size, and lists the bands in print order, which component lookup walks.
 */
#include "platform/report/Report.h"

namespace orv::report {

Report::Report()
    : m_title(std::make_unique<ReportBand>(ReportBand::Kind::Title)),
      m_pageHeader(std::make_unique<ReportBand>(ReportBand::Kind::PageHeader)),
      m_detail(std::make_unique<ReportBand>(ReportBand::Kind::Detail)),
      m_summary(std::make_unique<ReportBand>(ReportBand::Kind::Summary)),
      m_pageFooter(std::make_unique<ReportBand>(ReportBand::Kind::PageFooter)) {}

Report::~Report() = default;

// The group is appended, so it becomes the innermost. The returned reference is invalidated by a
// later addGroup, because the vector may reallocate.
ReportGroup& Report::addGroup(const QString& keyField, bool newPage) {
    ReportGroup g;
    g.keyField = keyField;
    g.newPage = newPage;
    m_groups.push_back(std::move(g));
    return m_groups.back();
}

// Orientation decides, whatever way round paperSize was entered. Both {210, 297} and {297, 210}
// give 210 x 297 in portrait and 297 x 210 in landscape.
QSizeF Report::pageSize() const {
    const double a = std::min(paperSize.width(), paperSize.height());
    const double b = std::max(paperSize.width(), paperSize.height());
    return orientation == Orientation::Portrait ? QSizeF(a, b) : QSizeF(b, a);
}

double Report::printableWidth() const {
    return pageSize().width() - margins.left() - margins.right();
}

// Group headers come outermost first, then detail, then group footers innermost first, so footers
// pair with their headers in reverse.
std::vector<ReportBand*> Report::bands() const {
    std::vector<ReportBand*> out{m_title.get(), m_pageHeader.get()};
    for (const ReportGroup& g : m_groups)
        out.push_back(g.header.get());
    out.push_back(m_detail.get());
    for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it)
        out.push_back(it->footer.get());
    out.push_back(m_summary.get());
    out.push_back(m_pageFooter.get());
    return out;
}

namespace {
// The search is depth first and case insensitive, and a component is checked before its children.
// When names repeat, the first match in band order wins.
ReportComponent* findIn(const std::vector<std::unique_ptr<ReportComponent>>& list, const QString& name) {
    for (const auto& c : list) {
        if (c->name().compare(name, Qt::CaseInsensitive) == 0) return c.get();
        if (ReportComponent* inner = findIn(c->children(), name)) return inner;
    }
    return nullptr;
}
} // namespace

ReportComponent* Report::component(const QString& name) const {
    for (ReportBand* b : bands())
        if (ReportComponent* c = findIn(b->components(), name)) return c;
    return nullptr;
}

} // namespace orv::report
