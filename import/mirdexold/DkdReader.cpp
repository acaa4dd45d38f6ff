/*
 * Reads one ДКД of the older-layout Мирдекс tables into a load declaration: client, contract and
 * header through the shared reader under the ДКД rules, box B from three code/amount/currency
 * column sets of the declaration row, and each goods line with its customs fee and its payments.
 * `read` is `readHead` followed by `readBody`, while `readGoods` gives only the goods for the
 * update. `values` is worked out once per declaration, and its factor and two fee rates are shared
 * by every goods line. Before each field is taken it is named to a `RowReading`, so that any
 * failure is rethrown with the record and field where it happened.
 */
#include "import/mirdexold/DkdReader.h"

#include "app/helpers/Amounts.h"
#include "app/helpers/NumberParsing.h"
#include "app/helpers/StringHelpers.h"
#include "import/framework/DamagedSet.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/PaymentClass.h"
#include "platform/data/Field.h"

namespace orv::mirdexold {

namespace {
// The fields read by name, resolved by each table when it is read.
namespace field {
const OutsideFieldName G23{"G23"};
const OutsideFieldName G32{"G32"};
const OutsideFieldName G42{"G42"};
const OutsideFieldName G473{"G473"};
const OutsideFieldName G473A{"G473A"};
} // namespace field
} // namespace

using orv::load::RaiseLoadError;

namespace {

// A field with no decimal value gives a null QVariant rather than zero.
QVariant amountOf(const OutsideRow& row, const QString& name) {
    const auto d = row.decimal(name);
    return d ? orv::data::toVariant(*d) : QVariant();
}

// A payment code that must be a whole number: one that is not ends the ДКД.
int wholeCode(const CodeField& code) {
    // The error carries the code's raw text, and the exception ends the reading of the whole ДКД.
    if (!code.value) throw orv::load::LoadError(S("'%1' не является целым числом").arg(code.text));
    return *code.value;
}

// The five payment groups of a ДКД goods line, in the order they are added.
const QStringList kGroups = {S("B"), S("E"), S("C"), S("D"), S("G")};

} // namespace

// For example, " 0.5% " is trimmed, marked as a percent, stripped of "%", turned into "0,5" and
// parsed as 0.5, then divided by 100 to give 0.005. "1500" stays a fixed 1500. A blank field gives
// the default: rate zero, not a percent.
DkdFeeRate ParseDkdFeeRate(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty()) return {};
    DkdFeeRate r;
    r.percent = t.contains(QLatin1Char('%'));
    t.remove(QLatin1Char('%'));
    // Since the parse is told to use a comma, a dot is turned into one first, so that both "0.5"
    // and "0,5" read the same.
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    r.rate = orv::ParseFloat(t, QLatin1Char(','));
    if (r.percent) r.rate = r.rate.divided(orv::Decimal::fromInt(100), 10);
    return r;
}

orv::Decimal DkdGoodsFee(const DkdFeeRate& rate, const orv::Decimal& price, const orv::Decimal& factor, int k,
                         int n) {
    // A zero rate gives zero before the rounding division, whatever the values of k and n.
    if (rate.rate.isZero()) return orv::Decimal();
    if (rate.percent) return factor.isZero() ? rate.rate * price : rate.rate * price * factor;
    const orv::Decimal share = orv::RoundToPower(-2, rate.rate.divided(orv::Decimal::fromInt(n), 10));
    return k < n ? share : rate.rate - share * orv::Decimal::fromInt(n - 1);
}

DkdReader::DkdReader(MirdexOldTables tables, MirdexOldSources sources)
    : m_common(tables, std::move(sources)) {}

// The factor is G23 divided by the number of currency units that its rate is quoted for. For
// example, G23 = 7500 with 100 units gives 75. A zero or missing G23 keeps the factor at 0, and no
// rate is then looked up.
DkdReader::Values DkdReader::values(const MirdexDeclaration& decl) {
    Values v;
    v.factor = decl.head.decimalOrZero(field::G23);
    v.fee1 = ParseDkdFeeRate(decl.head.text(field::G473));
    v.fee2 = ParseDkdFeeRate(decl.head.text(field::G473A));
    if (!v.factor.isZero()) {
        // The rate is written per the currency's unit.
        const QString currency = decl.text("G221");
        const auto& rateUnits = m_common.sources().rateUnits;
        const std::optional<orv::Decimal> units = rateUnits ? rateUnits(currency, decl.date) : std::nullopt;
        // A missing rate source, a failed lookup and a zero unit count all end the ДКД, because
        // otherwise the division would have nothing to divide by.
        if (!units || units->isZero()) {
            // Named with the declaration's record when the reader has the table.
            const QString why = S("Не найден курс валюты с кодом %1").arg(currency);
            const MirdexOldTables& t = m_common.tables();
            // Without the declaration table no place can be given, so only the reason is thrown.
            if (!t.decl) throw orv::load::LoadError(why);
            throw orv::load::LoadError(
                orv::load::RowPlace(*t.decl, t.declName, decl.head.index(), S("G221")) + S(": ") + why);
        }
        v.factor = v.factor.divided(*units, 10);
    }
    return v;
}

