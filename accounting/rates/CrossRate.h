#pragma once
// Cross rates from the rates of the main database (GET_VAL_KURS), customs values in roubles
// and the accumulation of payment amounts into the fields of a payment row.

#include "platform/core/Decimal.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace orv::data {
class Field;
}

namespace orv::load {

class LoadSession;

// The factor that turns an amount in `from` into `to` on a date, kept to ten decimals. An empty
// code counts as "643"; equal codes, or two rouble codes (643, 810), give 1 without a query.
// A currency without a rate throws LoadError "Не найден курс валюты с кодом <code>"; a zero
// rate "Неверный курс валюты с кодом <from> или <to>".
orv::Decimal GetCrossRate(LoadSession& session, const QString& from, const QString& to, const QDate& date);
// The variant of the newer-layout loaders: the same messages, where the resource names
// "IDS_VAL_NOT_FOUND" and "IDS_VAL_INCORRECT" once stood.
orv::Decimal GetCrossRateN(LoadSession& session, const QString& from, const QString& to, const QDate& date);

bool isRoubleCode(const QString& code); // "643", "810" or empty

// The customs value in roubles: for declaration types "31" and "32" the value is in US dollars
// and is converted at the rate of the date.
orv::Decimal CustomsValueRub(LoadSession& session, const QString& typeCode, const QDate& date,
                             const orv::Decimal& value);

// Whether a percentage customs fee of goods with this commodity code (trimmed) is reckoned on
// the declaration's total customs value rather than on the goods' own.
bool IsWholeValueFeeCode(const QString& commodityCode);

// A cross-rate source (the session's GET_VAL_KURS in the program, any function in a test).
using CrossRateFunction =
    std::function<orv::Decimal(const QString& from, const QString& to, const QDate& date)>;
CrossRateFunction crossRateOf(LoadSession& session);

// Adds an amount to a payment row (the row being edited or inserted): nothing for a null or
// zero amount; a rouble or empty currency adds amount × rate(source → 643) to `roubleSum`;
// "840" adds the amount to `currencySum`; any other currency Round2(amount × rate(currency →
// 840)). Currency sums are US dollars. A missing field throws LoadError "Внутренняя ошибка в
// процедуре SetPay (рубли)" / "(валюта)".
void SetPay(const CrossRateFunction& rate, const QString& currency, const QString& sourceCurrency,
            const QVariant& amount, orv::data::Field* currencySum, orv::data::Field* roubleSum,
            const QDate& date);
void SetPay(LoadSession& session, const QString& currency, const QString& sourceCurrency,
            const QVariant& amount, orv::data::Field* currencySum, orv::data::Field* roubleSum,
            const QDate& date);
// The same on sums kept outside a dataset: an empty sum counts as 0 and holds a value once
// something is added to it.
void SetPay(const CrossRateFunction& rate, const QString& currency, const QString& sourceCurrency,
            const QVariant& amount, std::optional<orv::Decimal>* currencySum,
            std::optional<orv::Decimal>* roubleSum, const QDate& date);

} // namespace orv::load
