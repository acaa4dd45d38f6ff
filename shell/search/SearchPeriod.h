#pragma once
// The period of the search for cards without declarations, kept in the settings under
// "UCDate" as the values "Datest" and "Dateend": each an 8-byte little-endian floating value
// counting days since 30.12.1899 (the form the registry always held it in). Day 0 is how an
// empty date was always stored: it, and a missing or unreadable value, read as no date.

#include <QByteArray>
#include <QDate>
#include <QString>

namespace orv {
class SettingsIni;
}

namespace orv::search {

// Day 0 of the stored dates.
QDate periodEpoch();

QByteArray encodePeriodDate(const QDate& date);
// No date for day 0 and for anything that is not 8 bytes of a finite value inside the range of
// dates.
QDate decodePeriodDate(const QByteArray& bytes);

// What a search compares with for a period bound: the date, or for an empty one the first
// (lowerBound) or last (upperBound) day the database keeps, so that it bounds nothing.
QDate lowerBound(const QDate& start);
QDate upperBound(const QDate& end);

struct SearchPeriod {
    QDate start;
    QDate end;

    static SearchPeriod read(const orv::SettingsIni& settings);
    void write(orv::SettingsIni& settings) const;
};

// A date typed or shown in the short date format ("dd.MM.yyyy"); invalid for an empty or
// unreadable text.
QDate parseShortDate(const QString& text);

} // namespace orv::search
