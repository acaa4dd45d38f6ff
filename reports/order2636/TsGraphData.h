#pragma once
// The vehicle-traffic chart's data: the three grouping statements over the accounting cards
// (by day, by week, by month), their fields, and the bars made from their rows.

#include <QDate>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <utility>

namespace orv::data {
class Dataset;
class Query;
} // namespace orv::data

namespace orv::order2636 {

enum class TsGrouping { Days = 0, Weeks = 1, Months = 2 };

// The first and last day of the calendar month before the one of `today`.
std::pair<QDate, QDate> previousMonth(const QDate& today);

// The statement of a grouping, one line per list item (parameters :date_beg and :date_end).
QStringList tsGraphSqlLines(TsGrouping grouping);
// Sets the statement and declares its fields with their labels (the ordering keys hidden).
void prepareTsGraphQuery(orv::data::Query& query, TsGrouping grouping);

// The chart's first title line for a grouping.
QString tsGraphTitle(TsGrouping grouping);
// The second title line: "Период: " + start + " - " + end (dates "dd.MM.yyyy").
QString tsGraphPeriodLine(const QDate& begDate, const QDate& endDate);

// One bar: its place on the X axis (the date's day number, the week's ISO year × 53 + week,
// year × 12 + month),
// its label and its value.
struct TsBar {
    qint64 x = 0;
    QString label;
    qint64 value = 0;
};
// The bars of the open query's rows, in ascending X order.
QList<TsBar> tsGraphBars(const orv::data::Dataset& query, TsGrouping grouping);

// The part of a page the chart is printed into: `marginPercent` of the page's width off the
// left and right, of its height off the top and bottom.
QRectF chartPrintRect(const QRectF& page, int marginPercent);

} // namespace orv::order2636
