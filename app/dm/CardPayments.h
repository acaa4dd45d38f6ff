#pragma once
// Payment orders of the customs card: payments written off the card get an order of their own,
// numbered "ТК-" and 7 digits, per kind ("PP" roubles, "ZP" currency) and per date.
//
// Taking a number: the greatest number of the day is read and the next one inserted inside the
// caller's transaction, under a savepoint. When another workstation (or a load running beside
// a dialog) has taken the same number meanwhile, the insert meets the key (number, date) of
// that order: the savepoint is rolled back and the next number tried, so no two orders share a
// number and the caller's transaction keeps the rest of its work.

#include "platform/core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace orv::fb {
class Attachment;
class Transaction;
} // namespace orv::fb

namespace orv::dm {

// The seven digits would pass 9999999.
class CardPaymentNumberOverflow : public std::runtime_error {
public:
    explicit CardPaymentNumberOverflow(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

inline const QString kCardPaymentPrefix = QStringLiteral("ТК-");
inline const QString kCardPaymentNote = QStringLiteral("Списано с Таможенной Карты");

enum class CardPaymentKind { PP, ZP };
QString kindName(CardPaymentKind kind);
// "PP" or "ZP" (exact); throws std::invalid_argument otherwise.
CardPaymentKind cardPaymentKind(const QString& name);

// The number after the given numbers of one day: "ТК-0000001" when none begins with "ТК-";
// otherwise the greatest of characters 4 to 10 (compared as text), its leading digits read as
// a number (none: 0), plus one, padded to 7 digits. Throws CardPaymentNumberOverflow past
// "ТК-9999999".
QString NextCardNumberAfter(const QStringList& numbersOfDay);

// The next free number of the kind on the date, read in the given transaction.
QString NextCardPaymentNumber(orv::fb::Attachment& db, orv::fb::Transaction& tx, CardPaymentKind kind,
                              const QDate& date);

struct CardPayment {
    QString number;
    QDate date;
    orv::Decimal summa;
};

// Inserts the order for the amounts (their sum brought to 2 decimals by Round2) with today's
// date, KOD_TAM the first 5 characters of the declaration number and the note
// "Списано с Таможенной Карты". Runs in the caller's transaction; gives up after
// `maxAttempts` numbers taken by others (the last key error is raised then).
CardPayment InsertCardPayment(orv::fb::Attachment& db, orv::fb::Transaction& tx, CardPaymentKind kind,
                              const QString& idGtd, const QList<orv::Decimal>& amounts, const QDate& today,
                              int maxAttempts = 50);

} // namespace orv::dm
