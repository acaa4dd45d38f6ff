#pragma once
// The layout pass: a report layout and its rows become pages of drawn items. Rows, groups,
// numbers and sums come from this one pass; the preview, the printer, the PDF and the page
// archive all take the pages from here, and exports read the group footers' values.

#include "platform/report/Report.h"
#include "platform/report/ReportPage.h"

#include <QDateTime>
#include <QHash>
#include <optional>

namespace orv::report {

struct FooterValue {
    std::optional<Decimal> value; // sums
    QString text;                 // display text after the format and the text hook
    bool printed = false;         // visible when the footer printed
};

struct GroupFooterRecord {
    int group = 0;                      // index of the group in the layout
    ReportValue key;                    // the group's key value
    int page = 0;                       // page (1-based) the footer printed on; 0 when the band is hidden
    QHash<QString, FooterValue> values; // by component name
};

struct GeneratedReport {
    ReportPages pages;
    std::vector<GroupFooterRecord> groupFooters;
};

// Takes the pages of a report one by one, in order, as soon as each is complete.
class PageSink {
public:
    virtual ~PageSink() = default;
    virtual void addPage(ReportPage&& page) = 0;
    // True when the sink writes the page count into the pages itself once all have come
    // (ReportEngine::fillPageCount): the report is then laid out once even when it shows
    // the page count.
    virtual bool fillsPageCount() const { return false; }
};

class ReportEngine {
public:
    // Generates the report. `printTime` is what the print date and time components show.
    static GeneratedReport generate(Report& report,
                                    const QDateTime& printTime = QDateTime::currentDateTime());
    // Generates the report page by page into `sink`, holding no more than the page being laid
    // out. A report that shows the page count is laid out twice: the first pass only counts
    // its pages, so that the page count is known on the first page. Returns the group footers.
    static std::vector<GroupFooterRecord> generate(Report& report, PageSink& sink,
                                                   const QDateTime& printTime = QDateTime::currentDateTime());
    // True when a component of the report or of its sub-reports shows the page count.
    static bool showsPageCount(const Report& report);
    // Writes `pageCount` into the page count components of a page laid out for a sink that
    // fills the page count itself.
    static void fillPageCount(ReportPage& page, int pageCount);
};

} // namespace orv::report
