/*
 * Reads and writes currency rates in KURS and currency names in VALUTA. Each call goes through
 * inTransaction, which joins the caller's active transaction or runs a short one of its own.
 * checkKursRecord validates a record before storing. getKurs finds the rate of an exact date, and
 * getLastKursDate finds the latest date up to a given one. setKurs updates or inserts, coping with
 * another transaction inserting the same key. GetCursFileName derives a rate file's name from a
 * date.
 */
#include "accounting/rates/KursRoutines.h"

#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"

#include <limits>
#include <optional>

namespace orv::rates {

namespace {

using orv::fb::Attachment;
using orv::fb::Params;
using orv::fb::Transaction;
using orv::fb::TransactionOptions;

// Runs `work` in the caller's transaction, or in one of its own that is committed when `work`
// ends normally and rolled back otherwise.
template <typename F> auto inTransaction(Attachment& db, Transaction* tx, bool readOnly, F&& work) {
    // A passed, active transaction is used as is and never committed here, so its commit stays
    // with the caller; a null or inactive one leads to an own transaction.
    if (tx && tx->isActive()) return work(*tx);
    orv::fb::TransactionGuard own(db,
                                  readOnly ? TransactionOptions::readOnlyCommitted() : TransactionOptions());
    // The two branches let work return nothing or a value; in both, the commit follows only a
    // normal return.
    if constexpr (std::is_void_v<decltype(work(own.transaction()))>) {
        work(own.transaction());
        own.commit();
    } else {
        auto result = work(own.transaction());
        own.commit();
        return result;
    }
}

orv::fb::Value scalarIn(Attachment& db, Transaction* tx, const QString& sql, const Params& params) {
    return inTransaction(db, tx, true, [&](Transaction& t) { return db.scalar(t, sql, params); });
}

bool isCurrencyCode(const QString& code) {
    // Accepts only a non-empty run of ASCII digits whose value is above zero and fits a qlonglong:
    // "000" and "12a" fail, "036" passes.
    if (code.isEmpty()) return false;
    for (const QChar c : code)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    bool ok = false;
    const qlonglong value = code.toLongLong(&ok);
    return ok && value > 0;
}

} // namespace

KursRecordFault checkKursRecord(const QString& code, const std::optional<orv::Decimal>& kurs,
                                const std::optional<qint64>& units) {
    using Field = KursRecordFault::Field;
    // The checks run in a fixed order, and the first failure is returned with the field it
    // concerns; a record that passes every check returns the empty fault.
    if (!isCurrencyCode(code))
        return {Field::Code, QStringLiteral("код валюты не является целым числом больше нуля")};
    if (!kurs) return {Field::Kurs, QStringLiteral("нет курса")};
    if (kurs->sign() <= 0) return {Field::Kurs, QStringLiteral("курс не больше нуля")};
    // A positive rate can still vanish once cut to kKursDecimals places, as 0.00001 does at four,
    // and is then refused.
    if (kurs->rescaled(kKursDecimals).sign() <= 0)
        return {Field::Kurs, QStringLiteral("курс с четырьмя знаками после запятой равен нулю")};
    if (!units) return {Field::Units, QStringLiteral("количество единиц не читается")};
    if (*units <= 0) return {Field::Units, QStringLiteral("количество единиц не больше нуля")};
    // Units must fit a 32-bit int, so only 1 to 2147483647 are accepted.
    if (*units > std::numeric_limits<qint32>::max())
        return {Field::Units,
                QStringLiteral("количество единиц больше %1").arg(std::numeric_limits<qint32>::max())};
    return {};
}

bool getLastKursDate(Attachment& db, const QString& code, QDate& lastDate, const QDate& date,
                     Transaction* tx) {
    const orv::fb::Value last =
        scalarIn(db, tx,
                 QStringLiteral("SELECT MAX(DATE_KURS) FROM KURS\n"
                                "WHERE ID_VAL = :ID_VAL\n"
                                "AND DATE_KURS <= :DATE_KURS"),
                 {{QStringLiteral("ID_VAL"), code}, {QStringLiteral("DATE_KURS"), date}});
    // With no rate on or before the date, lastDate is set to the date itself, and false tells the
    // caller it is not a real rate date.
    if (last.isNull()) {
        lastDate = date;
        return false;
    }
    lastDate = last.toDate();
    return true;
}

bool getKurs(Attachment& db, const QString& code, orv::Decimal& kurs, int& edinic, const QDate& date,
             Transaction* tx) {
    struct Row {
        orv::Decimal kurs;
        int edinic = 0;
    };
    const std::optional<Row> row = inTransaction(db, tx, true, [&](Transaction& t) -> std::optional<Row> {
        orv::fb::ResultSet rs =
            db.query(t,
                     QStringLiteral("SELECT KURS, EDINIC FROM KURS\n"
                                    "WHERE DATE_KURS = :DATE_KURS AND ID_VAL = :ID_VAL"),
                     {{QStringLiteral("DATE_KURS"), date}, {QStringLiteral("ID_VAL"), code}});
        if (rs.isEmpty()) return std::nullopt;
        return Row{rs.value(0, 0).toDecimal(), rs.value(0, 1).toInt()};
    });
    // Only the exact date counts; an absent row gives zeros and false, so no stale values are left
    // in the outputs.
    if (!row) {
        kurs = orv::Decimal();
        edinic = 0;
        return false;
    }
    kurs = row->kurs;
    edinic = row->edinic;
    return true;
}

bool setKurs(Attachment& db, const QString& code, int edinic, const orv::Decimal& kurs, const QDate& date,
             Transaction* tx, const KursStoredMeanwhile& meanwhile) {
    // The rate is cut to four decimals once, so the update and the insert store the same value.
    const orv::Decimal stored = kurs.rescaled(4);
    const Params key{{QStringLiteral("DATE_KURS"), date}, {QStringLiteral("ID_VAL"), code}};
    // A rate is for its own number of units: both are written, never a new rate over the units
    // of the old one.
    const auto update = [&](Transaction& t) {
        db.exec(t,
                QStringLiteral("UPDATE KURS SET KURS = :KURS, EDINIC = :EDINIC\n"
                               "WHERE DATE_KURS = :DATE_KURS AND ID_VAL = :ID_VAL"),
                {{QStringLiteral("KURS"), stored}, {QStringLiteral("EDINIC"), edinic}, key[0], key[1]});
    };
    return inTransaction(db, tx, false, [&](Transaction& t) {
        orv::Decimal oldKurs;
        int oldEdinic = 0;
        // The existing row is looked up inside t, so a row this transaction already sees is
        // updated in place.
        if (getKurs(db, code, oldKurs, oldEdinic, date, &t)) {
            update(t);
            return true;
        }
        // A row of the key that another transaction has written and not committed yet holds the
        // insert until that one ends. When it outlasts the wait, the engine refuses the insert as
        // a duplicate with nothing committed to read yet: the insert waits once more, and a
        // holder that outlasts that too is told as the lock it is.
        for (int wait = 1;; ++wait) {
            // At most two inserts are tried: a duplicate with no visible row after the first leads
            // to a second attempt, and after the second to the lock-conflict error below.
            try {
                db.exec(
                    t,
                    QStringLiteral("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (:DATE_KURS, "
                                   ":ID_VAL, :KURS, :EDINIC)"),
                    {key[0], key[1], {QStringLiteral("KURS"), stored}, {QStringLiteral("EDINIC"), edinic}});
                return true;
            } catch (const orv::fb::Error& e) {
                // Errors other than a duplicate key propagate unchanged.
                if (e.category() != orv::fb::ErrorCategory::UniqueViolation) throw;
                // The failed insert left the transaction as it was; the row committed meanwhile
                // is read in it (read committed).
                if (getKurs(db, code, oldKurs, oldEdinic, date, &t)) break;
                if (wait == 2)
                    throw orv::fb::Error(
                        orv::fb::ErrorCategory::LockConflict,
                        QStringLiteral(
                            "lock time-out on wait transaction: another transaction is storing the "
                            "rate of currency %1 on %2")
                            .arg(code, date.toString(Qt::ISODate)));
            }
        }
        // meanwhile sees the rate and units the other transaction committed; returning false keeps
        // them and makes setKurs return false, while an empty callback or true overwrites them.
        if (meanwhile && !meanwhile(oldKurs, oldEdinic)) return false;
        update(t);
        return true;
    });
}

QString getValName(Attachment& db, const QString& code, Transaction* tx) {
    const orv::fb::Value name = inTransaction(db, tx, true, [&](Transaction& t) -> orv::fb::Value {
        orv::fb::ResultSet rs =
            db.query(t, QStringLiteral("SELECT NAME_VAL FROM VALUTA WHERE ID_VAL = :ID_VAL"),
                     {{QStringLiteral("ID_VAL"), code}});
        if (rs.isEmpty()) return orv::fb::Value();
        // A currency row with a null name gives an empty name, distinct from the fallback text
        // used when the code has no row at all.
        return rs.value(0, 0).isNull() ? orv::fb::Value(QString()) : rs.value(0, 0);
    });
    if (name.isNull()) return QStringLiteral("ВАЛЮТА С КОДОМ ") + code;
    return name.toString();
}

void EnsureValuta(Attachment& db, const QString& code, const QString& name, Transaction* tx) {
    inTransaction(db, tx, false, [&](Transaction& t) {
        const int count = db.scalar(t, QStringLiteral("SELECT COUNT(*) FROM VALUTA WHERE ID_VAL = :ID_VAL"),
                                    {{QStringLiteral("ID_VAL"), code}})
                              .toInt();
        // A known code is left as it is; the catch below covers a row added between the count and
        // the insert.
        if (count != 0) return;
        try {
            // The name is cut to its first 30 characters before insertion.
            db.exec(t,
                    QStringLiteral(
                        "INSERT INTO VALUTA (ID_VAL, NAME_VAL, MARKED) VALUES (:ID_VAL, :NAME_VAL, 0)"),
                    {{QStringLiteral("ID_VAL"), code}, {QStringLiteral("NAME_VAL"), name.left(30)}});
        } catch (const orv::fb::Error& e) {
            // Added by another workstation since the count: known now, as wanted.
            if (e.category() != orv::fb::ErrorCategory::UniqueViolation) throw;
        }
    });
}

void GetCursFileName(const QDate& date, QDate& fileDate, QString& fileName) {
    // An invalid date falls back to today, and fileDate reports which date was used.
    fileDate = date.isValid() ? date : QDate::currentDate();
    // The name is "vl", then the date's two-digit year, month and day, then ".dbf".
    fileName = QStringLiteral("vl") + fileDate.toString(QStringLiteral("yyMMdd")) + QStringLiteral(".dbf");
}

QString GetCursFileName(const QDate& date) {
    QDate fileDate;
    QString fileName;
    GetCursFileName(date, fileDate, fileName);
    return fileName;
}

} // namespace orv::rates
