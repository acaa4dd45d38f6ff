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
    int group = 0;                // index of the group in the layout
    ReportValue key;              // the group's key value
    int page = 0;                 // page (1-based) the footer printed on; 0 when the band is hidden
    QHash<QString, FooterValue> values; // by component name
};

struct GeneratedReport {
    ReportPages pages;
    std::vector<GroupFooterRecord> groupFooters;
};

class ReportEngine {
public:
    // Generates the report. `printTime` is what the print date and time components show.
    static GeneratedReport generate(Report& report, const QDateTime& printTime = QDateTime::currentDateTime());
};

} // namespace orv::report
