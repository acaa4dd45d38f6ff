/*
 * Window-free helpers for the card dialogs: the date ranges of quarters, writing and reading the
 * time of a warehouse operation, and the items of the code-group menu.
 */
#include "accounting/card/CardRules.h"

#include "platform/data/Dataset.h"

namespace orv::card {

QDate calendarDayZero() {
    return QDate(1899, 12, 30);
}

QPair<QDate, QDate> quarterDates(int quarter, int year) {
    // Out-of-range quarters are clamped: 0 becomes 1 and 7 becomes 4. For quarter 3 the range
    // starts 1 July; adding three months gives 1 October, and stepping back one day gives 30
    // September.
    const int q = qBound(1, quarter, 4);
    const QDate first(year, 3 * (q - 1) + 1, 1);
    return {first, first.addMonths(3).addDays(-1)};
}

QDateTime operationMoment(const QDate& date, const QTime& time) {
    // Milliseconds are dropped, and an invalid time becomes midnight.
    const QTime t = time.isValid() ? QTime(time.hour(), time.minute(), time.second()) : QTime(0, 0);
    return QDateTime(date.isValid() ? date : calendarDayZero(), t);
}

QTime operationTime(const QVariant& moment) {
    if (moment.isNull() || !moment.isValid()) return QTime(0, 0);
    // Only a QDateTime variant yields a time; any other type gives midnight.
    if (moment.metaType().id() == QMetaType::QDateTime) {
        const QTime t = moment.toDateTime().time();
        return t.isValid() ? QTime(t.hour(), t.minute(), t.second()) : QTime(0, 0);
    }
    return QTime(0, 0);
}

QList<QPair<QString, int>> codeGroupItems(const orv::data::Dataset& groups) {
    QList<QPair<QString, int>> items{{QStringLiteral("0   Все"), kAllGroupsTag}};
    if (!groups.isActive()) return items;
    for (int r = 0; r < groups.recordCount(); ++r) {
        const orv::data::Record rec = groups.record(r);
        const QVariant id = rec.value(QStringLiteral("ID"));
        const QVariant name = rec.value(QStringLiteral("NAME"));
        // A null NAME leaves only the ID and the three blanks; an ID that is not numeric gets tag
        // 0 from toInt.
        items << qMakePair(id.toString() + QStringLiteral("   ") +
                               (name.isNull() ? QString() : name.toString()),
                           id.toInt());
    }
    return items;
}

} // namespace orv::card
