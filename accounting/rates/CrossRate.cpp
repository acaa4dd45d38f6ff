/*
 * Converts amounts between currencies using rates read through the load session's GET_VAL_KURS
 * procedure. rateOf turns one currency's rate into a per-unit factor, crossRate divides two such
 * factors, and the public GetCrossRate variants only choose the error texts. SetPay accumulates a
 * payment amount into a rouble or a US-dollar sum. It reads rates through a CrossRateFunction, so
 * the Field and optional overloads share one rule.
 */
#include "accounting/rates/CrossRate.h"

#include "app/dm/LoadError.h"
#include "app/dm/LoadSession.h"
#include "app/helpers/Amounts.h"
#include "platform/data/Field.h"

namespace orv::load {

namespace {

// Both divisions keep ten decimals: 1/3 becomes 0.3333333333.
constexpr int FactorScale = 10;

struct RateMessages {
    QString notFound;  // %1 the code, when the text has a place for it
    QString incorrect; // %1, %2 the codes, likewise
};

// The newer layout's messages are plain texts without places for the codes.
QString withCodes(const QString& text, const QString& a, const QString& b = QString()) {
    // A text without %1 is returned unchanged; with %1 but no %2, only the first code is filled
    // in.
    if (!text.contains(QLatin1String("%1"))) return text;
    return text.contains(QLatin1String("%2")) ? text.arg(a, b) : text.arg(a);
}

orv::Decimal rateOf(LoadSession& session, const QString& code, const QDate& date, const RateMessages& msg) {
    const orv::fb::ResultSet r =
        session.query(QStringLiteral("SELECT KURS, EDINIC FROM GET_VAL_KURS(:NEEDED_VAL, :NEEDED_DATE)"),
                      {{QStringLiteral("NEEDED_VAL"), code}, {QStringLiteral("NEEDED_DATE"), date}});
    // An empty result or a null KURS means there is no rate, and notFound is thrown with the code.
    if (r.isEmpty() || r.value(0, 0).isNull()) throw LoadError(withCodes(msg.notFound, code));
    const orv::Decimal kurs = r.value(0, 0).toDecimal();
    const orv::Decimal units = r.value(0, 1).isNull() ? orv::Decimal() : r.value(0, 1).toDecimal();
    // A null or zero unit count gives a zero factor here, which crossRate then reports as an
    // incorrect rate rather than dividing by zero.
    if (units.isZero()) return orv::Decimal();
    // KURS is for EDINIC units: a rate of 30 for 100 units gives a factor of 0.3.
    return kurs.divided(units, FactorScale);
}

orv::Decimal crossRate(LoadSession& session, QString from, QString to, const QDate& date,
                       const RateMessages& msg) {
    if (from.isEmpty()) from = QStringLiteral("643");
    if (to.isEmpty()) to = QStringLiteral("643");
    // Codes are compared after empty ones become 643, so an empty code against "810" gives 1 with
    // no query.
    if (from == to || (isRoubleCode(from) && isRoubleCode(to))) return orv::Decimal(1, 0);
    const orv::Decimal a = rateOf(session, from, date, msg);
    const orv::Decimal b = rateOf(session, to, date, msg);
    if (a.isZero() || b.isZero()) throw LoadError(withCodes(msg.incorrect, from, to));
    // The factor from → to is rate(from) / rate(to): factors 90 and 0.3 give 300.
    return a.divided(b, FactorScale);
}

orv::Decimal amountOf(const QVariant& v) {
    // A null amount counts as zero, which SetPay treats as nothing to add.
    if (v.isNull()) return orv::Decimal();
    return orv::data::decimalOf(v);
}

} // namespace

bool isRoubleCode(const QString& code) {
    return code.isEmpty() || code == QLatin1String("643") || code == QLatin1String("810");
}

orv::Decimal GetCrossRate(LoadSession& session, const QString& from, const QString& to, const QDate& date) {
    static const RateMessages msg{QStringLiteral("Не найден курс валюты с кодом %1"),
                                  QStringLiteral("Неверный курс валюты с кодом %1 или %2")};
    return crossRate(session, from, to, date, msg);
}

orv::Decimal GetCrossRateN(LoadSession& session, const QString& from, const QString& to, const QDate& date) {
    // The texts the resource names IDS_VAL_NOT_FOUND and IDS_VAL_INCORRECT stand for, with the
    // codes, so that a clerk knows which rate to enter.
    static const RateMessages msg{QStringLiteral("Не найден курс валюты с кодом %1"),
                                  QStringLiteral("Неверный курс валюты с кодом %1 или %2")};
    return crossRate(session, from, to, date, msg);
}

orv::Decimal CustomsValueRub(LoadSession& session, const QString& typeCode, const QDate& date,
                             const orv::Decimal& value) {
    // Types 31 and 32 are multiplied by the 840 → 643 cross rate without rounding; other types
    // return the value unchanged.
    if (typeCode == QLatin1String("31") || typeCode == QLatin1String("32"))
        return value * GetCrossRate(session, QStringLiteral("840"), QStringLiteral("643"), date);
    return value;
}

CrossRateFunction crossRateOf(LoadSession& session) {
    // The lambda holds the session by reference, so the function must not be called after the
    // session is gone.
    return [&session](const QString& from, const QString& to, const QDate& date) {
        return GetCrossRate(session, from, to, date);
    };
}

void SetPay(const CrossRateFunction& rate, const QString& currency, const QString& sourceCurrency,
            const QVariant& amount, std::optional<orv::Decimal>* currencySum,
            std::optional<orv::Decimal>* roubleSum, const QDate& date) {
    const orv::Decimal value = amountOf(amount);
    // A zero amount returns before either sum is checked, so a missing field is reported only when
    // there is something to add.
    if (value.isZero()) return;
    if (isRoubleCode(currency)) {
        if (!roubleSum) throw LoadError(QStringLiteral("Внутренняя ошибка в процедуре SetPay (рубли)"));
        const orv::Decimal factor = rate(sourceCurrency, QStringLiteral("643"), date);
        // A factor of exactly 1 adds the amount unrounded; otherwise the product goes through
        // Round2, so 100 at a factor of 1.1 adds 110.
        const orv::Decimal add = factor == orv::Decimal(1, 0) ? value : Round2(value * factor);
        *roubleSum = roubleSum->value_or(orv::Decimal()) + add;
        return;
    }
    if (!currencySum) throw LoadError(QStringLiteral("Внутренняя ошибка в процедуре SetPay (валюта)"));
    // Non-rouble amounts are converted from `currency` itself; sourceCurrency is used only in the
    // rouble branch.
    const orv::Decimal add = currency == QLatin1String("840")
                                 ? value
                                 : Round2(value * rate(currency, QStringLiteral("840"), date));
    *currencySum = currencySum->value_or(orv::Decimal()) + add;
}

void SetPay(const CrossRateFunction& rate, const QString& currency, const QString& sourceCurrency,
            const QVariant& amount, orv::data::Field* currencySum, orv::data::Field* roubleSum,
            const QDate& date) {
    const auto sumOf = [](orv::data::Field* f) {
        return f && !f->isNull() ? std::optional<orv::Decimal>(f->asDecimal()) : std::nullopt;
    };
    // Null or absent fields start as empty sums.
    std::optional<orv::Decimal> currencyValue = sumOf(currencySum), roubleValue = sumOf(roubleSum);
    SetPay(rate, currency, sourceCurrency, amount, currencySum ? &currencyValue : nullptr,
           roubleSum ? &roubleValue : nullptr, date);
    // Only a sum that changed is written back, so a field stays untouched when the amount was
    // zero.
    if (currencySum && currencyValue != sumOf(currencySum))
        currencySum->setValue(orv::data::toVariant(*currencyValue));
    if (roubleSum && roubleValue != sumOf(roubleSum)) roubleSum->setValue(orv::data::toVariant(*roubleValue));
}

void SetPay(LoadSession& session, const QString& currency, const QString& sourceCurrency,
            const QVariant& amount, orv::data::Field* currencySum, orv::data::Field* roubleSum,
            const QDate& date) {
    SetPay(crossRateOf(session), currency, sourceCurrency, amount, currencySum, roubleSum, date);
}

bool IsWholeValueFeeCode(const QString& commodityCode) {
    static const QStringList codes{QStringLiteral("490700300"), QStringLiteral("4907003000"),
                                   QStringLiteral("711890000"), QStringLiteral("7118900000")};
    // The match is exact against the listed codes, so the caller must pass the code already
    // trimmed.
    return codes.contains(commodityCode);
}

} // namespace orv::load
