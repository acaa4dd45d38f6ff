#pragma once
// The check of a broker's payment against the client's virtual account: before a payment the
// broker makes for a client (WHOPAID 0) is saved, the client's balance (VIRT_SUMMA of
// V_ORGANIZ_VB, in roubles) is compared with the payment; a shortfall beyond half a kopeck is
// shown as the debt it would cause and must be confirmed. Currency payments are converted with
// the US-dollar rate of the declaration's date.

#include "platform/core/Decimal.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace orv::fb {
class Attachment;
}

namespace orv::accounting {

struct PaymentContext;

// The balance minus the debt.
orv::Decimal Shortfall(const orv::Decimal& balance, const orv::Decimal& debt);
// Whether the shortfall is below -0.005.
bool ShortfallNeedsQuestion(const orv::Decimal& shortfall);
// "На виртуальном счете организации " ... "долг составит 0,01 рублей. Списать?"
QString ShortfallQuestion(const QString& organisation, const orv::Decimal& shortfall);
// The warning shown when the declaration's date has no US-dollar rate.
QString NoDollarRateText();

// The balance and name of an organisation (a missing organisation: balance 0, no name), read
// from one committed state.
struct VirtualBalance {
    orv::Decimal balance;
    QString name;
};
VirtualBalance ReadVirtualBalance(orv::fb::Attachment& db, const QVariant& idOrganiz);
// The US-dollar rate on the declaration's date exactly (the unit count is not applied); none
// when there is no such rate.
std::optional<orv::Decimal> DollarRateOfDeclaration(orv::fb::Attachment& db, const QString& idGtd);

// The six checked amounts of a stored broker's payment (PAY_RUBLE by ID_RPAY, or PAY_VALUTE by
// ID_VPAY), summed; 0 for a client's payment, a null key or a key not stored yet. The balance
// already has them taken off, so a payment being edited counts them back.
orv::Decimal StoredBrokerAmounts(orv::fb::Attachment& db, bool rub, const QVariant& key);

// The checks against the current organisation of the data module (DM.qOrganiz). Cancelling the
// question throws PaymentRefused. `storedKey`: the key of the payment being changed (null for a
// new one), whose stored amounts the balance gets back first.
// Roubles: the debt is the sum of the amounts.
void CheckRubShortfall(PaymentContext& env, const QList<orv::Decimal>& amounts,
                       const QVariant& storedKey = {});
// Currency: the debt is round(sum of the amounts times the dollar rate of the declaration's
// date); without a rate a warning is shown and nothing is checked.
void CheckValShortfall(PaymentContext& env, const QString& idGtd, const QList<orv::Decimal>& amounts,
                       const std::function<orv::Decimal(const orv::Decimal&)>& round,
                       const QVariant& storedKey = {});

orv::Decimal SumOf(const QList<orv::Decimal>& amounts);

} // namespace orv::accounting
