/*
 * Turns the loose texts and codes of customs receipt order rows into the values a load needs. It
 * finds a contract reference in a document text by its keywords, the word after "№" and the date
 * after "ОТ". It works out the fee rate and each declared item's share of it, converts amounts
 * into roubles through the given cross-rate function and sorts payment codes into kinds. It also
 * normalises order keys so that numbers compare by value. The functions keep no state, and SameKey
 * is built on ComparableKey so that a direct comparison and a hash lookup always agree.
 */
#include "import/tpo/TpoRules.h"

#include "app/helpers/Amounts.h"
#include "app/helpers/StringHelpers.h"
#include "platform/dbf/OutsideTable.h"

#include <QStringList>
#include <algorithm>
#include <cstdint>

namespace orv::tpo {

namespace {

// Splits only on blanks and drops the empty pieces that runs of blanks leave, so a tab stays
// inside a word.
QStringList words(const QString& text) {
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The word after the first word equal to `marker` (upper-cased comparison), unless it is last.
QString wordAfter(const QString& text, const QString& marker) {
    // Only the text's words are upper-cased, so `marker` must already be upper-case; "Дог № 12 от
    // 01.02.03" with "ОТ" gives "01.02.03".
    const QStringList w = words(text);
    for (int i = 0; i < w.size(); ++i)
        if (w[i].toUpper() == marker) return i + 1 < w.size() ? w[i + 1] : QString();
    return {};
}

// The goods rows' fields the rules read, resolved by each table when it is read.
const OutsideFieldName kCodTnved{"CODTNVED"};
const OutsideFieldName kPrSbr{"Pr_sbr"};
const OutsideFieldName kCodPlat{"COD_PLAT"};
const OutsideFieldName kEdStav{"EDSTAV"};
const OutsideFieldName kStavka{"STAVKA"};

// Trimmed so that a blank-padded field reads as empty and the tests for "S" or a leading "1" are
// not upset by padding.
QString field(const OutsideRow& row, const OutsideFieldName& name) {
    return row.text(name).trimmed();
}

} // namespace

QString NumberAfterSign(const QString& text) {
    return wordAfter(text, S("№"));
}

// "от 5.3.07" gives day 5, month 3 and year 7, which becomes 2007, while "99" becomes 1999; a
// three-digit year gives an invalid date, and so does an impossible day such as 31.02 through
// QDate.
QDate DateAfterOt(const QString& text) {
    const QString word = wordAfter(text, S("ОТ"));
    if (word.isEmpty()) return {};
    const QStringList parts = word.split(QLatin1Char('.'));
    if (parts.size() != 3) return {};
    bool okD = false, okM = false, okY = false;
    const int d = parts[0].toInt(&okD), m = parts[1].toInt(&okM);
    int y = parts[2].toInt(&okY);
    if (!okD || !okM || !okY) return {};
    if (parts[2].size() <= 2)
        y += y < 50 ? 2000 : 1900;
    else if (parts[2].size() != 4)
        return {};
    return QDate(y, m, d);
}

// The keywords are searched as substrings of the upper-cased text rather than as whole words, and
// all of them must appear. The number and date are then read from the text as given, so a text
// without "№" still yields a reference with an empty number.
std::optional<ContractRef> ContractFromDocument(const QString& text, int kind, const QDate& today) {
    const QString upper = text.toUpper();
    QStringList needed;
    switch (kind) {
    case 1:
        needed = {S("ДОГ"), S("БРОК")};
        break;
    case 2:
        needed = {S("ИНВ"), S("ОЙС")};
        break;
    case 3:
        needed = {S("ТТН")};
        break;
    default:
        needed = {S("АВИА"), S("НАКЛ")};
        break;
    }
    for (const QString& w : needed)
        if (!upper.contains(w)) return std::nullopt;
    const QDate date = DateAfterOt(text);
    return ContractRef{NumberAfterSign(text), date.isValid() ? date : today};
}

QString DocumentCodeOfKind(int kind) {
    switch (kind) {
    case 1:
        return S("038");
    case 2:
        return S("003");
    case 3:
        return S("039");
    default:
        return S("031");
    }
}

bool IsDeclaredItem(const OutsideRow& goodsRow) {
    return !field(goodsRow, kCodTnved).isEmpty();
}

FeeRate TpoFeeRate(const QList<OutsideRow>& goods) {
    FeeRate fee{orv::Decimal(), true};
    for (const OutsideRow& row : goods) {
        const bool marked = field(row, kPrSbr).toUpper() == S("S");
        // Each matching row overwrites the last one, so without a marked row the last row whose
        // code begins with "1" wins. A marked row wins and ends the walk.
        if (marked || field(row, kCodPlat).startsWith(QLatin1Char('1'))) {
            // A missing EDSTAV reads as 0, which makes the fee not shared.
            fee.shared = row.integer(kEdStav).value_or(0) == 5;
            fee.rate = row.decimalOrZero(kStavka);
            if (marked) break;
        }
    }
    return fee;
}

int CountCodedGoods(const QList<OutsideRow>& goods) {
    int n = 0;
    for (const OutsideRow& row : goods)
        if (IsDeclaredItem(row)) ++n;
    return n;
}

orv::Decimal ItemFee(const FeeRate& fee, int K, int k, const orv::Decimal& value,
                     const std::optional<orv::Decimal>& sto) {
    const orv::Decimal percent(1, 2); // 0.01
    // The item's own percentage comes first: a value of 1000 with sto 2.5 gives 25.00, whatever
    // the order's fee.
    if (sto && !sto->isZero()) return orv::Round2(value * *sto * percent);
    if (fee.shared) {
        if (K <= 0) return {};
        // A rate of 100 shared by K=3 gives 33.33 for items 1 and 2 and 100 − 66.66 = 33.34 for
        // item 3, so the shares always add up to the rate.
        const orv::Decimal share = orv::RoundToPower(-2, fee.rate.divided(orv::Decimal::fromInt(K), 10));
        if (k < K) return share;
        return fee.rate - share * orv::Decimal::fromInt(K - 1);
    }
    return orv::Round2(value * fee.rate * percent);
}

orv::Decimal ConvertTpoAmount(const orv::load::CrossRateFunction& rate, int unit, const orv::Decimal& amount,
                              const QDate& date) {
    // Only the two converted units are rounded; any other unit is returned exactly as given.
    if (unit == 2) return orv::Round2(amount * rate(S("978"), S("643"), date));
    if (unit == 4) return orv::Round2(amount * rate(S("840"), S("643"), date));
    return amount;
}

TpoPayKind PaymentKindOfCode(const QString& rawCode) {
    const QString code = rawCode.trimmed();
    // The order of the tests decides overlaps: any code beginning with "1" is a fee and any
    // beginning with "2" a duty, before the lists are consulted.
    if (code.startsWith(QLatin1Char('1')) || code == S("4410")) return TpoPayKind::Fee;
    if (code.startsWith(QLatin1Char('2')) ||
        QStringList{S("4420"), S("4422"), S("4423"), S("4425"), S("4427")}.contains(code))
        return TpoPayKind::Duty;
    if (QStringList{S("30"), S("37"), S("39"), S("4430"), S("4539")}.contains(code))
        return TpoPayKind::Excise;
    if (QStringList{S("32"), S("3232"), S("4538"), S("4432")}.contains(code)) return TpoPayKind::Vat;
    if (code.startsWith(S("95"))) return TpoPayKind::Penalty;
    return TpoPayKind::None;
}

bool SameKey(const QString& a, const QString& b) {
    return ComparableKey(a) == ComparableKey(b);
}

namespace {

// "N<units>e<scale>": the key of a number.
QString numberKey(std::int64_t units, int scale) {
    // Writes backwards from the buffer's end; 48 characters hold 20 digits of units, the sign,
    // 'e', 'N' and the scale's digits.
    char text[48];
    char* end = text + sizeof text;
    char* p = end;
    const auto digits = [&p](std::uint64_t v) {
        do {
            *--p = char('0' + v % 10);
            v /= 10;
        } while (v);
    };
    digits(static_cast<std::uint64_t>(scale));
    *--p = 'e';
    // Negating as unsigned keeps the lowest int64 from overflowing.
    digits(units < 0 ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units));
    if (units < 0) *--p = '-';
    *--p = 'N';
    return QString::fromLatin1(p, end - p);
}

} // namespace

QString ComparableKey(const QString& key) {
    // A number as its digits without the zeros that end its fraction, and its scale; any other
    // text as it is, trimmed. The two kinds never meet.
    const QString t = key.trimmed();
    // Plain digits, as nearly every order number is, are read here: up to 18 of them always fit.
    if (!t.isEmpty() && t.size() <= 18 && std::all_of(t.begin(), t.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        })) {
        std::int64_t units = 0;
        for (QChar c : t)
            units = units * 10 + (c.unicode() - '0');
        return numberKey(units, 0);
    }
    // "7.00" parses as 700 at scale 2 and loses its trailing zeros to "N7e0", the key of "7";
    // other text is prefixed "T" so it can never equal a number's key.
    if (const auto d = orv::Decimal::tryParse(t)) {
        std::int64_t units = d->units();
        int scale = d->scale();
        while (scale > 0 && units % 10 == 0) {
            units /= 10;
            --scale;
        }
        return numberKey(units, scale);
    }
    return QLatin1Char('T') + t;
}

QString Padded(const QString& text, int width) {
    const QString t = text.trimmed();
    // Text already as wide as `width` or wider is kept whole: "123" padded to 2 stays "123".
    return t.size() >= width ? t : QString(width - t.size(), QLatin1Char('0')) + t;
}

QString PersonName(const QString& surname, const QString& firstName, const QString& patronymic) {
    QStringList parts;
    // Blank parts are skipped, so a missing first name leaves no double blank between surname and
    // patronymic.
    for (const QString& p : {surname, firstName, patronymic})
        if (!p.trimmed().isEmpty()) parts << p.trimmed();
    return parts.join(QLatin1Char(' '));
}

} // namespace orv::tpo
