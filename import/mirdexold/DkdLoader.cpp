#include "import/mirdexold/DkdLoader.h"

#include "app/dm/TDM.h"
#include "app/helpers/Amounts.h"
#include "app/helpers/NumberParsing.h"
#include "accounting/rates/CrossRate.h"
#include "app/helpers/StringHelpers.h"
#include "import/framework/DeclarationPipeline.h"
#include "import/framework/DmLinks.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadRoutines.h"
#include "app/dm/LoadSession.h"
#include "import/framework/OldLayoutTables.h"
#include "import/framework/PaymentClass.h"
#include "import/mirdexold/MirdexDeclaration.h"
#include "import/framework/GroupedDeclarationBatch.h"
#include "platform/data/Query.h"

namespace orv::mirdexold {

using orv::load::LoadSession;
using orv::load::RaiseLoadError;
using orv::load::SetPhase;

namespace {

QVariant amountOf(const OutsideRow& row, const QString& name) {
    const auto d = row.decimal(name);
    return d ? orv::data::toVariant(*d) : QVariant();
}

// A payment code that must be a whole number: one that is not ends the ДКД.
int wholeCode(const CodeField& code) {
    if (!code.value) throw orv::load::LoadError(S("'%1' не является целым числом").arg(code.text));
    return *code.value;
}

// The five payment groups of a ДКД goods line, in the order they are added.
const QStringList kGroups = {S("B"), S("E"), S("C"), S("D"), S("G")};

} // namespace

DkdFeeRate ParseDkdFeeRate(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty()) return {};
    DkdFeeRate r;
    r.percent = t.contains(QLatin1Char('%'));
    t.remove(QLatin1Char('%'));
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    r.rate = orv::ParseFloat(t, QLatin1Char(','));
    if (r.percent) r.rate = r.rate.divided(orv::Decimal::fromInt(100), 10);
    return r;
}

orv::Decimal DkdGoodsFee(const DkdFeeRate& rate, const orv::Decimal& price, const orv::Decimal& factor, int k, int n) {
    if (rate.rate.isZero()) return orv::Decimal();
    if (rate.percent) return factor.isZero() ? rate.rate * price : rate.rate * price * factor;
    const orv::Decimal share = orv::RoundToPower(-2, rate.rate.divided(orv::Decimal::fromInt(n), 10));
    return k < n ? share : rate.rate - share * orv::Decimal::fromInt(n - 1);
}

struct DkdLoader::Values {
    orv::Decimal factor;   // converts an invoice price into roubles; 0 when the ДКД gives no rate
    DkdFeeRate fee1, fee2;
};

DkdLoader::DkdLoader(MirdexOldContext env) : m_env(std::move(env)) {}

DkdLoader::Values DkdLoader::readValues(LoadSession& session, const MirdexDeclaration& decl) {
    Values v;
    v.factor = decl.head.decimalOrZero(S("G23"));
    v.fee1 = ParseDkdFeeRate(decl.head.text(S("G473")));
    v.fee2 = ParseDkdFeeRate(decl.head.text(S("G473A")));
    if (!v.factor.isZero()) {
        // The rate is written per the currency's unit.
        const QString currency = decl.text("G221");
        const orv::fb::ResultSet r =
            session.query(S("SELECT KURS, EDINIC FROM GET_VAL_KURS(:NEEDED_VAL, :NEEDED_DATE)"),
                          {{S("NEEDED_VAL"), currency}, {S("NEEDED_DATE"), decl.date}});
        if (r.isEmpty() || r.value(0, 1).isNull() || r.value(0, 1).toDecimal().isZero())
            throw orv::load::LoadError(S("Не найден курс валюты с кодом %1").arg(currency));
        v.factor = v.factor.divided(r.value(0, 1).toDecimal(), 10);
    }
    return v;
}

// ---- the load ----

int DkdLoader::LoadDeclarationHeadDKD(const QStringList& numbers) {
    return RunMirdexBatch(m_env, numbers, true, orv::load::DKDLoadedCode, m_groupLimits,
                          [this](LoadSession& session, orv::load::GroupedDeclarationBatch& batch, MirdexDeclaration& decl) {
                              batch.touch(LoadHead(session, m_env, decl, HeadRules::Dkd));
                              SetPhase(S("Фаза: загрузка тела ГТД."));
                              LoadDeclarationBodyDKD(session, decl);
                          });
}

