/*
 * Numbers and inserts the customs-card payment orders. NextCardPaymentNumber reads the day's
 * numbers of one kind through a named statement, and NextCardNumberAfter takes the greatest one
 * plus one. InsertCardPayment retries that number inside a savepoint of the caller's transaction
 * until an insert succeeds, the error is not a key clash, or maxAttempts is reached. The helpers
 * convert between the prefixed 7-digit text and its numeric value.
 */
#include "app/dm/CardPayments.h"

#include "app/dm/DmStatements.h"
#include "app/helpers/Amounts.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"

#include <QVariant>

#include <algorithm>

namespace orv::dm {

namespace {

constexpr int kDigits = 7;
constexpr qint64 kLastNumber = 9999999;

// Reads only leading ASCII digits; isDigit alone would also accept other scripts' digits. The
// early stop keeps n from growing without bound on a long run of digits.
qint64 leadingNumber(const QString& digits) {
    qint64 n = 0;
    for (QChar c : digits) {
        if (!c.isDigit() || c.unicode() > 127) break;
        n = n * 10 + (c.unicode() - '0');
        if (n > kLastNumber * 10) break; // far past the last number already
    }
    return n;
}

QString formatNumber(qint64 n) {
    // For example, 42 gives the prefix and "0000042", while 10000000 throws instead of giving an
    // eighth digit.
    if (n > kLastNumber)
        throw CardPaymentNumberOverflow(
            QStringLiteral(
                "Номера платежных поручений с Таможенной Карты на эту дату исчерпаны (последний %1%2).")
                .arg(kCardPaymentPrefix, QString::number(kLastNumber)));
    return kCardPaymentPrefix + QString::number(n).rightJustified(kDigits, QLatin1Char('0'));
}

// The numeric part of a number the module made itself.
qint64 numberValue(const QString& number) {
    return leadingNumber(number.mid(kCardPaymentPrefix.size(), kDigits));
}

// A lock conflict counts too: another transaction may hold an uncommitted order with the same key.
bool isKeyTaken(const orv::fb::Error& e) {
    return e.category() == orv::fb::ErrorCategory::UniqueViolation ||
           e.category() == orv::fb::ErrorCategory::LockConflict;
}

} // namespace

QString kindName(CardPaymentKind kind) {
    return kind == CardPaymentKind::PP ? QStringLiteral("PP") : QStringLiteral("ZP");
}

CardPaymentKind cardPaymentKind(const QString& name) {
    if (name == QLatin1String("PP")) return CardPaymentKind::PP;
    if (name == QLatin1String("ZP")) return CardPaymentKind::ZP;
    // The match is exact and case-sensitive, so "pp" throws.
    throw std::invalid_argument(("Unknown kind of payment order: " + name).toStdString());
}

QString NextCardNumberAfter(const QStringList& numbersOfDay) {
    bool any = false;
    QString greatest;
    for (const QString& number : numbersOfDay) {
        if (!number.startsWith(kCardPaymentPrefix)) continue;
        const QString digits = number.mid(kCardPaymentPrefix.size(), kDigits);
        // Text comparison works because the numbers are zero-padded to the same width. From
        // prefix+"0000009", prefix+"0000010" and "X", the greatest is "0000010", which gives
        // prefix+"0000011".
        if (!any || digits > greatest) greatest = digits;
        any = true;
    }
    if (!any) return formatNumber(1);
    return formatNumber(leadingNumber(greatest) + 1);
}

QString NextCardPaymentNumber(orv::fb::Attachment& db, orv::fb::Transaction& tx, CardPaymentKind kind,
                              const QDate& date) {
    const auto& sql = DmStatements::instance();
    const QString statement = sql.text(kind == CardPaymentKind::PP ? QStringLiteral("ppNumbersOfDate")
                                                                   : QStringLiteral("zpNumbersOfDate"));
    orv::fb::ResultSet rows = db.query(tx, statement, {{QStringLiteral("DAY"), date}});
    QStringList numbers;
    for (int r = 0; r < rows.rowCount(); ++r)
        numbers << rows.value(r, 0).toString();
    return NextCardNumberAfter(numbers);
}

CardPayment InsertCardPayment(orv::fb::Attachment& db, orv::fb::Transaction& tx, CardPaymentKind kind,
                              const QString& idGtd, const QList<orv::Decimal>& amounts, const QDate& today,
                              int maxAttempts) {
    orv::Decimal total;
    for (const auto& a : amounts)
        total += a;
    CardPayment payment;
    // The sum is rounded once, before the loop, so every attempt inserts the same amount.
    payment.summa = orv::Round2(total);
    payment.date = today;

    const QString insert = DmStatements::instance().text(
        kind == CardPaymentKind::PP ? QStringLiteral("insertPP") : QStringLiteral("insertZP"));
    const QString savepoint = QStringLiteral("CARD_PAYMENT_NUMBER");
    qint64 lastTried = 0;
    for (int attempt = 1;; ++attempt) {
        QString number = NextCardPaymentNumber(db, tx, kind, today);
        // A snapshot transaction does not see an order committed after it began: go on from the
        // number that was refused.
        if (numberValue(number) <= lastTried) number = formatNumber(lastTried + 1);
        db.executeImmediate(tx, QStringLiteral("SAVEPOINT ") + savepoint);
        try {
            db.exec(tx, insert,
                    {{QStringLiteral("NUM"), number},
                     {QStringLiteral("DAY"), today},
                     {QStringLiteral("SUMMA"), payment.summa},
                     {QStringLiteral("KOD_TAM"), idGtd.left(5)},
                     {QStringLiteral("PRIM"), kCardPaymentNote}});
            db.executeImmediate(tx, QStringLiteral("RELEASE SAVEPOINT ") + savepoint);
            payment.number = number;
            return payment;
        } catch (const orv::fb::Error& e) {
            // Only the failed insert is undone; the caller's earlier work in the transaction
            // stays. A non-key error is rethrown right after this.
            db.executeImmediate(tx, QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint);
            // When maxAttempts is 1 or less, the first key clash is already rethrown.
            if (!isKeyTaken(e) || attempt >= maxAttempts) throw;
            lastTried = numberValue(number);
        }
    }
}

} // namespace orv::dm