// ---- the load ----

orv::load::Declaration DkdReader::read(MirdexDeclaration& decl) {
    // The head comes first because `readBody` is given the declaration that `readHead` built.
    orv::load::Declaration d = readHead(decl);
    readBody(decl, d);
    return d;
}

orv::load::Declaration DkdReader::readHead(MirdexDeclaration& decl) {
    orv::load::Declaration d;
    d.number = decl.number;
    d.client = m_common.client(decl, HeadRules::Dkd);
    d.contract = m_common.contract(decl, HeadRules::Dkd);
    d.header = m_common.header(decl, HeadRules::Dkd);
    // No control sums are kept for a ДКД.
    return d;
}

void DkdReader::readBody(const MirdexDeclaration& decl, orv::load::Declaration& d) {
    m_common.phase("Фаза: загрузка тела ГТД.");
    m_common.phase("Фаза: загрузка суммарных платежей по ГТД.");
    m_common.phase("Фаза: создание платежей по ГТД.");
    // Box B is read before `values`, so a currency-rate failure in `values` is raised only after
    // box B has been read.
    d.payments = boxB(decl);
    const Values v = values(decl);
    d.goods = goods(decl, v);
}

orv::load::BoxBPayments DkdReader::boxB(const MirdexDeclaration& decl) {
    m_common.phase("Фаза: загрузка графы В.");
    orv::load::BoxBPayments pays;
    // The rouble line has no currency column: both its currency and its source currency are "643".
    // The other two lines take their currency from GB24 or GB34 and pass an empty source currency.
    pays.whoPaid = 1;
    // Box B amounts in a currency are reckoned but not kept: the currency row is kept only when
    // drawn on a transfer application, which this load never names.
    orv::load::AmountRow currency;
    const struct {
        const char *code, *amount, *currency;
        bool roubles;
    } lines[] = {
        {"GB11", "GB12", nullptr, true}, {"GB21", "GB22", "GB24", false}, {"GB31", "GB32", "GB34", false}};
    // A line that cannot be taken names its field of the declaration's record.
    const MirdexOldTables& t = m_common.tables();
    // Each line gets a new `RowReading`, so a failure names only the field of that line. `on`
    // names a field only when the declaration table is present.
    for (const auto& line : lines) {
        orv::load::RowReading at;
        const auto on = [&](const char* f) {
            if (t.decl) at.at(*t.decl, t.declName, decl.head.index(), S(f));
        };
        try {
            on(line.code);
            const CodeField code = ReadCode(decl.head, QString::fromLatin1(line.code));
            // A blank code means the line is not used and is skipped. A code that is not blank
            // must be a whole number.
            if (code.empty) continue;
            const int c = wholeCode(code);
            const int kind = orv::load::GetPaymentClassDbf(c, decl.number, 0, decl.date);
            on(line.amount);
            const QVariant amount = amountOf(decl.head, QString::fromLatin1(line.amount));
            // What fails after the amount is its currency's rate.
            if (line.currency) on(line.currency);
            const QString lineCurrency = line.roubles ? S("643") : decl.text(line.currency);
            AddDKDBoxBPayment(decl, pays.rouble, currency, kind, c, lineCurrency, amount,
                              line.roubles ? S("643") : QString());
        } catch (const std::exception&) {
            at.rethrow();
        }
    }
    return pays;
}

void DkdReader::AddDKDBoxBPayment(const MirdexDeclaration& decl, orv::load::AmountRow& rub,
                                  orv::load::AmountRow& val, int paymentClass, int code,
                                  const QString& currency, const QVariant& amount,
                                  const QString& sourceCurrency) {
    const auto pair = [&](const char* valField, const char* rubField) {
        m_common.addPay(currency, sourceCurrency, amount, &val, valField, &rub, rubField, decl.date);
    };
    // `BoxBTargetOf` decides which columns receive the amount. A known payment with no box B
    // column is dropped silently, while an unknown one is passed to the reader's `record` with
    // code 112 and goods 0.
    const orv::load::BoxBTarget to = orv::load::BoxBTargetOf(paymentClass, code, true);
    switch (to.kind) {
    case orv::load::BoxBTarget::Pair:
        pair(to.currency, to.rouble);
        break;
    case orv::load::BoxBTarget::RoubleOnly:
        // Fees for clearance and escort have only a rouble column.
        m_common.addPay(currency, sourceCurrency, amount, nullptr, nullptr, &rub, to.rouble, decl.date);
        break;
    case orv::load::BoxBTarget::Nowhere:
        break;
    case orv::load::BoxBTarget::Unknown:
        m_common.record(112, 0);
    }
}

// ---- the goods ----

