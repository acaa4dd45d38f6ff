/*
 * Builds the vehicle-movement query for each grouping (day, ISO week, month), turns its rows into
 * bars sorted in time order, and supplies the chart's title, period line, print area and default
 * period. prepareTsGraphQuery gives the query the SQL from tsGraphSqlLines and declares the fields
 * that tsGraphBars later reads back by name: UC_DATE, TEST, UCHCARD_MONTH and SUM. Each bar
 * carries an x sort key: the Julian day for days, year*53+week for weeks, year*12+month for
 * months.
 */
#include "reports/order2636/TsGraphData.h"

#include "platform/data/Query.h"

#include <algorithm>

namespace orv::order2636 {

// Steps the first day of the current month back one month, then adds that month's length less one.
// For a day in March of a non-leap year this gives 1 February to 28 February.
std::pair<QDate, QDate> previousMonth(const QDate& today) {
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
    return {first, first.addDays(first.daysInMonth() - 1)};
}

QStringList tsGraphSqlLines(TsGrouping grouping) {
    switch (grouping) {
    case TsGrouping::Days:
        return {QStringLiteral("select uchcard_date_wotime as uc_date, sum(transp_col)"),
                QStringLiteral("from uchcard"),
                QStringLiteral("where uchcard_date between :date_beg and :date_end"),
                QStringLiteral("group by uchcard_date_wotime")};
    case TsGrouping::Weeks:
        // An ISO week belongs to the year its Thursday lies in (30 December may be in week 1 of the
        // next year, 1 January in week 53 of the last one), so the week is grouped and ordered with
        // that year. 53 weeks to a year keep week 53 before the next year's week 1.
        return {QStringLiteral("select uchcard_num_week as uc_date, uchcard_week_year*53+uchcard_num_week as "
                               "test, sum(transp_col)"),
                QStringLiteral("from uchcard"),
                QStringLiteral("where uchcard_date between :Date_Beg and :Date_End"),
                QStringLiteral("group by uchcard_week_year, uchcard_num_week")};
    // The month key year*12+month keeps December of one year before January of the next: Y*12+12
    // is one below (Y+1)*12+1.
    case TsGrouping::Months:
        return {
            QStringLiteral(
                "select uchcard_month, uchcard_year, uchcard_year*12+uchcard_month as test, sum(transp_col)"),
            QStringLiteral("from uchcard"),
            QStringLiteral("where uchcard_date between :Date_Beg and :Date_End"),
            QStringLiteral("group by uchcard_year, uchcard_month")};
    }
    // Reached only by a value outside the three groupings; the query then gets an empty statement.
    return {};
}

// The fields are declared in the order of each select's columns, with the sum last.
void prepareTsGraphQuery(orv::data::Query& q, TsGrouping grouping) {
    using orv::data::FieldType;
    q.setSql(tsGraphSqlLines(grouping).join(QLatin1Char('\n')));
    switch (grouping) {
    case TsGrouping::Days:
        q.addField(QStringLiteral("UC_DATE"), FieldType::Date).setDisplayLabel(QStringLiteral("Дата"));
        break;
    case TsGrouping::Weeks:
        q.addField(QStringLiteral("UC_DATE"), FieldType::Integer).setDisplayLabel(QStringLiteral("Неделя"));
        q.addField(QStringLiteral("TEST"), FieldType::BigInt).setVisible(false);
        break;
    case TsGrouping::Months:
        q.addField(QStringLiteral("UCHCARD_MONTH"), FieldType::Integer)
            .setDisplayLabel(QStringLiteral("Месяц"));
        q.addField(QStringLiteral("UCHCARD_YEAR"), FieldType::Integer).setDisplayLabel(QStringLiteral("Год"));
        q.addField(QStringLiteral("TEST"), FieldType::BigInt).setVisible(false);
        break;
    }
    q.addField(QStringLiteral("SUM"), FieldType::BigInt).setDisplayLabel(QStringLiteral("Кол-во"));
}

QString tsGraphTitle(TsGrouping grouping) {
    switch (grouping) {
    case TsGrouping::Days:
        return QStringLiteral("Отчет о движении ТС. Группировка по дням.");
    case TsGrouping::Weeks:
        return QStringLiteral("Отчет о движении ТС. Группировка по неделям.");
    case TsGrouping::Months:
        return QStringLiteral("Отчет о движении ТС. Группировка по месяцам.");
    }
    return {};
}

QString tsGraphPeriodLine(const QDate& begDate, const QDate& endDate) {
    const QString f = QStringLiteral("dd.MM.yyyy");
    return QStringLiteral("Период: ") + begDate.toString(f) + QStringLiteral(" - ") + endDate.toString(f);
}

// Rows may come in any order. The stable sort orders them by x and keeps rows with equal keys in
// their row order. Week and month labels are bare numbers, so the same month in two years shows
// the same label, and only x tells those bars apart.
QList<TsBar> tsGraphBars(const orv::data::Dataset& q, TsGrouping grouping) {
    QList<TsBar> bars;
    const int sum = q.fieldIndex(QStringLiteral("SUM"));
    for (int r = 0; r < q.recordCount(); ++r) {
        TsBar bar;
        bar.value = q.value(r, sum).toLongLong();
        if (grouping == TsGrouping::Days) {
            const QDate d = q.value(r, q.fieldIndex(QStringLiteral("UC_DATE"))).toDate();
            bar.x = d.toJulianDay();
            bar.label = d.toString(QStringLiteral("dd.MM.yy"));
        } else {
            bar.x = q.value(r, q.fieldIndex(QStringLiteral("TEST"))).toLongLong();
            const char* labelField = grouping == TsGrouping::Weeks ? "UC_DATE" : "UCHCARD_MONTH";
            bar.label = q.value(r, q.fieldIndex(QString::fromLatin1(labelField))).toString();
        }
        bars << bar;
    }
    std::stable_sort(bars.begin(), bars.end(), [](const TsBar& a, const TsBar& b) { return a.x < b.x; });
    return bars;
}

// Each side loses marginPercent of its own dimension. For a 1000x800 page at 5, dx is 50 and dy is
// 40, which leaves a 900x720 rectangle.
QRectF chartPrintRect(const QRectF& page, int marginPercent) {
    const double dx = page.width() * marginPercent / 100.0;
    const double dy = page.height() * marginPercent / 100.0;
    return page.adjusted(dx, dy, -dx, -dy);
}

} // namespace orv::order2636
