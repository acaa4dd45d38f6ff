#include "accounting/rates/RateFileImport.h"

#include "accounting/rates/KursRoutines.h"
#include "app/DBErrors.h"
#include "platform/dbf/DbfReader.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"

#include <QFileInfo>
#include <QMap>
#include <QStringList>
#include <limits>

namespace orv::rates {

namespace {

const QString fKod = QStringLiteral("КОД");
const QString fDate = QStringLiteral("ДАТА_КУРСА");
const QString fName = QStringLiteral("ВАЛЮТА");
const QString fKurs = QStringLiteral("КУРС");
const QString fUnits = QStringLiteral("ЗА");

// A record whose date cannot be read.
struct BadRecord {};

QDate recordDate(const orv::OutsideRow& row) {
    const orv::OutsideValue& v = row.value(fDate);
    if (const QDate* d = std::get_if<QDate>(&v)) return *d;
    if (const QDateTime* dt = std::get_if<QDateTime>(&v)) return dt->date();
    const QDate d = parseKursFileDate(row.text(fDate));
    if (!d.isValid()) throw BadRecord{};
    return d;
}

// One record of a rate file as read and checked; `fault` says what keeps it from being stored.
struct KursRecord {
    int number = 0;             // from 1, in the file's order
    QString codeText, nameText; // as the file gives them, for the record message
    QString code, name;         // trimmed
    QDate date;
    orv::Decimal kurs; // to four decimals, as it is stored
    int units = 1;
    QString fault;
    int sameAs = 0; // the number of an earlier record of the same currency, day, rate and units
};

QString recordText(const KursRecord& r) {
    return r.name + QStringLiteral(" код:") + r.code;
}

QString shortDate(const QDate& d) {
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

QString rateText(const orv::Decimal& kurs, int units) {
    return kurs.toPlainString(QLatin1Char(',')) + QStringLiteral(" за %1 ед.").arg(units);
}

KursRecord readRecord(const orv::OutsideRow& row, int number) {
    KursRecord r;
    r.number = number;
    try {
        r.codeText = row.text(fKod);
    } catch (const std::exception&) {
    }
    try {
        r.nameText = row.text(fName);
    } catch (const std::exception&) {
    }
    r.code = r.codeText.trimmed();
    r.name = r.nameText.trimmed();
    std::optional<orv::Decimal> kurs;
    std::optional<qint64> units;
    bool readable = true;
    try {
        kurs = row.decimal(fKurs);
        units = row.integer(fUnits);
    } catch (const std::exception&) {
        readable = false;
    }
    // Units that are missing are one unit; a rate that is missing is no rate of 0.
    if (!units) units = 1;
    const KursRecordFault fault = checkKursRecord(r.code, kurs, units);
    if (fault.field == KursRecordFault::Field::Code) {
        r.fault = fault.reason;
        return r;
    }
    try {
        r.date = recordDate(row);
    } catch (const BadRecord&) {
    } catch (const std::exception&) {
    }
    if (!r.date.isValid()) {
        r.fault = QStringLiteral("нет даты курса");
        return r;
    }
    if (!readable) {
        r.fault = QStringLiteral("курс или количество единиц не читаются");
        return r;
    }
    if (fault) {
        r.fault = fault.reason;
        return r;
    }
    // What is stored is the rate to four decimals.
    r.kurs = kurs->rescaled(kKursDecimals);
    r.units = int(*units);
    return r;
}

// "1 и 3", "1, 3 и 5".
QString numbersText(const QList<int>& numbers) {
    QStringList texts;
    for (int n : numbers)
        texts << QString::number(n);
    const QString last = texts.takeLast();
    return texts.isEmpty() ? last : texts.join(QStringLiteral(", ")) + QStringLiteral(" и ") + last;
}

// Reads and checks every record of a rate file. Each record is the rate of its own day. Records
// of one currency and day that agree are one rate: the first is stored. Records that differ
// leave the file without a word on which rate is right, and it is refused whole (KursFileRefused
// naming them), so that nothing of it is stored.
QList<KursRecord> readKursRecords(const orv::OutsideTable& table) {
    QList<KursRecord> records;
    for (int i = 0; i < table.rowCount(); ++i)
        records << readRecord(table.row(i), i + 1);
    QMap<QPair<QString, QDate>, QList<int>> byRate;
    for (const KursRecord& r : std::as_const(records))
        if (r.fault.isEmpty()) byRate[{r.code, r.date}] << r.number;
    for (const QList<int>& numbers : std::as_const(byRate)) {
        const KursRecord& first = records[numbers.first() - 1];
        QStringList rates{rateText(first.kurs, first.units)};
        bool differ = false;
        for (int n : numbers.mid(1)) {
            KursRecord& r = records[n - 1];
            if (r.kurs == first.kurs && r.units == first.units) {
                r.sameAs = first.number;
            } else {
                differ = true;
            }
            rates << rateText(r.kurs, r.units);
        }
        if (differ)
            throw KursFileRefused(QStringLiteral("Файл курсов отклонен: записи %1 (%2) на %3 различны: %4")
                                      .arg(numbersText(numbers), recordText(first), shortDate(first.date),
                                           rates.join(QStringLiteral("; "))));
    }
    return records;
}

// The good records a user should look at before they are stored: rates per unit beyond
// KursSaneFactor of the currency's last stored rate and, when `unknownToo`, currencies the
// database does not know.
QStringList doubtsOf(orv::fb::Attachment& db, const QList<KursRecord>& records, bool unknownToo) {
    QStringList doubts;
    const orv::Decimal factor = orv::Decimal::fromInt(KursSaneFactor);
    for (const KursRecord& r : records) {
        if (!r.fault.isEmpty()) continue;
        if (unknownToo) {
            const bool known = db.scalar(QStringLiteral("SELECT COUNT(*) FROM VALUTA WHERE ID_VAL = :ID_VAL"),
                                         {{QStringLiteral("ID_VAL"), r.code}})
                                   .toInt() > 0;
            if (!known) {
                doubts << QStringLiteral("неизвестная валюта ") + recordText(r);
                continue;
            }
        }
        QDate lastDate;
        orv::Decimal lastKurs;
        int lastUnits = 0;
        if (!getLastKursDate(db, r.code, lastDate, r.date) ||
            !getKurs(db, r.code, lastKurs, lastUnits, lastDate) || lastKurs.sign() <= 0 || lastUnits <= 0)
            continue;
        // Per unit: kurs/units against lastKurs/lastUnits, compared without dividing.
        const orv::Decimal now = r.kurs * orv::Decimal::fromInt(lastUnits);
        const orv::Decimal before = lastKurs * orv::Decimal::fromInt(r.units);
        if (now > before * factor || now * factor < before)
            doubts << QStringLiteral("курс %1 на %2: %3 за %4 ед., последний сохраненный на %5: %6 за %7 ед.")
                          .arg(recordText(r), shortDate(r.date), r.kurs.toPlainString(QLatin1Char(',')))
                          .arg(r.units)
                          .arg(shortDate(lastDate), lastKurs.toPlainString(QLatin1Char(',')))
                          .arg(lastUnits);
    }
    return doubts;
}

// Puts the doubts to the user; No (or nobody to ask) refuses the file.
void confirmDoubts(const QString& heading, const QStringList& doubts, const ConfirmRecords& confirm) {
    if (doubts.isEmpty()) return;
    const QString question =
        heading + QLatin1Char('\n') + doubts.join(QLatin1Char('\n')) + QStringLiteral("\nЗагрузить файл?");
    if (!confirm || !confirm(question))
        throw KursFileRefused(QStringLiteral("Файл курсов не загружен: записи не подтверждены"));
}

orv::OutsideTable readKursTable(const QString& path) {
    // A rate file without a language byte is in the DOS code page of the dBASE driver.
    orv::DbfReadOptions options;
    options.expectedCodePage = orv::CodePage::Cp866;
    orv::OutsideTable table = orv::DbfReader::read(path, options);
    for (const QString& f : {fKod, fDate, fName, fKurs, fUnits})
        table.requireField(f);
    if (table.rowCount() == 0) throw KursFileRefused(QStringLiteral("В файле курсов нет ни одной записи"));
    return table;
}

} // namespace

int ImportDownloadedKursFile(orv::fb::Attachment& db, const QString& path, const ConfirmRecords& confirm) {
    const orv::OutsideTable table = readKursTable(path);

    // 1. Every record is read and checked before anything is stored.
    const QList<KursRecord> records = readKursRecords(table);
    for (const KursRecord& r : records)
        if (!r.fault.isEmpty())
            throw KursFileRefused(QStringLiteral("Файл курсов отклонен: запись %1 (%2) неверна: %3")
                                      .arg(r.number)
                                      .arg(recordText(r), r.fault));
    confirmDoubts(QStringLiteral("В полученном файле курсов есть сомнительные записи:"),
                  doubtsOf(db, records, true), confirm);

    // 2. All records in one transaction, or none.
    orv::fb::TransactionGuard tx(db);
    orv::fb::Transaction& t = tx;
    int stored = 0;
    for (const KursRecord& r : records) {
        if (r.sameAs) continue;
        EnsureValuta(db, r.code, r.name, &t);
        setKurs(db, r.code, r.units, r.kurs, r.date, &t);
        ++stored;
    }
    tx.commit();
    return stored;
}

QDate parseKursFileDate(const QString& text) {
    const QString t = text.trimmed();
    const QStringList parts = t.split(QLatin1Char('.'));
    if (parts.size() != 3) return {};
    QString year = parts[2];
    // "dd.mm.yy": the separator third from the end.
    if (t.size() >= 3 && t.at(t.size() - 3) == QLatin1Char('.') && year.size() == 2)
        year = (year.at(0) < QLatin1Char('9') ? QStringLiteral("20") : QStringLiteral("19")) + year;
    bool okD = false, okM = false, okY = false;
    const int d = parts[0].toInt(&okD), m = parts[1].toInt(&okM), y = year.toInt(&okY);
    if (!okD || !okM || !okY || parts[0].isEmpty() || parts[1].isEmpty()) return {};
    return QDate(y, m, d);
}

int ImportKursFile(orv::fb::Attachment& db, const QString& path, const MessageSink& showMessage,
                   const ConfirmRecords& confirm) {
    const orv::OutsideTable table = readKursTable(path);
    const QList<KursRecord> records = readKursRecords(table);
    confirmDoubts(
        QStringLiteral("В файле курсов %1 есть сомнительные записи:").arg(QFileInfo(path).fileName()),
        doubtsOf(db, records, false), confirm);

    orv::fb::TransactionGuard tx(db);
    int stored = 0;
    // The records' messages are shown once the transaction has ended: a dollar rate holds every
    // client's balance until then, and a message waiting for the user would hold up every clerk.
    QStringList messages;
    const auto show = [&](const QString& message) { messages << message; };
    for (const KursRecord& r : records) {
        const QString message = QStringLiteral("Ошибка при загрузке курса валюты ") + r.nameText +
                                QStringLiteral(" код:") + r.codeText;
        if (r.sameAs) continue;
        if (!r.fault.isEmpty()) {
            show(message + QStringLiteral(": ") + r.fault);
            continue;
        }
        // A record is stored whole or not at all.
        db.exec(tx, QStringLiteral("SAVEPOINT KURS_RECORD"));
        bool recordStored = false;
        QString why;
        try {
            EnsureValuta(db, r.code, r.nameText, &tx.transaction());
            setKurs(db, r.code, r.units, r.kurs, r.date, &tx.transaction());
            recordStored = true;
        } catch (const std::exception&) {
            why = importErrorText(std::current_exception());
        }
        db.exec(tx, recordStored ? QStringLiteral("RELEASE SAVEPOINT KURS_RECORD ONLY")
                                 : QStringLiteral("ROLLBACK TO SAVEPOINT KURS_RECORD"));
        if (recordStored)
            ++stored;
        else
            show(message + QStringLiteral(": ") + why);
    }
    tx.commit();
    if (showMessage)
        for (const QString& message : messages)
            showMessage(message);
    return stored;
}

QString DayWord(int count) {
    const int n = count < 0 ? -count : count;
    if (n % 100 >= 11 && n % 100 <= 19) return QStringLiteral(" дней");
    switch (n % 10) {
    case 1:
        return QStringLiteral(" день");
    case 2:
    case 3:
    case 4:
        return QStringLiteral(" дня");
    default:
        return QStringLiteral(" дней");
    }
}

QString fileNameDateText(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return name.mid(6, 2) + QLatin1Char('.') + name.mid(4, 2) + QLatin1Char('.') + name.mid(2, 2);
}

QString importErrorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const orv::fb::Error& e) {
        return orv::app::TranslateDBError(e);
    } catch (const orv::OutsideTableError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Неизвестная ошибка");
    }
}

