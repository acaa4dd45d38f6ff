#pragma once
// What the report window's layouts are built from: an A4 layout with its print-job name, a
// title band with the caption label and the print date and time, and ruled columns (a head in
// one band, the fields in another).

#include "platform/report/Report.h"

#include <QList>
#include <QString>
#include <memory>

namespace orv::reports::layout {

inline constexpr const char* AmountFormat = "0.00";
inline constexpr const char* DateFormat = "dd/mm/yyyy";

struct Column {
    QString caption;
    QString field;          // empty: a head over an empty column (`name` names its head)
    double width = 30;      // mm
    QString format;         // display format of the field
    bool right = false;     // right-aligned (amounts)
    bool memo = false;      // wraps and lets the row grow
    bool blankZero = false; // a value of 0 prints as a blank cell
    QString name;           // the field component's name; empty: "db" + field
    bool rowNumber = false; // the running row number instead of a field
    int resetGroup = -1;    // rowNumber: the group whose break starts it at 1 again
};

// A new layout: `name` ("ppBlankUse"), the print-job name (written in double quotes, as the
// layouts name their jobs), A4 in the given orientation, 6.35 mm margins.
std::unique_ptr<orv::report::Report> newLayout(const QString& name, const QString& jobName,
                                               orv::report::Report::Orientation orientation);

// The title band: the bold caption label `captionName` across the page and the print date and
// time `dtName` ("dd/mm/yyyy hh:nn") at its right, visible when `showTime` is on.
void addTitle(orv::report::Report& report, const QString& captionName, const QString& caption,
              const QString& dtName, bool showTime);

// Column heads into `head` (framed, bold) and the fields into `detail`, from the left edge on.
// Each band gets the height it needs unless it has more. A field keeps `padding` mm from each
// edge of its column.
void addColumns(orv::report::ReportBand& head, orv::report::ReportBand& detail, const QList<Column>& columns,
                double padding = 0.5);

// The height of a row of text, mm.
inline constexpr double RowHeight = 5.5;

// A label of `width` mm at `x` in `band`.
orv::report::ReportComponent& addLabel(orv::report::ReportBand& band, const QString& name,
                                       const QString& text, double x, double y, double width,
                                       bool bold = false, bool right = false);
// A sum of `field` at `x` (over the group `resetGroup` when not -1).
orv::report::ReportComponent& addSum(orv::report::ReportBand& band, const QString& name, const QString& field,
                                     double x, double width, const QString& format, int resetGroup);
// The left edge of column `index` of `columns`.
double columnLeft(const QList<Column>& columns, int index);

} // namespace orv::reports::layout
