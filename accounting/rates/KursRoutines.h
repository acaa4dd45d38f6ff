#pragma once
// The exchange-rate routines other windows call: the last date with a rate, the rate of a date,
// storing a rate, the name of a currency, adding an unknown currency, and the name of the daily
// rate file. Each runs its statement on the main database: in the transaction given, or else in
// a transaction of its own (read-only for reads, committed for writes).
//
// KURS holds one rate per currency (ID_VAL, the numeric code as text) and date, for EDINIC
// units of the currency; VALUTA the currencies, MARKED 1 for those the rate window lists.

#include "platform/core/Decimal.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace orv::fb {
class Attachment;
class Transaction;
} // namespace orv::fb

namespace orv::rates {

// The decimals a stored rate keeps (KURS.KURS).
inline constexpr int kKursDecimals = 4;

// What keeps a rate from being stored, whoever brings it (the rate window, a rate file, the rate
// server): the field at fault and why, in words for the user; `field` None when the rate may be
// stored. A currency code is digits alone, above zero ("+840" or "-84" would be currencies of
// their own); a rate is above zero once kept to the four decimals it is stored with (nothing:
// no rate); units are from 1 to the largest the database holds (nothing: not readable). A
// rate or units at 0 or below would price that day's payments in the currency at 0 or below.
struct KursRecordFault {
    enum class Field { None, Code, Kurs, Units };
    Field field = Field::None;
    QString reason;
    explicit operator bool() const { return field != Field::None; }
};
KursRecordFault checkKursRecord(const QString& code, const std::optional<orv::Decimal>& kurs,
                                const std::optional<qint64>& units);

// The latest date on or before `date` with a rate of the currency: true with it in `lastDate`;
// false, with `lastDate` set to `date`, when there is none.
bool getLastKursDate(orv::fb::Attachment& db, const QString& code, QDate& lastDate, const QDate& date,
                     orv::fb::Transaction* tx = nullptr);

// The rate and units of the currency on exactly that date: true with them; false with both 0
// when there is no such row.
bool getKurs(orv::fb::Attachment& db, const QString& code, orv::Decimal& kurs, int& edinic, const QDate& date,
             orv::fb::Transaction* tx = nullptr);

// Another workstation stored a rate for the same currency and date after setKurs found none:
// its rate and units are given; true writes the new rate over it, false leaves it.
using KursStoredMeanwhile = std::function<bool(const orv::Decimal& stored, int storedUnits)>;

// Stores the rate of the currency on the date for `edinic` units: a row that exists gets the
// new rate and its units; otherwise a new row with both. The rate is kept to four decimals.
// A row that another workstation adds between the look and the insert is found by its key once
// committed (the insert waits for it up to twice the transaction's lock wait; longer, an
// Error(LockConflict)): it is written over unless `meanwhile` says no. False when the rate was
// not written.
bool setKurs(orv::fb::Attachment& db, const QString& code, int edinic, const orv::Decimal& kurs,
             const QDate& date, orv::fb::Transaction* tx = nullptr,
             const KursStoredMeanwhile& meanwhile = {});

// The currency's name, or "ВАЛЮТА С КОДОМ " and the code when the currency is unknown.
QString getValName(orv::fb::Attachment& db, const QString& code, orv::fb::Transaction* tx = nullptr);

// Adds an unknown currency, unmarked, with the first 30 characters of the name; a known one
// is left as it is, also when another workstation adds it at the same time.
void EnsureValuta(orv::fb::Attachment& db, const QString& code, const QString& name,
                  orv::fb::Transaction* tx = nullptr);

// The daily rate file of a date: "vl" + "yymmdd" + ".dbf". An invalid date means today; the
// date used comes back in `fileDate`.
void GetCursFileName(const QDate& date, QDate& fileDate, QString& fileName);
QString GetCursFileName(const QDate& date);

} // namespace orv::rates
