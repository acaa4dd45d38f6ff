/*
 * Fills in and saves customs payment rows of two kinds, roubles (PP) and currency (ZP), through
 * the per-kind set of field names that CustomsPaymentFields::of hands out. StartCustomsPayment
 * prepares a new row, TakePickedDocument copies in what a picker returned, and SaveCustomsPayment
 * checks a broker's payment before it either posts the row itself or hands it to
 * PostWithCardPayment. That last path binds the kind's payments query to one guarded transaction,
 * so the card's order and the payment are committed or rolled back together, and it detaches the
 * query again on both paths.
 */
#include "accounting/payments/PaymentPosting.h"

#include "accounting/payments/PaymentContext.h"
#include "app/dm/TDM.h"
#include "platform/data/Query.h"
#include "platform/fb/Attachment.h"

#include <QDate>

#include <stdexcept>

namespace orv::accounting {

// One value per name, in the order of `fields`; with f.amounts that gives checkBalance the six
// amounts in a fixed order.
QList<orv::Decimal> AmountsOf(const orv::data::Dataset& ds, const QStringList& fields) {
    QList<orv::Decimal> amounts;
    for (const QString& f : fields)
        amounts << ds.fieldByName(f).asDecimal();
    return amounts;
}

// Both sets are function-local statics built on the first call, so the returned reference stays
// valid; any kind other than PP gets the currency set.
const CustomsPaymentFields& CustomsPaymentFields::of(orv::dm::CardPaymentKind kind) {
    static const CustomsPaymentFields rub{orv::dm::CardPaymentKind::PP,
                                          QStringLiteral("ID_RPAY"),
                                          QStringLiteral("R_WHOPAID"),
                                          QStringLiteral("PP_NUMBER"),
                                          QStringLiteral("PP_DATE"),
                                          {QStringLiteral("R_TAMPROC"), QStringLiteral("R_IMPPOSHL"),
                                           QStringLiteral("R_AKCIZ"), QStringLiteral("R_NDS"),
                                           QStringLiteral("R_SPECPOSHL"), QStringLiteral("R_DOP3")}};
    static const CustomsPaymentFields val{orv::dm::CardPaymentKind::ZP,
                                          QStringLiteral("ID_VPAY"),
                                          QStringLiteral("V_WHOPAID"),
                                          QStringLiteral("ZP_NUMBER"),
                                          QStringLiteral("ZP_DATE"),
                                          {QStringLiteral("V_TAMPROC"), QStringLiteral("V_IMPPOSHL"),
                                           QStringLiteral("V_AKCIZ"), QStringLiteral("V_NDS"),
                                           QStringLiteral("V_SPECPOSHL"), QStringLiteral("V_DOP3")}};
    return kind == orv::dm::CardPaymentKind::PP ? rub : val;
}

// Sets the declaration's key and the broker as payer on a new row.
void StartCustomsPayment(orv::data::Dataset& ds, const orv::data::Dataset* gtd,
                         const CustomsPaymentFields& f) {
    // The declaration key is copied only when `gtd` is given, open and on a row; the payer is set
    // to the broker (0) in every case.
    if (gtd && gtd->isActive() && gtd->recNo() >= 0)
        ds.fieldByName(QStringLiteral("ID_GTD"))
            .setValue(gtd->currentRecord().value(QStringLiteral("ID_GTD")));
    ds.fieldByName(f.whoPaid).setValue(0);
}

// Writes the picked document's number and date into the row being edited.
void TakePickedDocument(orv::data::Dataset& ds, const CustomsPaymentFields& f, const QString& number,
                        const QString& date) {
    // The date text has to be in the picker's "dd.MM.yyyy" form for QDate::fromString to read it.
    if (number.isEmpty() || !ds.isEditing()) return;
    ds.fieldByName(f.number).setValue(number);
    ds.fieldByName(f.date).setValue(QDate::fromString(date, QStringLiteral("dd.MM.yyyy")));
}

// Checks a broker's payment against the balance, then posts the row (off the customs card
// when asked and no document was chosen).
void SaveCustomsPayment(
    PaymentContext& env, orv::data::Dataset& ds, const CustomsPaymentFields& f, bool fromCard,
    const std::function<void(const QList<orv::Decimal>&, const QVariant&)>& checkBalance) {
    // The balance check and the card path apply only to the broker as payer; a client's payment is
    // just posted.
    const bool broker = ds.fieldByName(f.whoPaid).asInteger() == 0;
    // A stored payment being changed gives its own amounts back to the balance first.
    const QVariant stored =
        ds.state() == orv::data::DatasetState::Edit ? ds.fieldByName(f.key).value() : QVariant();
    // checkBalance returns nothing, so the only way it can stop the post below is by throwing.
    if (broker) checkBalance(AmountsOf(ds, f.amounts), stored);
    // A payment that already names a document is posted as it stands. The card path posts the data
    // module's query for the kind rather than `ds`.
    if (broker && fromCard && ds.fieldByName(f.number).asString().isEmpty())
        PostWithCardPayment(env, f.kind);
    else
        ds.post();
}

void PostWithCardPayment(PaymentContext& env, orv::dm::CardPaymentKind kind) {
    // Fails before any transaction is opened, so nothing has been touched yet.
    if (!env.dm || !env.context.db) throw std::logic_error("PostWithCardPayment: no data module");
    const bool pp = kind == orv::dm::CardPaymentKind::PP;
    orv::data::Query* payments = pp ? env.dm->qPayRub : env.dm->qPayVal;
    const QString numberField = pp ? QStringLiteral("PP_NUMBER") : QStringLiteral("ZP_NUMBER");
    const QString dateField = pp ? QStringLiteral("PP_DATE") : QStringLiteral("ZP_DATE");

    orv::fb::TransactionGuard tx(*env.context.db);
    // Binding the query to this transaction makes its post part of the same unit of work as the
    // card insert.
    payments->setTransaction(&tx.transaction());
    try {
        const orv::dm::CardPayment card =
            pp ? env.dm->InsertCardPaymentPP(tx) : env.dm->InsertCardPaymentZP(tx);
        payments->fieldByName(numberField).setValue(card.number);
        payments->fieldByName(dateField).setValue(card.date);
        payments->post();
        // The commit comes only after the post has succeeded, so the order is never committed
        // without its payment.
        tx.commit();
    } catch (...) {
        // The query is detached before the rollback. The number and date are emptied only if the
        // row is still in edit, for example after a failed post. The original error is then raised
        // again for the caller.
        payments->setTransaction(nullptr);
        tx.rollback();
        if (payments->isEditing()) {
            payments->fieldByName(numberField).clear();
            payments->fieldByName(dateField).clear();
        }
        throw;
    }
    // On success the query is detached as well, so later posts are not tied to a finished
    // transaction.
    payments->setTransaction(nullptr);
}

} // namespace orv::accounting