QList<orv::load::DeclarationGoods> DkdReader::goods(const MirdexDeclaration& decl, const Values& values) {
    QList<orv::load::DeclarationGoods> list;
    const QList<OutsideRow> rows = m_common.goodsLines(decl);
    // `k` counts lines from 1 in the order `goodsLines` gives them, so the last line here is the
    // one that takes the remainder of a fixed fee.
    const int n = int(rows.size());
    // A goods line that cannot be taken names its record and the field at fault.
    const MirdexOldTables& t = m_common.tables();
    for (int k = 1; k <= n; ++k) {
        const OutsideRow& row = rows.at(k - 1);
        orv::load::RowReading at;
        try {
            // NBLANK is named before `beginGoodsLine`, so a failure there is reported against that
            // field, and G32 is named before the goods row is read.
            at.at(*t.goods, t.goodsName, row.index(), S("NBLANK"));
            m_common.beginGoodsLine(row);
            m_common.phase("Фаза: загрузка заголовка товара.");
            at.at(*t.goods, t.goodsName, row.index(), S("G32"));
            orv::load::DeclarationGoods item = m_common.goodsRow(decl, row);
            item.source = orv::load::RowPlace(*t.goods, t.goodsName, row.index(), S("G32"));
            goodsPayments(decl, values, row, k, n, item.payments, at);
            m_common.phase("Фаза: загрузка товаров.");
            list << item;
        } catch (const std::exception&) {
            at.rethrow();
        }
    }
    return list;
}

// The price G42 and the goods number G32 are 0 when missing, so a line with no price gets a zero
// percentage fee but still its share of a fixed fee.
void DkdReader::goodsPayments(const MirdexDeclaration& decl, const Values& values, const OutsideRow& row,
                              int k, int n, orv::load::AmountRow& pay, orv::load::RowReading& at) {
    const MirdexOldTables& t = m_common.tables();
    const auto on = [&](const QString& f) { at.at(*t.goods, t.goodsName, row.index(), f); };
    m_common.phase("Фаза: загрузка графы 47.");
    on(S("G42"));
    const int g32 = int(row.integer(field::G32).value_or(0));
    const orv::Decimal price = row.decimalOrZero(field::G42);
    const QString fee = S("T_TAMPROC");
    // Both rates go into T_TAMPROC. The second is added to the first and the sum is rounded again.
    // For example, 0.5% of 1000 with no factor is 5.00, plus the third-line share 33.34 of a fixed
    // 100, giving 38.34.
    if (!values.fee1.rate.isZero()) pay[fee] = Round2(DkdGoodsFee(values.fee1, price, values.factor, k, n));
    if (!values.fee2.rate.isZero())
        pay[fee] = Round2(pay.value(fee) + DkdGoodsFee(values.fee2, price, values.factor, k, n));
    // Groups whose code is blank are skipped. G474 is named before the amount is added, so an
    // error in the amount points at that column.
    for (const QString& letter : kGroups) {
        on(S("G471") + letter);
        const CodeField code = ReadCode(row, S("G471") + letter);
        if (code.empty) continue;
        const int c = wholeCode(code);
        const int kind = orv::load::GetPaymentClassDbf(c, decl.number, 0, decl.date);
        on(S("G474") + letter);
        AddDKDGoodsPayment(decl, pay, g32, kind, c, row, letter);
    }
}

void DkdReader::AddDKDGoodsPayment(const MirdexDeclaration& decl, orv::load::AmountRow& pay, int goods,
                                   int paymentClass, int code, const OutsideRow& row, const QString& letter) {
    const char* target = nullptr;
    const char* flag = nullptr;
    // Class 1 adds nothing because the fee comes from the rates. Code 23 of class 2 goes to
    // T_DOP3, which has no flag. Any class other than 1 to 4 is passed to the reader's `record`
    // with code 120 and the goods number.
    switch (paymentClass) {
    case 1:
        return; // the fees come from the declaration's rates
    case 2:
        if (code == 23)
            target = "T_DOP3";
        else
            target = "T_IMPPOSHL", flag = "T_IMPPOSHL_U";
        break;
    case 3:
        target = "T_AKCIZ", flag = "T_AKCIZ_U";
        break;
    case 4:
        target = "T_NDS", flag = "T_NDS_U";
        break;
    default:
        m_common.record(120, goods);
        return;
    }
    m_common.addPay(S("643"), S("643"), amountOf(row, S("G474") + letter), nullptr, nullptr, &pay, target,
                    decl.date);
    // The flag column is looked at only for an amount that is positive after it was added. "УН"
    // and "УР" both set the flag to 1, and "УР" also records code 122.
    if (!flag || !Positive(pay, target)) return;
    const QString method = row.text(S("G475") + letter).trimmed();
    if (method == S("УН") || method == S("УР")) pay[QString::fromLatin1(flag)] = orv::Decimal::fromInt(1);
    if (method == S("УР")) m_common.record(122, goods);
}

// ---- the update ----

orv::load::Declaration DkdReader::readGoods(const MirdexDeclaration& decl) {
    m_common.clearPhase();
    orv::load::Declaration d;
    d.number = decl.number;
    d.header.idGtd = decl.number;
    d.header.date = decl.date;
    const Values v = values(decl);
    d.goods = goods(decl, v);
    return d;
}

} // namespace orv::mirdexold
