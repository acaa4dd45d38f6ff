#include "accounting/rates/RateFileImport.h"

#include "accounting/rates/KursRoutines.h"
#include "app/DBErrors.h"
#include "platform/dbf/DbfReader.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"

#include <QFileInfo>
#include <QStringList>

namespace orv::rates {

namespace {

const QString fKod = QStringLiteral("КОД");
const QString fDate = QStringLiteral("ДАТА_КУРСА");
const QString fName = QStringLiteral("ВАЛЮТА");
const QString fKurs = QStringLiteral("КУРС");
const QString fUnits = QStringLiteral("ЗА");

// A record that cannot be stored; its message is shown by the import.
struct BadRecord {};

QDate recordDate(const orv::OutsideRow& row) {
    const orv::OutsideValue& v = row.value(fDate);
    if (const QDate* d = std::get_if<QDate>(&v)) return *d;
    if (const QDateTime* dt = std::get_if<QDateTime>(&v)) return dt->date();
    const QDate d = parseKursFileDate(row.text(fDate));
    if (!d.isValid()) throw BadRecord{};
    return d;
}

void importRecord(orv::fb::Attachment& db, orv::fb::Transaction& tx, const orv::OutsideRow& row) {
    const QString code = row.text(fKod).trimmed();
    bool isInt = false;
    code.toLongLong(&isInt);
    if (!isInt) throw BadRecord{};
    const QDate date = recordDate(row);
    // A rate that is missing is no rate of 0; units that are missing are one unit.
    const std::optional<orv::Decimal> kurs = row.decimal(fKurs);
    if (!kurs) throw BadRecord{};
    const std::optional<qint64> units = row.integer(fUnits);
    EnsureValuta(db, code, row.text(fName), &tx);
    setKurs(db, code, units ? int(*units) : 1, *kurs, date, &tx);
}

} // namespace

namespace {

// One record as the checks read it; `fault` names what is wrong with a malformed one.
struct CheckedRecord {
    QString code;
    QString name;
    QDate date;
    orv::Decimal kurs;
    qint64 units = 1;
    QString fault;
};

CheckedRecord readChecked(const orv::OutsideRow& row) {
    CheckedRecord r;
    r.code = row.text(fKod).trimmed();
    r.name = row.text(fName).trimmed();
    bool isInt = false;
    const qlonglong code = r.code.toLongLong(&isInt);
    if (!isInt || code <= 0) {
        r.fault = QStringLiteral("код валюты не является числом");
        return r;
    }
    try {
        r.date = recordDate(row);
    } catch (const BadRecord&) {
    }
    if (!r.date.isValid()) {
        r.fault = QStringLiteral("нет даты курса");
        return r;
    }
    std::optional<orv::Decimal> kurs;
    std::optional<qint64> units;
    try {
        kurs = row.decimal(fKurs);
        units = row.integer(fUnits);
    } catch (const std::exception&) {
        r.fault = QStringLiteral("курс или количество единиц не читаются");
        return r;
    }
    if (!kurs) {
        r.fault = QStringLiteral("нет курса");
        return r;
    }
    if (kurs->sign() <= 0) {
        r.fault = QStringLiteral("курс не больше нуля");
        return r;
    }
    r.kurs = *kurs;
    r.units = units ? *units : 1;
    if (r.units <= 0) r.fault = QStringLiteral("количество единиц не больше нуля");
    return r;
}

QString recordText(const CheckedRecord& r) {
    return r.name + QStringLiteral(" код:") + r.code;
}

} // namespace

int ImportDownloadedKursFile(orv::fb::Attachment& db, const QString& path, const QDate& fileDate,
                             const ConfirmRecords& confirm) {
    const orv::OutsideTable table = orv::DbfReader::read(path);
    for (const QString& f : {fKod, fDate, fName, fKurs, fUnits})
        table.requireField(f);

    // 1. Every record is read and checked before anything is stored.
    QList<CheckedRecord> records;
    QStringList doubts;
    const orv::Decimal factor = orv::Decimal::fromInt(KursSaneFactor);
    for (int i = 0; i < table.rowCount(); ++i) {
        CheckedRecord r = readChecked(table.row(i));
        // The file of a day holds that day's rates; a record of another day would rewrite it.
        if (r.fault.isEmpty() && r.date != fileDate)
            r.fault = QStringLiteral("курс на %1, а файл получен за %2")
                          .arg(r.date.toString(QStringLiteral("dd.MM.yyyy")),
                               fileDate.toString(QStringLiteral("dd.MM.yyyy")));
        if (!r.fault.isEmpty())
            throw KursFileRefused(QStringLiteral("Файл курсов отклонен: запись %1 (%2) неверна: %3")
                                      .arg(i + 1)
                                      .arg(recordText(r), r.fault));
        records << r;
        const bool known = db.scalar(QStringLiteral("SELECT COUNT(*) FROM VALUTA WHERE ID_VAL = :ID_VAL"),
                                     {{QStringLiteral("ID_VAL"), r.code}})
                               .toInt() > 0;
        if (!known) {
            doubts << QStringLiteral("неизвестная валюта ") + recordText(r);
            continue;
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
                          .arg(recordText(r), r.date.toString(QStringLiteral("dd.MM.yyyy")),
                               r.kurs.toPlainString(QLatin1Char(',')))
                          .arg(r.units)
                          .arg(lastDate.toString(QStringLiteral("dd.MM.yyyy")),
                               lastKurs.toPlainString(QLatin1Char(',')))
                          .arg(lastUnits);
    }
    if (!doubts.isEmpty()) {
        const QString question = QStringLiteral("В полученном файле курсов есть сомнительные записи:\n") +
                                 doubts.join(QLatin1Char('\n')) + QStringLiteral("\nЗагрузить файл?");
        if (!confirm || !confirm(question))
            throw KursFileRefused(QStringLiteral("Файл курсов не загружен: записи не подтверждены"));
    }

    // 2. All records in one transaction, or none.
    orv::fb::TransactionGuard tx(db);
    orv::fb::Transaction& t = tx;
    for (const CheckedRecord& r : records) {
        EnsureValuta(db, r.code, r.name, &t);
        setKurs(db, r.code, int(r.units), r.kurs, r.date, &t);
    }
    tx.commit();
    return int(records.size());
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

int ImportKursFile(orv::fb::Attachment& db, const QString& path, const MessageSink& showMessage) {
    // A rate file without a language byte is in the DOS code page of the dBASE driver.
    orv::DbfReadOptions options;
    options.expectedCodePage = orv::CodePage::Cp866;
    const orv::OutsideTable table = orv::DbfReader::read(path, options);
    for (const QString& f : {fKod, fDate, fName, fKurs, fUnits})
        table.requireField(f);

    orv::fb::TransactionGuard tx(db);
    int stored = 0;
    for (int i = 0; i < table.rowCount(); ++i) {
        const orv::OutsideRow row = table.row(i);
        // A record is stored whole or not at all.
        db.exec(tx, QStringLiteral("SAVEPOINT KURS_RECORD"));
        bool recordStored = false;
        try {
            importRecord(db, tx, row);
            recordStored = true;
        } catch (const std::exception&) {
        } catch (const BadRecord&) {
        }
        db.exec(tx, recordStored ? QStringLiteral("RELEASE SAVEPOINT KURS_RECORD ONLY")
                                 : QStringLiteral("ROLLBACK TO SAVEPOINT KURS_RECORD"));
        if (recordStored) {
            ++stored;
        } else if (showMessage) {
            showMessage(QStringLiteral("Ошибка при загрузке курса валюты ") + row.text(fName) +
                        QStringLiteral(" код:") + row.text(fKod));
        }
    }
    tx.commit();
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
                                 const MessageSink& showMessage, const std::function<void()>& afterEach) {
    DiskImportResult result;
    for (const QString& path : paths) {
        try {
            ImportKursFile(db, path, showMessage);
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
