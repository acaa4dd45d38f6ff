#pragma once
// The daily rate file ("vl" + yymmdd + ".dbf", dBASE) and its import into KURS and VALUTA,
// from one file or from several chosen on disk.
//
// Columns: КОД (numeric currency code, becomes ID_VAL), ДАТА_КУРСА (the rate's date),
// ВАЛЮТА (name of the currency, for one not yet known), КУРС (the rate), ЗА (units).

#include <QDate>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <stdexcept>

namespace orv::fb {
class Attachment;
}

namespace orv::rates {

// Shows one message to the user (the import's record messages).
using MessageSink = std::function<void(const QString&)>;

// A rate file refused as a whole: an empty one, one with differing rates of a currency and day,
// a downloaded one with a malformed record, one with doubtful records the user did not confirm,
// or one from disk of which no rate was stored. Nothing of the file was stored.
class KursFileRefused : public std::runtime_error {
public:
    explicit KursFileRefused(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Asks the user a Yes/No question about doubtful records; true: store them.
using ConfirmRecords = std::function<bool(const QString& question)>;

// How far a rate per unit in a file may lie from the last stored one before the user is asked:
// above this many times the last rate, or below the last rate divided by it.
inline constexpr int KursSaneFactor = 2;

// Both imports read every record before storing any, and check each alike (checkKursRecord,
// and a date): each record is the rate of its own day. Records of one currency and day that
// agree are stored once; records that differ refuse the file (KursFileRefused naming them),
// and so does a file without records. Rates per unit beyond KursSaneFactor of the currency's
// last stored one are put to the user in one question; No (or no `confirm`) refuses the file.

// Imports a rate file chosen on disk in one transaction on the main database. A record that
// fails a check or cannot be stored shows "Ошибка при загрузке курса валюты <ВАЛЮТА> код:<КОД>"
// followed by ": " and the reason, and is skipped; the rest is committed. A file that cannot
// be opened (or lacks a column), a refused file and a failed commit store nothing and are thrown
// on (OutsideTableError, KursFileRefused, orv::fb::Error). Returns the number of rates stored.
int ImportKursFile(orv::fb::Attachment& db, const QString& path, const MessageSink& showMessage,
                   const ConfirmRecords& confirm = {});

// Imports a rate file that came from the network whole or not at all: a record that fails a
// check refuses the file, naming the record and the reason; a currency the database does not
// know is asked about too. Then all records are stored in one transaction, each rate for its
// own units and day; any that fails rolls the whole file back. Throws KursFileRefused,
// OutsideTableError, orv::fb::Error. Returns the number of rates stored.
int ImportDownloadedKursFile(orv::fb::Attachment& db, const QString& path, const ConfirmRecords& confirm);

// A date of the rate file: the text, trimmed, as day.month.year; a two-digit year is widened to
// 20yy when its first digit is below 9, else to 19yy. Invalid when it does not read as a date.
QDate parseKursFileDate(const QString& text);

// The word after a count of days: " день", " дня", " дней".
QString DayWord(int count);

// The date a rate file's name stands for, as the user reads it: its characters 7-8, 5-6 and 3-4
// joined by "." (day, month, two-digit year).
QString fileNameDateText(const QString& path);

// The text of an error that escaped an import: a database error in Russian, other errors'
// own messages.
QString importErrorText(std::exception_ptr error);

struct DiskImportResult {
    int read = 0;
    int failed = 0;
    QStringList failures; // "Дата: dd.mm.yy. <error text>", one per failed file
    bool ok() const { return failed == 0; }
    // "Считаны курсы за 3 дня"
    QString readMessage() const;
    // "Считаны курсы за 2 дня.\n\rОшибка при чтении курсов за 1 день."
    QString failureMessage() const;
};

// Imports each file in order; a file whose import fails, or that stored no rate, is counted as
// failed and its error collected, and the others go on. `afterEach` runs after every file (the window
// processes its events).
DiskImportResult importKursFiles(orv::fb::Attachment& db, const QStringList& paths,
                                 const MessageSink& showMessage, const ConfirmRecords& confirm = {},
                                 const std::function<void()>& afterEach = {});

} // namespace orv::rates
