/*
 * Helpers for rouble amounts and numbers: a rouble sum spelled out in Russian words, several
 * rounding rules for Decimal and double, and number-to-text with a set count of places. SumInWords
 * splits the whole roubles into groups of three digits, from billions down, spells each with
 * groupWords and its noun form, then appends the kopecks as two digits and their noun. For a
 * double, FloatToStrN reads the 15-significant-digit exponent text through digitsOf and rounds
 * that decimal text in fixedText, half away from zero. finishFloatText then trims trailing
 * fraction zeros and applies showZero.
 */
#include "app/helpers/Amounts.h"

#include <cmath>
#include <stdexcept>

namespace orv {
namespace {

// Indexed by digit 0 to 9. Each word ends in a space so that the following tens or units join
// directly.
const char* const kHundreds[] = {"",         "сто ",      "двести ",  "триста ",    "четыреста ",
                                 "пятьсот ", "шестьсот ", "семьсот ", "восемьсот ", "девятьсот "};
// Index 1 is empty because 10 to 19 take the kTeens path in groupWords.
const char* const kTens[] = {"",
                             "",
                             "двадцать ",
                             "тридцать ",
                             "сорок ",
                             "пятьдесят ",
                             "шестьдесят ",
                             "семьдесят ",
                             "восемьдесят ",
                             "девяносто "};
const char* const kTeens[] = {"десять",     "одиннадцать", "двенадцать", "тринадцать",   "четырнадцать",
                              "пятнадцать", "шестнадцать", "семнадцать", "восемнадцать", "девятнадцать"};
// kUnitsFeminine serves only the thousands group, where "одна"/"две" agree with "тысяча".
const char* const kUnits[] = {"",     "один",  "два",  "три",    "четыре",
                              "пять", "шесть", "семь", "восемь", "девять"};
const char* const kUnitsFeminine[] = {"",     "одна",  "две",  "три",    "четыре",
                                      "пять", "шесть", "семь", "восемь", "девять"};
// Per group (units, thousands, millions, billions): the noun after 1, after 2-4, after the rest.
const char* const kNouns[4][3] = {{"рубль", "рубля", "рублей"},
                                  {"тысяча", "тысячи", "тысяч"},
                                  {"миллион", "миллиона", "миллионов"},
                                  {"миллиард", "миллиарда", "миллиардов"}};

// Goes by the last digit alone, e.g. 21 gives form 0 and 23 gives form 1. The caller sends 11 to
// 19 through the teen path, which always uses form 2.
int nounForm(int unit) {
    if (unit == 1) return 0;
    if (unit >= 2 && unit <= 4) return 1;
    return 2;
}

// The words of one group of three digits; the units group always ends with the rouble noun.
QString groupWords(int n, int group) {
    // An empty group adds nothing, except the units group, which still needs its noun. Example:
    // 1000 spells "одна тысяча " and then "рублей".
    if (n == 0) return group == 0 ? QString::fromUtf8(kNouns[0][2]) : QString();
    const int h = n / 100, t = (n / 10) % 10, u = n % 10;
    QString s = QString::fromUtf8(kHundreds[h]);
    if (t == 1) {
        s += QString::fromUtf8(kTeens[u]) + QLatin1Char(' ') + QString::fromUtf8(kNouns[group][2]);
    } else {
        s += QString::fromUtf8(kTens[t]);
        if (u != 0) s += QString::fromUtf8(group == 1 ? kUnitsFeminine[u] : kUnits[u]) + QLatin1Char(' ');
        s += QString::fromUtf8(kNouns[group][nounForm(u)]);
    }
    if (group > 0) s += QLatin1Char(' ');
    return s;
}

// 11 to 14 take "копеек" whatever their last digit: 12 gives "копеек", 22 gives "копейки", 21
// gives "копейка".
QString kopeckWord(int k) {
    const int last = k % 10;
    if (k % 100 >= 11 && k % 100 <= 14) return QStringLiteral(" копеек");
    if (last == 1) return QStringLiteral(" копейка");
    if (last >= 2 && last <= 4) return QStringLiteral(" копейки");
    return QStringLiteral(" копеек");
}

// Digits and sign of a double's general text (15 significant digits): value = 0.<digits> * 10^exp10.
struct DecimalDigits {
    bool negative = false;
    QString digits; // no leading zeros unless the value is 0
    int exp10 = 0;  // position of the decimal point counted from the first digit
};

DecimalDigits digitsOf(double x) {
    DecimalDigits d;
    const QString e = QString::number(x, 'e', 14); // "-1.23450000000000e+02"
    qsizetype i = 0;
    if (e.startsWith(QLatin1Char('-'))) {
        d.negative = true;
        i = 1;
    }
    const qsizetype ePos = e.indexOf(QLatin1Char('e'));
    QString mantissa = e.mid(i, ePos - i);
    mantissa.remove(QLatin1Char('.'));
    // Adds 1 because exponent notation puts the point after the first digit, whereas exp10 counts
    // it before.
    d.exp10 = e.mid(ePos + 1).toInt() + 1;
    while (mantissa.size() > 1 && mantissa.endsWith(QLatin1Char('0')))
        mantissa.chop(1);
    d.digits = mantissa;
    // Zero is normalised to digits "0" and exp10 1, so -0.0 loses its sign.
    if (d.digits == QLatin1String("0")) {
        d.negative = false;
        d.exp10 = 1;
    }
    return d;
}

// Fixed text of the digits rounded (halves away from zero) to `decimals` places.
QString fixedText(const DecimalDigits& d, int decimals, QChar sep) {
    // Integer digits and fraction digits, the fraction padded to at least decimals + 1 places.
    QString intPart, frac;
    // When exp10 exceeds the digit count, the integer part is padded with zeros: 1200 has digits
    // "12" and exp10 4, giving intPart "1200" and an empty fraction.
    if (d.exp10 > 0) {
        intPart = d.digits.left(d.exp10);
        while (intPart.size() < d.exp10)
            intPart += QLatin1Char('0');
        frac = d.digits.mid(d.exp10);
    } else {
        intPart = QStringLiteral("0");
        frac = QString(-d.exp10, QLatin1Char('0')) + d.digits;
    }
    while (frac.size() <= decimals)
        frac += QLatin1Char('0');
    // The digit just past the kept places decides rounding, on the magnitude, and the sign is
    // restored afterwards. Example: 0.125 at 2 places gives frac "125"; the '5' rounds "012" up to
    // "013", which prints as "0.13".
    const bool up = frac[decimals] >= QLatin1Char('5');
    QString kept = intPart + frac.left(decimals);
    if (up) {
        // Carries right to left. 9.995 at 2 places: "999" turns into "000", so a leading 1 is
        // added, giving "1000" and the text "10.00".
        qsizetype i = kept.size() - 1;
        for (; i >= 0; --i) {
            if (kept[i] == QLatin1Char('9')) {
                kept[i] = QLatin1Char('0');
            } else {
                kept[i] = QChar(kept[i].unicode() + 1);
                break;
            }
        }
        if (i < 0) kept.prepend(QLatin1Char('1'));
    }
    const qsizetype intDigits = kept.size() - decimals;
    QString out = kept.left(intDigits);
    while (out.size() > 1 && out.startsWith(QLatin1Char('0')))
        out.remove(0, 1);
    if (decimals > 0) out += sep + kept.mid(intDigits);
    // No minus sign when the rounded digits are all zero, so -0.001 at 2 places prints "0.00", not
    // "-0.00".
    bool allZero = true;
    for (QChar c : kept)
        if (c != QLatin1Char('0')) allZero = false;
    if (d.negative && !allZero) out.prepend(QLatin1Char('-'));
    return out;
}

// Used for negative decimals and non-finite values: at most 15 significant digits, NAN/INF tokens
// and an upper-case E exponent.
QString generalText(double x, QChar sep) {
    if (std::isnan(x)) return QStringLiteral("NAN");
    if (std::isinf(x)) return x > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    QString s = QString::number(x, 'g', 15);
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    const qsizetype e = s.indexOf(QLatin1Char('e'));
    if (e >= 0) { // "1e+20" -> "1E20", "1.5e-05" -> "1.5E-5"
        const int exponent = s.mid(e + 1).toInt();
        s = s.left(e) + QLatin1Char('E') + QString::number(exponent);
    }
    s.replace(QLatin1Char('.'), sep);
    return s;
}

// Only fixed text (decimals > 0) is trimmed: "2.50" becomes "2.5" and "3.00" becomes "3". A zero
// result becomes empty when showZero is false.
QString finishFloatText(QString s, int decimals, bool showZero, QChar sep) {
    if (decimals > 0 && s.contains(sep)) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(sep)) s.chop(1);
    }
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    if (s == QLatin1String("0") && !showZero) return QString();
    return s;
}

} // namespace

