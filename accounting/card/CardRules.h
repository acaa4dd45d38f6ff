#pragma once
// Small rules of the card dialogs that need no window: the quarter of the archive's period
// buttons, the moment of a warehouse operation, and the items of the code-group menu.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QTime>
#include <QVariant>

namespace orv::data {
class Dataset;
}

namespace orv::card {

// Day zero of the calendar: where an operation saved with an empty date box lies.
QDate calendarDayZero();

// The first and last day of quarter 1..4 of `year` (01.01-31.03, 01.04-30.06, 01.07-30.09,
// 01.10-31.12).
QPair<QDate, QDate> quarterDates(int quarter, int year);

// The moment stored for a warehouse operation: the date of the date box (day zero when it is
// empty) at the time of the time picker, to the second.
QDateTime operationMoment(const QDate& date, const QTime& time);
// The time part of a stored moment for the time picker; midnight when the moment is null or
// has no time.
QTime operationTime(const QVariant& moment);

// The code-group menu: "0   Все" (tag 1000) first, then one item per row of `groups`
// (ZZUCTYPETREE) in its order: the group's ID, three blanks and its NAME, tagged with the ID.
inline constexpr int kAllGroupsTag = 1000;
QList<QPair<QString, int>> codeGroupItems(const orv::data::Dataset& groups);

} // namespace orv::card
