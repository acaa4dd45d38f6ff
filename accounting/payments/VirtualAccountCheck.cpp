/*
 * Decides whether a broker's payment for a client needs the clerk's consent because the client's
 * virtual-account balance would not cover it. The two Check functions turn the payment's amounts
 * into a rouble debt and find what an edited payment already took off the balance.
 * askAboutShortfall then reads the balance of the current organisation, adds that amount back and
 * asks only below half a kopeck negative. A refused question throws PaymentRefused.
 */
#include "accounting/payments/VirtualAccountCheck.h"

#include "accounting/payments/PaymentContext.h"
#include "app/dm/TDM.h"
#include "platform/data/Dataset.h"
#include "platform/fb/Attachment.h"

namespace orv::accounting {

namespace {

const orv::Decimal kHalfKopeck(-5, 3); // -0.005

QVariant currentOrganisation(const PaymentContext& env) {
    const orv::data::Dataset* org = env.context.lists.qOrganiz;
    // A closed, absent or unpositioned organisation list yields a null id, which
    // ReadVirtualBalance answers with the empty balance and no name.
    if (!org || !org->isActive() || org->recNo() < 0) return {};
    return org->currentRecord().value(QStringLiteral("ID_ORGANIZ"));
}

void askAboutShortfall(PaymentContext& env, const orv::Decimal& debt, const orv::Decimal& givenBack) {
    const VirtualBalance vb = ReadVirtualBalance(*env.context.db, currentOrganisation(env));
    // Worked case: balance 100.00, 20.00 given back and a debt of 120.004 give -0.004, so there is
    // no question; a debt of 120.01 gives -0.01, which is asked as a debt of 0,01.
    const orv::Decimal shortfall = Shortfall(vb.balance + givenBack, debt);
    if (!ShortfallNeedsQuestion(shortfall)) return;
    // Without an ask interface, a needed question counts as refused.
    if (!env.ask || !env.ask->warningOkCancel(ShortfallQuestion(vb.name, shortfall))) throw PaymentRefused();
}

} // namespace

orv::Decimal SumOf(const QList<orv::Decimal>& amounts) {
    orv::Decimal total(0, 2);
    for (const auto& a : amounts)
        total += a;
    return total;
}

orv::Decimal Shortfall(const orv::Decimal& balance, const orv::Decimal& debt) {
    // Rescaled half-up to four decimals before the comparison, so differences below 0.00005
    // vanish.
    return (balance - debt).rescaled(4, orv::Decimal::Rounding::HalfUp);
}

bool ShortfallNeedsQuestion(const orv::Decimal& shortfall) {
    return shortfall < kHalfKopeck;
}

QString ShortfallQuestion(const QString& organisation, const orv::Decimal& shortfall) {
    // The shown debt is the absolute shortfall rounded half-up to kopecks with a comma separator:
    // -12.345 becomes 12,35.
    const QString debt =
        shortfall.abs().rescaled(2, orv::Decimal::Rounding::HalfUp).toString(QLatin1Char(','));
    return QStringLiteral("На виртуальном счете организации ") + QLatin1Char('\n') + QLatin1Char('"') +
           organisation + QLatin1Char('"') + QStringLiteral(" недостаточно денег.") + QLatin1Char('\n') +
           QStringLiteral("Если все-таки деньги будут списаны") + QLatin1Char('\n') +
           QStringLiteral("долг составит ") + debt + QStringLiteral(" рублей. Списать?");
}

QString NoDollarRateText() {
    return QStringLiteral("Не найден курс доллара для расчета возможного долга!");
}

VirtualBalance ReadVirtualBalance(orv::fb::Attachment& db, const QVariant& idOrganiz) {
    VirtualBalance vb;
    if (idOrganiz.isNull()) return vb;
    // The balance sums rows that a recompute replaces: read from one committed state.
    orv::fb::TransactionGuard tx(db, orv::fb::TransactionOptions::readOnlySnapshot());
    const orv::fb::ResultSet rows = db.query(
        tx,
        QStringLiteral("SELECT VIRT_SUMMA, NAME_ORGANIZ FROM V_ORGANIZ_VB WHERE ID_ORGANIZ = :ID_ORGANIZ"),
        {{QStringLiteral("ID_ORGANIZ"), orv::fb::Value::fromVariant(idOrganiz)}});
    tx.commit();
    // No row for the organisation leaves the empty balance; a row with a null VIRT_SUMMA keeps the
    // default balance but still gives the name.
    if (rows.rowCount() == 0) return vb;
    if (!rows.value(0, 0).isNull()) vb.balance = rows.value(0, 0).toDecimal();
    vb.name = rows.value(0, 1).toString();
    return vb;
}

std::optional<orv::Decimal> DollarRateOfDeclaration(orv::fb::Attachment& db, const QString& idGtd) {
    const orv::fb::Value rate =
        db.scalar(QStringLiteral("SELECT KURS FROM KURS WHERE (ID_VAL = '840') AND "
                                 "(DATE_KURS = (SELECT GTD_DATE FROM GTD WHERE ID_GTD = :ID_GTD))"),
                  {{QStringLiteral("ID_GTD"), idGtd}});
    // Matching DATE_KURS to GTD_DATE by equality, a declaration whose date has no rate row, or an
    // unknown declaration, yields a null scalar and so nullopt.
    if (rate.isNull()) return std::nullopt;
    return rate.toDecimal();
}

orv::Decimal StoredBrokerAmounts(orv::fb::Attachment& db, bool rub, const QVariant& key) {
    // Keys that are null or not positive belong to a payment not yet stored and add nothing.
    if (key.isNull() || key.toLongLong() <= 0) return orv::Decimal(0, 2);
    const QString sql =
        rub ? QStringLiteral(
                  "SELECT COALESCE(R_TAMPROC, 0) + COALESCE(R_IMPPOSHL, 0) + COALESCE(R_AKCIZ, 0) + "
                  "COALESCE(R_NDS, 0) + COALESCE(R_SPECPOSHL, 0) + COALESCE(R_DOP3, 0) "
                  "FROM PAY_RUBLE WHERE ID_RPAY = :ID AND COALESCE(R_WHOPAID, 0) = 0")
            : QStringLiteral(
                  "SELECT COALESCE(V_TAMPROC, 0) + COALESCE(V_IMPPOSHL, 0) + COALESCE(V_AKCIZ, 0) + "
                  "COALESCE(V_NDS, 0) + COALESCE(V_SPECPOSHL, 0) + COALESCE(V_DOP3, 0) "
                  "FROM PAY_VALUTE WHERE ID_VPAY = :ID AND COALESCE(V_WHOPAID, 0) = 0");
    const orv::fb::Value sum = db.scalar(sql, {{QStringLiteral("ID"), orv::fb::Value::fromVariant(key)}});
    // A missing row, or a client's payment filtered out by WHOPAID, gives a null scalar and thus
    // 0.00; null columns inside a row count as 0 through COALESCE.
    return sum.isNull() ? orv::Decimal(0, 2) : sum.toDecimal();
}

void CheckRubShortfall(PaymentContext& env, const QList<orv::Decimal>& amounts, const QVariant& storedKey) {
    askAboutShortfall(env, SumOf(amounts), StoredBrokerAmounts(*env.context.db, true, storedKey));
}

void CheckValShortfall(PaymentContext& env, const QString& idGtd, const QList<orv::Decimal>& amounts,
                       const std::function<orv::Decimal(const orv::Decimal&)>& round,
                       const QVariant& storedKey) {
    const std::optional<orv::Decimal> rate = DollarRateOfDeclaration(*env.context.db, idGtd);
    if (!rate) {
        // Without a rate, the payment goes through after the warning, and goes through silently
        // when there is no ask interface.
        if (env.ask) env.ask->warning(NoDollarRateText());
        return;
    }
    const orv::Decimal stored = StoredBrokerAmounts(*env.context.db, false, storedKey);
    // The debt and a non-zero stored sum are each converted and rounded separately by the caller's
    // round; a zero stored sum is passed on as is.
    askAboutShortfall(env, round(SumOf(amounts) * *rate), stored.isZero() ? stored : round(stored * *rate));
}

} // namespace orv::accounting