QString SumInWords(const Decimal& amount) {
    // Negative amounts and whole roubles past 12 digits give nothing; checked before the rescale,
    // which would overflow for the largest of them.
    if (amount.isNegative() || amount.truncated() > 999999999999LL) return QString();
    // Rounds to kopecks half to even, so 0.125 becomes 0.12. An amount below one rouble after this
    // then returns empty on the next check.
    const Decimal cents = amount.rescaled(2, Decimal::Rounding::HalfEven);
    if (cents.isNegative()) return QString();
    const std::int64_t roubles = cents.truncated();
    if (roubles == 0 || roubles > 999999999999LL) return QString();
    // At scale 2 the last two digits of units() are the kopecks.
    const int kopecks = static_cast<int>(cents.units() % 100);

    QString words;
    // Groups 3 down to 0 divide by 1000^group. Example: 2001.05 gives "Две тысячи один рубль 05
    // копеек" inside parentheses.
    for (int group = 3; group >= 0; --group) {
        std::int64_t div = 1;
        for (int i = 0; i < group; ++i)
            div *= 1000;
        words += groupWords(static_cast<int>((roubles / div) % 1000), group);
    }
    words +=
        QLatin1Char(' ') + QStringLiteral("%1").arg(kopecks, 2, 10, QLatin1Char('0')) + kopeckWord(kopecks);
    // words is never empty here, because the units group always adds its noun.
    words[0] = words[0].toUpper();
    return QLatin1Char('(') + words + QLatin1Char(')');
}

