/*
 * Turns the payment lines of the exchange tables into summed amounts in a PayRow keyed by field
 * name. Both AddPayAmount and AddPayAmountKts take either a rate function with a date, which
 * bound() fixes before forwarding, or a DatedRate. valueOf picks the value and whether it counts
 * as dollars, classSuffix names the field, and addTo adds to what the row already holds.
 * CustomsFeeSpread keeps the fee in force between calls, so its goods must be passed in table
 * order. The remaining helpers tidy or read a finished row.
 */
#include "import/ulmex/UlmexPayments.h"

#include "app/helpers/Amounts.h"

namespace orv::ulmex {

namespace {

const QString kDollar = QStringLiteral("840");

void addTo(PayRow& row, const QString& field, const orv::Decimal& value) {
    // Repeated adds accumulate: two class-4 lines of 100 and 50 leave the field at 150.
    row[field] = row.value(field) + value; // a null field counts as 0
}

// Only classes 1..4 get a suffix. The empty result is how callers skip other classes, and
// AddPayAmount lets class 8 through separately.
QString classSuffix(int paymentClass) {
    switch (paymentClass) {
    case 1:
        return QStringLiteral("TAMPROC");
    case 2:
        return QStringLiteral("IMPPOSHL");
    case 3:
        return QStringLiteral("AKCIZ");
    case 4:
        return QStringLiteral("NDS");
    default:
        return {};
    }
}

// The value in the field's money and whether it was converted to US dollars.
std::pair<orv::Decimal, bool> valueOf(const QString& currency, const orv::Decimal& rate,
                                      const orv::Decimal& amount, const DatedRate& rateOn) {
    // The order of the tests decides the case. With amount 100 and rate 30 the result is 3000, not
    // flagged as dollars. With rate 0 and "840" it is 100, flagged. Any other foreign code with
    // rate 0 is converted through rateOn and rounded to two decimals.
    if (!isForeignCurrency(currency)) return {amount, false};
    if (!rate.isZero()) return {amount * rate, false};
    if (currency == kDollar) return {amount, true};
    return {Round2(amount * rateOn(currency, kDollar)), true};
}

// The lambda holds references to rateOf and date, so it must not outlive them. The shown overloads
// use it only within the forwarding call.
DatedRate bound(const RateFunction& rateOf, const QDate& date) {
    return [&rateOf, &date](const QString& from, const QString& to) { return rateOf(from, to, date); };
}

} // namespace

bool isForeignCurrency(const QString& code) {
    return code != QLatin1String("810") && code != QLatin1String("643");
}

bool isSpecialMethod(const QString& method) {
    return method == QStringLiteral("УН") || method == QStringLiteral("УР");
}

void AddPayAmount(PayRow& row, int paymentClass, const QString& currency, PayLevel level, bool special,
                  const orv::Decimal& rate, const orv::Decimal& amount, const RateFunction& rateOf,
                  const QDate& date) {
    AddPayAmount(row, paymentClass, currency, level, special, rate, amount, bound(rateOf, date));
}

void AddPayAmount(PayRow& row, int paymentClass, const QString& currency, PayLevel level, bool special,
                  const orv::Decimal& rate, const orv::Decimal& amount, const DatedRate& rateOn) {
    const QString suffix = classSuffix(paymentClass);
    // Class 8 has no suffix but is still handled, as penalties, below.
    if (suffix.isEmpty() && paymentClass != 8) return;
    const auto [value, inDollars] = valueOf(currency, rate, amount, rateOn);
    // At goods level a penalty always goes to T_PENI, whatever the method.
    if (paymentClass == 8) {
        if (level == PayLevel::Goods)
            addTo(row, QStringLiteral("T_PENI"), value);
        else
            addTo(row, inDollars ? QStringLiteral("V_PENI") : QStringLiteral("R_PENI"), value);
        return;
    }
    // At declaration level the special method is ignored and only the dollar flag picks the
    // prefix.
    if (level == PayLevel::Declaration) {
        addTo(row, (inDollars ? QStringLiteral("V_") : QStringLiteral("R_")) + suffix, value);
        return;
    }
    addTo(row, (special ? QStringLiteral("U_T_") : QStringLiteral("T_")) + suffix, value);
    // The flag is set to 1 rather than added, so repeated lines leave it at 1.
    if (paymentClass == 1 && special) row[QStringLiteral("T_TAMPROC_U")] = orv::Decimal::fromInt(1);
}

void AddPayAmountKts(PayRow& row, int paymentClass, const QString& currency, bool special,
                     const orv::Decimal& amount, const RateFunction& rateOf, const QDate& date) {
    AddPayAmountKts(row, paymentClass, currency, special, amount, bound(rateOf, date));
}

void AddPayAmountKts(PayRow& row, int paymentClass, const QString& currency, bool special,
                     const orv::Decimal& amount, const DatedRate& rateOn) {
    const QString suffix = classSuffix(paymentClass);
    if (suffix.isEmpty()) return;
    // A zero rate is passed, so a foreign amount always takes the dollar branch of valueOf.
    const orv::Decimal value = valueOf(currency, orv::Decimal(), amount, rateOn).first;
    addTo(row, QStringLiteral("T_") + suffix, value);
    if (special) row[QStringLiteral("T_") + suffix + QStringLiteral("_U")] = orv::Decimal::fromInt(1);
}

CustomsFeeSpread::Fee CustomsFeeSpread::next(int position, const QList<Box47Line>& lines,
                                             const orv::Decimal& customsValue) {
    orv::Decimal fee;
    bool isAmount = false;
    Fee result;
    for (const auto& l : lines) {
        if (l.paymentClass != 1) continue;
        if (l.kind == QLatin1String("*")) {
            fee += l.amount;
            isAmount = true;
        } else {
            fee += l.percent.divided(orv::Decimal::fromInt(100), 10);
        }
        result.special = isSpecialMethod(l.method);
    }
    // The stored fee changes only when this goods' class-1 lines give more than 0. A goods without
    // them keeps the earlier fee, and once in force it never stops for later calls.
    if (fee > orv::Decimal()) {
        m_inForce = true;
        m_isAmount = isAmount;
        m_value = fee;
    }
    if (!m_inForce) return result;
    result.inForce = true;
    if (m_isAmount) {
        // With fee 100 over 3 goods the share is 33.33. Positions 1 and 2 get 33.33 and position 3
        // gets 100 − 66.66 = 33.34, so the parts add up to the fee.
        const int count = m_count > 0 ? m_count : 1;
        const orv::Decimal share = RoundToPower(-2, m_value.divided(orv::Decimal::fromInt(count), 10));
        result.value = position == count ? m_value - share * orv::Decimal::fromInt(count - 1) : share;
    } else {
        // A percent of 0.15 is stored as 0.0015, so a customs value of 200000 gives 300.
        result.value = customsValue * m_value;
    }
    return result;
}

void CarryOwnMethodAmounts(PayRow& row) {
    static const char* const kinds[] = {"TAMPROC", "IMPPOSHL", "AKCIZ", "NDS"};
    for (const char* k : kinds) {
        const QString own = QStringLiteral("U_T_") + QLatin1String(k);
        const QString plain = QStringLiteral("T_") + QLatin1String(k);
        // With U_T_NDS at 20, an absent T_NDS becomes 20 and T_NDS_U becomes 1. A T_NDS already at
        // 25 keeps 25 and gets no flag.
        if (!row.contains(own)) continue;
        if (!row.contains(plain)) row[plain] = row.value(own);
        if (row.value(plain) == row.value(own)) row[plain + QStringLiteral("_U")] = orv::Decimal::fromInt(1);
    }
}

QList<orv::Decimal> AmountsOf(const PayRow& row, const QStringList& fields) {
    QList<orv::Decimal> list;
    for (const auto& f : fields)
        list.append(row.value(f));
    return list;
}

bool HasAmount(const PayRow& row, const QStringList& fields) {
    // Rounding first means a stray 0.004 counts as no amount.
    for (const auto& f : fields)
        if (!Round2(row.value(f)).isZero()) return true;
    return false;
}

QDate WriteOffChoiceDate(const QString& text) {
    // Both formats are tried on the trimmed text. If neither parses, an invalid QDate is returned.
    QDate d = QDate::fromString(text.trimmed(), QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid()) d = QDate::fromString(text.trimmed(), Qt::ISODate);
    return d;
}

} // namespace orv::ulmex
