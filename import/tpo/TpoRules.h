#pragma once
// The rules of a customs receipt order as the loads read it: the contract text of a document,
// the fee shared among the declared items, amounts in euro or dollars turned into roubles, the
// kind of a payment code.

#include "accounting/rates/CrossRate.h"
#include "platform/core/Decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace orv {
class OutsideRow;
}

namespace orv::tpo {

// The word after the first word "№" (blank-delimited; not when "№" is the last word); empty
// when there is none.
QString NumberAfterSign(const QString& text);
// The word after the first word "ОТ" (any case; not the last word) read as a date: "dd.mm.yyyy"
// or "dd.mm.yy" (a year below 50 is 20yy). Invalid when there is none or it is no date.
QDate DateAfterOt(const QString& text);

// Whether a document text names the kind of document the contract number is taken from
// (Decl\TPODogNumberKeyWord): 0 an air waybill ("АВИА" and "НАКЛ"), 1 a broker's contract ("ДОГ"
// and "БРОК"), 2 an invoice ("ИНВ" and "ОЙС"), 3 a consignment note ("ТТН"); another kind counts
// as 0. When it does, the number and date follow the sign and "от", the date being `today` when
// the text gives none.
struct ContractRef {
    QString number;
    QDate date;
};
std::optional<ContractRef> ContractFromDocument(const QString& text, int kind, const QDate& today);
// The document code of a kind in the Paradox documents table: "038" for 1, "003" for 2, "039"
// for 3, "031" for 0 and any other.
QString DocumentCodeOfKind(int kind);

// The fee of an order's goods rows: a row marked "S" in Pr_sbr gives the rate STAVKA and whether
// it is a fixed sum shared among the items (EDSTAV 5), and ends the walk; a row whose COD_PLAT
// begins with "1" gives the same and the walk goes on. Without such rows the rate is 0 and shared.
struct FeeRate {
    orv::Decimal rate;
    bool shared = true;
};
FeeRate TpoFeeRate(const QList<orv::OutsideRow>& goods);
// The number of declared items (rows with a commodity code).
int CountCodedGoods(const QList<orv::OutsideRow>& goods);
bool IsDeclaredItem(const orv::OutsideRow& goodsRow);

// The fee of declared item k (from 1) of K, worth `value` (TOVCOST_PL): its own percentage
// `sto` when given and not 0; otherwise the shared sum in equal hundredths with the rest on the
// last item, or the order's percentage of the value. Two decimals.
orv::Decimal ItemFee(const FeeRate& fee, int K, int k, const orv::Decimal& value,
                     const std::optional<orv::Decimal>& sto);

// An amount in roubles: unit 2 is euro, 4 US dollars (converted at the rates of the date), any
// other roubles. Two decimals.
orv::Decimal ConvertTpoAmount(const orv::load::CrossRateFunction& rate, int unit, const orv::Decimal& amount,
                              const QDate& date);

// Which sum of the rouble payment a payment code feeds.
enum class TpoPayKind { None, Fee, Duty, Excise, Vat, Penalty };
TpoPayKind PaymentKindOfCode(const QString& code);

// Two key values of the order's tables are the same order or item: numbers by value, texts as
// they are (blanks around them aside).
bool SameKey(const QString& a, const QString& b);
// A key value in the form in which two values are equal exactly when SameKey says they are the
// same ("7", " 7", "7.00" and "007" one form), for looking keys up in a hash.
QString ComparableKey(const QString& key);

// A number field read as text and left-padded with zeros to `width` ("5" gives "05").
QString Padded(const QString& text, int width);

// The private person's name: surname, first name and patronymic joined by single blanks.
QString PersonName(const QString& surname, const QString& firstName, const QString& patronymic);

} // namespace orv::tpo
