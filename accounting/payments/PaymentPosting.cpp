#include "accounting/payments/PaymentPosting.h"

#include "accounting/payments/PaymentContext.h"
#include "app/dm/TDM.h"
#include "platform/data/Query.h"
#include "platform/fb/Attachment.h"

#include <stdexcept>

namespace orv::accounting {

QList<orv::Decimal> AmountsOf(const orv::data::Dataset& ds, const QStringList& fields) {
    QList<orv::Decimal> amounts;
    for (const QString& f : fields)
        amounts << ds.fieldByName(f).asDecimal();
    return amounts;
}

void PostWithCardPayment(PaymentContext& env, orv::dm::CardPaymentKind kind) {
    if (!env.dm || !env.context.db) throw std::logic_error("PostWithCardPayment: no data module");
    const bool pp = kind == orv::dm::CardPaymentKind::PP;
    orv::data::Query* payments = pp ? env.dm->qPayRub : env.dm->qPayVal;
    const QString numberField = pp ? QStringLiteral("PP_NUMBER") : QStringLiteral("ZP_NUMBER");
    const QString dateField = pp ? QStringLiteral("PP_DATE") : QStringLiteral("ZP_DATE");

    orv::fb::TransactionGuard tx(*env.context.db);
    payments->setTransaction(&tx.transaction());
    try {
        const orv::dm::CardPayment card =
            pp ? env.dm->InsertCardPaymentPP(tx) : env.dm->InsertCardPaymentZP(tx);
        payments->fieldByName(numberField).setValue(card.number);
        payments->fieldByName(dateField).setValue(card.date);
        payments->post();
        tx.commit();
    } catch (...) {
        payments->setTransaction(nullptr);
        tx.rollback();
        if (payments->isEditing()) {
            payments->fieldByName(numberField).clear();
            payments->fieldByName(dateField).clear();
        }
        throw;
    }
    payments->setTransaction(nullptr);
}

} // namespace orv::accounting