QString SumInWords(double amount) {
    // 13 rouble digits or more give nothing (and would not fit the decimal at six places).
    if (!std::isfinite(amount) || std::fabs(amount) >= 1e12) return QString();
    // The amount is converted to Decimal at six places before the Decimal overload rounds it to
    // kopecks.
    return SumInWords(Decimal::fromDouble(amount, 6));
}

Decimal Round2(const Decimal& x) {
    // Rounds twice, half up, first to 4 places and then to 2. Example: 1.004999 becomes 1.0050 and
    // then 1.01, where a single rounding would give 1.00.
    const Decimal atFour = x.scale() > 4 ? x.rescaled(4, Decimal::Rounding::HalfUp) : x;
    return atFour.rescaled(2, Decimal::Rounding::HalfUp);
}

Decimal Round2(double x) {
    // A double goes to Decimal at 4 places first, then through the same two-step rounding.
    return Round2(Decimal::fromDouble(x, 4));
}

// digit ≤ 0 means -digit decimal places (-2 rounds to hundredths). digit > 0 rounds to a multiple
// of 10^digit: digit 2 turns 1250 into 12.5 hundreds, then 13, giving 1300. A scale beyond
// MaxScale returns x unchanged.
Decimal RoundToPower(int digit, const Decimal& x) {
    if (digit <= 0) {
        const int scale = -digit;
        if (scale > Decimal::MaxScale) return x;
        return x.rescaled(scale, Decimal::Rounding::HalfUp);
    }
    std::int64_t p = 1;
    for (int i = 0; i < digit; ++i) {
        if (p > INT64_MAX / 10) throw DecimalError("decimal value out of range");
        p *= 10;
    }
    const Decimal power = Decimal::fromInt(p);
    return x.divided(power, 0, Decimal::Rounding::HalfUp) * power;
}

Decimal RoundHalfUp(const Decimal& x) {
    return x.rescaled(0, Decimal::Rounding::HalfUp);
}

double RoundHalfUp(double x) {
    // std::round takes halves away from zero, so -2.5 gives -3.
    return std::round(x);
}

// Repeated multiplication for positive n and repeated division for negative n. n = 0 gives 1, even
// for x = 0. Example: n = -2, x = 4 gives 1/4/4 = 0.0625.
double PowerInt(int n, double x) {
    if (n < 0 && x == 0.0) throw std::domain_error("zero to a negative power");
    double r = 1.0;
    if (n > 0)
        for (int i = 0; i < n; ++i)
            r *= x;
    else
        for (int i = 0; i > n; --i)
            r /= x;
    return r;
}

// Works on the magnitude: it rounds up only when the first decimal is 6 or more, then restores the
// sign. 2.6 gives 3, 2.59 gives 2 (its tenth is 5), and -2.7 gives -3.
Decimal RoundByTenths(const Decimal& x) {
    const Decimal a = x.abs();
    const std::int64_t whole = a.truncated();
    const std::int64_t tenths = a.rescaled(1, Decimal::Rounding::Down).units() % 10;
    const std::int64_t r = whole + (tenths >= 6 ? 1 : 0);
    return Decimal::fromInt(x.isNegative() ? -r : r);
}

QString FloatToStrN(double x, int decimals, bool showZero, QChar sep) {
    // Negative decimals or non-finite values take the general text, and finishFloatText then trims
    // nothing.
    if (decimals < 0 || !std::isfinite(x)) return finishFloatText(generalText(x, sep), -1, showZero, sep);
    return finishFloatText(fixedText(digitsOf(x), decimals, sep), decimals, showZero, sep);
}

QString FloatToStrN(const Decimal& x, int decimals, bool showZero, QChar sep) {
    if (decimals < 0) return finishFloatText(x.toPlainString(sep), -1, showZero, sep);
    // Rescales only to drop places, never to add them. decimals 0 uses toString; other counts use
    // toPlainString.
    const Decimal r = decimals < x.scale() ? x.rescaled(decimals, Decimal::Rounding::HalfUp) : x;
    const QString text = decimals == 0 ? r.toString(sep) : r.toPlainString(sep);
    return finishFloatText(text, decimals, showZero, sep);
}

} // namespace orv
