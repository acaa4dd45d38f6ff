#pragma once
// Saving a payment row written off the customs card: the card's payment order and the payment
// drawn on it are written in one transaction, so a payment that cannot be saved leaves no
// order behind (and the next attempt makes a new one).

#include "app/dm/CardPayments.h"

#include <QList>
#include <QStringList>
#include <QVariant>
#include <functional>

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

// The fields of a customs payment row: the rouble payment (PP: PAY_RUBLE over qPayRub) or the
// currency payment (ZP: PAY_VALUTE over qPayVal).
struct CustomsPaymentFields {
    orv::dm::CardPaymentKind kind;
    QString key;         // ID_RPAY, ID_VPAY
    QString whoPaid;     // R_WHOPAID, V_WHOPAID: 1 the client, 0 the broker
    QString number;      // PP_NUMBER, ZP_NUMBER: the document drawn on
    QString date;        // PP_DATE, ZP_DATE
    QStringList amounts; // the six amounts a broker's payment is checked with

    static const CustomsPaymentFields& of(orv::dm::CardPaymentKind kind);
};

// A new payment row: the key of the current declaration of `gtd` (when it has a row) and the
// broker as the payer.
void StartCustomsPayment(orv::data::Dataset& ds, const orv::data::Dataset* gtd,
                         const CustomsPaymentFields& f);

// The document a picker returned (number, date as "dd.MM.yyyy") into the row being edited;
// nothing when the picker was cancelled (an empty number) or the row is not being edited.
void TakePickedDocument(orv::data::Dataset& ds, const CustomsPaymentFields& f, const QString& number,
                        const QString& date);

// OK on a row being edited whose key was taken: a broker's payment is checked first by
// `checkBalance` (its amounts and, for a stored row being changed, its key, so that its own
// amounts go back to the balance), then the row is posted, written off the customs card when
// `fromCard` and no document was chosen.
void SaveCustomsPayment(PaymentContext& env, orv::data::Dataset& ds, const CustomsPaymentFields& f,
                        bool fromCard,
                        const std::function<void(const QList<orv::Decimal>&, const QVariant&)>& checkBalance);

} // namespace orv::accounting
