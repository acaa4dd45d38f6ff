#pragma once
// How the payments of the exchange tables become the amounts of the database rows: box B into
// the rouble and currency payment rows, box 47 into the goods rows, with the customs fee spread
// over the goods of a declaration, and the goods' own-method amounts (U_T_*) carried over.
//
// A row is held as field name -> amount; a field not in the map is null.

#include "platform/core/Decimal.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>

namespace orv::ulmex {

using PayRow = QMap<QString, orv::Decimal>;

enum class PayLevel { Declaration, Goods };

// The factor from one currency to another on a date (GET_VAL_KURS in the program).
using RateFunction = std::function<orv::Decimal(const QString& from, const QString& to, const QDate& date)>;
// The same on the one date it was bound to (a declaration's date).
using DatedRate = std::function<orv::Decimal(const QString& from, const QString& to)>;

// Neither "810" nor "643".
bool isForeignCurrency(const QString& code);
// "УН" or "УР": the payment is made by the goods' own method.
bool isSpecialMethod(const QString& method);

// Adds an amount of a payment class to its field of `row`:
// - the value is amount × rate for a foreign currency with a non-zero rate; a foreign currency
//   with rate 0 is converted to US dollars (Round2(amount × rate to "840") unless it is "840");
//   otherwise the amount;
// - classes 1..4 go to V_TAMPROC/V_IMPPOSHL/V_AKCIZ/V_NDS (declaration level, converted to
//   dollars) or R_* (declaration level, otherwise), U_T_* (goods level with the special method)
//   or T_* (goods level); class 8 to V_PENI/R_PENI or T_PENI; other classes add nothing;
// - a customs fee added at the goods level with the special method sets T_TAMPROC_U to 1.
void AddPayAmount(PayRow& row, int paymentClass, const QString& currency, PayLevel level, bool special,
                  const orv::Decimal& rate, const orv::Decimal& amount, const RateFunction& rateOf,
                  const QDate& date);
void AddPayAmount(PayRow& row, int paymentClass, const QString& currency, PayLevel level, bool special,
                  const orv::Decimal& rate, const orv::Decimal& amount, const DatedRate& rateOn);

// The variant of a customs value adjustment: classes 1..4 are added to T_TAMPROC ... T_NDS
// (foreign amounts converted to US dollars, as with rate 0 above) and, with the special method,
// their flag T_*_U is set to 1; other classes add nothing.
void AddPayAmountKts(PayRow& row, int paymentClass, const QString& currency, bool special,
                     const orv::Decimal& amount, const RateFunction& rateOf, const QDate& date);
void AddPayAmountKts(PayRow& row, int paymentClass, const QString& currency, bool special,
                     const orv::Decimal& amount, const DatedRate& rateOn);

// One payment line of box 47 (of a goods or of a goods changed by an adjustment).
struct Box47Line {
    int paymentClass = 0;
    QString kind;         // G4731 / K4731: "*" when `amount` is an amount, else `percent` counts
    orv::Decimal percent; // G473 / K473
    orv::Decimal amount;  // G474 / K474
    QString currency;     // G4741 / K4741
    QString method;       // G475 / K475
    int row = -1;         // the record of its table it was read from
};

// The customs fee over the goods of one declaration, in table order. A goods whose class-1 lines
// give a fee above 0 puts that fee in force for it and the following goods: a fee amount is
// spread (each goods RoundToPower(-2, amount ÷ count), the last one the rest), a percentage is
// applied to the goods' customs value.
class CustomsFeeSpread {
public:
    explicit CustomsFeeSpread(int goodsCount) : m_count(goodsCount) {}

    struct Fee {
        bool inForce = false; // false: nothing is added for this goods
        orv::Decimal value;   // in roubles
        bool special = false; // the method of the goods' last class-1 line
    };
    // The fee of the goods at `position` (1-based) with these lines and customs value.
    Fee next(int position, const QList<Box47Line>& lines, const orv::Decimal& customsValue);

private:
    int m_count;
    bool m_inForce = false;
    bool m_isAmount = false;
    orv::Decimal m_value; // an amount, or a fraction of the customs value
};

// For each pair (U_T_TAMPROC, T_TAMPROC, T_TAMPROC_U) ... (U_T_NDS, T_NDS, T_NDS_U): when the
// first is not null, an empty second takes its value; when both then read the same, the flag is 1.
void CarryOwnMethodAmounts(PayRow& row);

// The amounts of `fields` of a row, in that order (a null field as 0).
QList<orv::Decimal> AmountsOf(const PayRow& row, const QStringList& fields);
// Whether one of `fields` holds an amount that is not 0 to two decimals.
bool HasAmount(const PayRow& row, const QStringList& fields);
// A date of the write-off choice as the pickers give it ("dd.MM.yyyy", else ISO).
QDate WriteOffChoiceDate(const QString& text);

} // namespace orv::ulmex
