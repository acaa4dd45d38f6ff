#pragma once
// The period of the search for cards without declarations, kept in the settings under
// "UCDate" as the values "Datest" and "Dateend": each an 8-byte little-endian floating value
// counting days since 30.12.1899 (the form the registry always held it in). A missing or
// unreadable value reads as day 0, 30.12.1899.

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
// Day 0 for anything that is not 8 bytes of a finite value inside the range of dates.
QDate decodePeriodDate(const QByteArray& bytes);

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
