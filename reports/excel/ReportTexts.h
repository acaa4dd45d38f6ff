#pragma once
// The texts of a report layout's components as the report printed them for one block (one
// group of the outermost grouping) of an export: the group footer's totals and lines as its
// footer printed them, and any other label or field (titles, the customs office's name) as it
// prints for the block's first row, with the band's print event and the component's text event
// run for that row. The exports copy these texts into the sheet.

#include "platform/report/ReportEngine.h"

#include <QString>

namespace orv::report {
class Report;
class ReportBand;
class ReportComponent;
} // namespace orv::report

namespace orv::excelexport {

class ReportTexts {
public:
    // `layout` may be null (every text is then empty); `generated` is its generation as shown.
    ReportTexts(orv::report::Report* layout, const orv::report::GeneratedReport& generated);

    // The block: its number from 0 in the report's order and the data row (0-based) of its
    // first record, -1 for a block without rows.
    void setBlock(int block, int firstRow);
    int block() const { return m_block; }

    // The component's text for the current block; empty for a component the layout does not
    // have.
    QString text(const QString& componentName) const;
    // A total of the whole report: with one group (or none) the component's text for the first
    // block; with several, the sum of the component's values over every group's footer in the
    // component's display format.
    QString grandTotalText(const QString& componentName) const;

private:
    const orv::report::GroupFooterRecord* footer() const;
    orv::report::ReportBand* bandOf(const orv::report::ReportComponent* component) const;

    orv::report::Report* m_layout;
    const orv::report::GeneratedReport& m_generated;
    int m_block = 0;
    int m_firstRow = -1;
};

} // namespace orv::excelexport
