#pragma once
// Saving a payment row written off the customs card: the card's payment order and the payment
// drawn on it are written in one transaction, so a payment that cannot be saved leaves no
// order behind (and the next attempt makes a new one).

#include "app/dm/CardPayments.h"

#include <QList>

namespace orv::data {
class Dataset;
}

namespace orv::accounting {

struct PaymentContext;

// The payment is the current row of DM.qPayRub (PP) or DM.qPayVal (ZP), being edited. Takes the
// order's number and date into PP_NUMBER/PP_DATE (ZP_NUMBER/ZP_DATE) and posts. On failure the
// transaction is rolled back, the number and date are emptied again and the error is raised.
void PostWithCardPayment(PaymentContext& env, orv::dm::CardPaymentKind kind);

// The values of the named fields of the dataset's current row (null counts as 0).
QList<orv::Decimal> AmountsOf(const orv::data::Dataset& ds, const QStringList& fields);

} // namespace orv::accounting