void DkdLoader::LoadDeclarationBodyDKD(LoadSession& session, const MirdexDeclaration& decl) {
    // No control sums are written for a ДКД.
    SetPhase(S("Фаза: загрузка суммарных платежей по ГТД."));
    SetPhase(S("Фаза: создание платежей по ГТД."));
    orv::load::BoxBPayments pays;
    pays.whoPaid = 1;
    // Box B amounts in a currency are reckoned but not kept: the currency row is kept only when
    // drawn on a transfer application, which this load never names.
    orv::load::AmountRow currency;

    SetPhase(S("Фаза: загрузка графы В."));
    const struct {
        const char *code, *amount, *currency;
        bool roubles;
    } lines[] = {{"GB11", "GB12", nullptr, true}, {"GB21", "GB22", "GB24", false}, {"GB31", "GB32", "GB34", false}};
    for (const auto& line : lines) {
        const CodeField code = ReadCode(decl.head, QString::fromLatin1(line.code));
        if (code.empty) continue;
        const int c = wholeCode(code);
        const int kind = orv::load::GetPaymentClassDbf(c, decl.number, 0, decl.date);
        const QString lineCurrency = line.roubles ? S("643") : decl.text(line.currency);
        AddDKDBoxBPayment(session, decl, pays.rouble, currency, kind, c, lineCurrency,
                          amountOf(decl.head, QString::fromLatin1(line.amount)), line.roubles ? S("643") : QString());
    }
    const Values values = readValues(session, decl);
    orv::load::DeclarationStore writer(session);
    writer.writePayments(decl.number, pays);

    SetPhase(S("Фаза: загрузка товаров."));
    const QList<OutsideRow> goods = GoodsOf(m_env.tables->tDobList.table(), decl.nd);
    if (goods.isEmpty()) RaiseLoadError(40, decl.number, 0);
    const int n = int(goods.size());
    for (int k = 1; k <= n; ++k) {
        const OutsideRow& row = goods.at(k - 1);
        SetPhase(S("Фаза: загрузка бланков."));
        WriteOffBlank(session, decl, row);
        SetPhase(S("Фаза: загрузка заголовка товара."));
        orv::load::DeclarationGoods item = GoodsRowOf(decl, row);
        goodsPayments(session, decl, values, row, k, n, item.payments);
        SetPhase(S("Фаза: загрузка товаров."));
        writer.writeGoods(decl.number, item);
    }
}

void DkdLoader::AddDKDBoxBPayment(LoadSession& session, const MirdexDeclaration& decl, orv::load::AmountRow& rub,
                                  orv::load::AmountRow& val, int paymentClass, int code, const QString& currency,
                                  const QVariant& amount, const QString& sourceCurrency) {
    const auto pair = [&](const char* valField, const char* rubField) {
        AddPay(session, currency, sourceCurrency, amount, &val, valField, &rub, rubField, decl.date);
    };
    switch (paymentClass) {
    case 1:
        // Fees for clearance and escort have only a rouble column.
        if (code == 10 || code == 12)
            AddPay(session, currency, sourceCurrency, amount, nullptr, nullptr, &rub, "R_TAMPROC", decl.date);
        else
            pair("V_TAMPROC", "R_TAMPROC");
        break;
    case 2:
        if (code == 23) pair("V_DOP3", "R_DOP3");
        else pair("V_IMPPOSHL", "R_IMPPOSHL");
        break;
    case 3: pair("V_AKCIZ", "R_AKCIZ"); break;
    case 4: pair("V_NDS", "R_NDS"); break;
    case 9:
        if (code == 98) pair("V_IMPPOSHL", "R_IMPPOSHL");
        else if (code == 95) pair("V_PENI", "R_PENI");
        break;
    default: RaiseLoadError(112, decl.number, 0);
    }
}

void DkdLoader::goodsPayments(LoadSession& session, const MirdexDeclaration& decl, const Values& values,
                              const OutsideRow& row, int k, int n, orv::load::AmountRow& pay) {
    SetPhase(S("Фаза: загрузка графы 47."));
    const int g32 = int(row.integer(S("G32")).value_or(0));
    const orv::Decimal price = row.decimalOrZero(S("G42"));
    const QString fee = S("T_TAMPROC");
    if (!values.fee1.rate.isZero()) pay[fee] = Round2(DkdGoodsFee(values.fee1, price, values.factor, k, n));
    if (!values.fee2.rate.isZero())
        pay[fee] = Round2(pay.value(fee) + DkdGoodsFee(values.fee2, price, values.factor, k, n));
    for (const QString& letter : kGroups) {
        const CodeField code = ReadCode(row, S("G471") + letter);
        if (code.empty) continue;
        const int c = wholeCode(code);
        const int kind = orv::load::GetPaymentClassDbf(c, decl.number, 0, decl.date);
        AddDKDGoodsPayment(session, decl, pay, g32, kind, c, row, letter);
    }
}