QString DiskImportResult::readMessage() const {
    return QStringLiteral("Считаны курсы за ") + QString::number(read) + DayWord(read);
}

QString DiskImportResult::failureMessage() const {
    return QStringLiteral("Считаны курсы за %1.").arg(QString::number(read) + DayWord(read)) +
           QStringLiteral("\n\r") +
           QStringLiteral("Ошибка при чтении курсов за %1.").arg(QString::number(failed) + DayWord(failed));
}

DiskImportResult importKursFiles(orv::fb::Attachment& db, const QStringList& paths,
                                 const MessageSink& showMessage, const ConfirmRecords& confirm,
                                 const std::function<void()>& afterEach) {
    DiskImportResult result;
    for (const QString& path : paths) {
        try {
            // A file of which no rate was stored was not read, whatever its records said.
            if (ImportKursFile(db, path, showMessage, confirm) == 0)
                throw KursFileRefused(QStringLiteral("Ни один курс из файла не сохранен"));
            ++result.read;
        } catch (...) {
            ++result.failed;
            result.failures << QStringLiteral("Дата: ") + fileNameDateText(path) + QStringLiteral(". ") +
                                   importErrorText(std::current_exception());
        }
        if (afterEach) afterEach();
    }
    return result;
}

} // namespace orv::rates