void DkdLoader::AddDKDGoodsPayment(LoadSession& session, const MirdexDeclaration& decl, orv::load::AmountRow& pay,
                                   int goods, int paymentClass, int code, const OutsideRow& row, const QString& letter) {
    const char* target = nullptr;
    const char* flag = nullptr;
    switch (paymentClass) {
    case 1: return;   // the fees come from the declaration's rates
    case 2:
        if (code == 23) target = "T_DOP3";
        else target = "T_IMPPOSHL", flag = "T_IMPPOSHL_U";
        break;
    case 3: target = "T_AKCIZ", flag = "T_AKCIZ_U"; break;
    case 4: target = "T_NDS", flag = "T_NDS_U"; break;
    default: RaiseLoadError(120, decl.number, goods); return;
    }
    AddPay(session, S("643"), S("643"), amountOf(row, S("G474") + letter), nullptr, nullptr, &pay, target, decl.date);
    if (!flag || !Positive(pay, target)) return;
    const QString method = row.text(S("G475") + letter).trimmed();
    if (method == S("УН") || method == S("УР")) pay[QString::fromLatin1(flag)] = orv::Decimal::fromInt(1);
    if (method == S("УР")) RaiseLoadError(122, decl.number, goods);
}

// ---- the update ----

int DkdLoader::LoadDeclarationsBatch(const QStringList& numbers) {
    const int updated = RunMirdexBatch(
        m_env, numbers, false, orv::load::DKDLoadedCode, m_groupLimits,
        [this](LoadSession& session, orv::load::GroupedDeclarationBatch&, MirdexDeclaration& decl) {
            decl.date = orv::load::Box7Date(decl.number, m_env.currentDate());
            UpdateDeclarationBodyDKD(session, decl);
        });
    // The goods list of the main window shows the rows as they are stored now.
    try {
        if (m_env.dm->qGTDTov && m_env.dm->qGTDTov->isActive()) orv::dm::TDM::ReopenQuery(*m_env.dm->qGTDTov);
    } catch (...) {
        // The list is read again at the user's next move; the update's outcome stands.
    }
    return updated;
}

void DkdLoader::UpdateDeclarationBodyDKD(LoadSession& session, const MirdexDeclaration& decl) {
    orv::load::ClearPhase();
    const Values values = readValues(session, decl);
    SetPhase(S("Фаза: загрузка товаров."));
    const QList<OutsideRow> goods = GoodsOf(m_env.tables->tDobList.table(), decl.nd);
    if (goods.isEmpty()) RaiseLoadError(40, decl.number, 0);
    auto& dm = *m_env.dm;
    orv::data::Dataset& tov = *dm.qGTDTov;
    orv::load::DeclarationStore writer(session);
    const int n = int(goods.size());
    for (int k = 1; k <= n; ++k) {
        const OutsideRow& row = goods.at(k - 1);
        SetPhase(S("Фаза: загрузка заголовка товара."));
        // The main window follows the ДКД down to the goods row that is written anew.
        const int g32 = int(row.integer(S("G32")).value_or(0));
        if (!orv::load::LocateGTD(session, dm, decl.number) || !tov.isActive() ||
            !tov.locate(S("ID_TOV;ID_GTD"), QVariantList{g32, decl.number}))
            throw orv::load::LoadError(S("Не найден товар для корректировки"));
        session.exec(S("DELETE FROM GTD_TOV WHERE ID_GTD = :ID_GTD AND ID_TOV = :ID_TOV"),
                     {{S("ID_GTD"), decl.number}, {S("ID_TOV"), g32}});
        orv::load::DeclarationGoods item = GoodsRowOf(decl, row);
        goodsPayments(session, decl, values, row, k, n, item.payments);
        SetPhase(S("Фаза: загрузка товаров."));
        writer.writeGoods(decl.number, item);
    }
}

} // namespace orv::mirdexold
