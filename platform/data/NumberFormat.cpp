/*
 * Formats numbers by mask. The mask is split at unquoted ';' into sections, and each section is
 * parsed into a Layout: literal prefix and suffix, digit counts and grouping. render writes an
 * absolute value in that layout with a comma decimal separator and a no-break space between
 * thousands. formatNumber chooses the section by sign and zero. The double overload converts to
 * Decimal at the widest fraction any section asks for.
 */
#include "platform/data/NumberFormat.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace orv::data {
namespace {

// Splits at ';' outside quotes.
QStringList sections(const QString& mask) {
    // Quote characters stay in the section text so that parse can still see them. For example,
    // 0;'a;b' splits into 0 and 'a;b'. An empty mask still gives one empty section.
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
            cur += c;
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            cur += c;
        } else if (c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

// A section's shape; hasDigits stays false for a section of literal text only, which then prints
// no number at all.
struct Layout {
    QString prefix, suffix;
    int minInt = 0;  // '0's before the point
    int minFrac = 0; // '0's after the point
    int maxFrac = 0; // '0's and '#'s after the point
    bool grouping = false;
    bool hasDigits = false;
};

// One pass over the section. The first run of number characters is the number; what comes before
// it is prefix, and everything after the run ends, even later digits, is suffix. A ',' or '.'
// joins the number only inside the run or right before a '0' or '#'. For example, "#,0.00 kg"
// gives grouping, minInt 1, minFrac 2, maxFrac 2 and suffix " kg".
Layout parse(const QString& sec) {
    Layout l;
    bool inNumber = false, afterNumber = false, afterPoint = false;
    QChar quote;
    for (int i = 0; i < sec.size(); ++i) {
        QChar c = sec[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (afterNumber || inNumber ? l.suffix : l.prefix) += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            if (inNumber) {
                inNumber = false;
                afterNumber = true;
            }
            quote = c;
            continue;
        }
        bool digit = c == QLatin1Char('0') || c == QLatin1Char('#');
        bool numberChar = digit || ((c == QLatin1Char(',') || c == QLatin1Char('.')) &&
                                    (inNumber || (i + 1 < sec.size() && (sec[i + 1] == QLatin1Char('0') ||
                                                                         sec[i + 1] == QLatin1Char('#')))));
        if (numberChar && !afterNumber) {
            inNumber = true;
            l.hasDigits = l.hasDigits || digit;
            if (c == QLatin1Char('.'))
                afterPoint = true;
            else if (c == QLatin1Char(',')) {
                if (!afterPoint) l.grouping = true;
            } else if (afterPoint) {
                ++l.maxFrac;
                // minFrac is the position of the last '0' after the point, so ".#0" gives minFrac
                // 2: every digit up to the last '0' is always shown.
                if (c == QLatin1Char('0')) l.minFrac = l.maxFrac;
            } else if (c == QLatin1Char('0'))
                ++l.minInt;
            continue;
        }
        if (inNumber) {
            inNumber = false;
            afterNumber = true;
        }
        (afterNumber ? l.suffix : l.prefix) += c;
    }
    return l;
}

QString render(const orv::Decimal& absValue, const Layout& l) {
    // Rounds half up to the most fraction digits the section allows; with maxFrac 2, 1234.505
    // becomes 1234.51.
    orv::Decimal v = absValue.rescaled(l.maxFrac, orv::Decimal::Rounding::HalfUp);
    QString digits = v.toString(QLatin1Char('.')); // "1234.50" or "1234"
    QString intPart = digits, frac;
    int dot = digits.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        intPart = digits.left(dot);
        frac = digits.mid(dot + 1);
    }
    // Trailing zeros past the required digits are dropped: a fraction "50" with minFrac 1 becomes
    // "5".
    while (frac.size() > l.minFrac && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    // A zero integer part is left out when no '0' stands before the point, so "#.00" renders 0.5
    // as ",50".
    if (intPart == QLatin1String("0") && l.minInt == 0) intPart.clear();
    while (intPart.size() < l.minInt)
        intPart.prepend(QLatin1Char('0'));
    // Groups from the right: 1234567 becomes 1 234 567, with the no-break separator between
    // groups.
    if (l.grouping && intPart.size() > 3) {
        QString g;
        int n = intPart.size();
        for (int i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0) g += kThousandsSeparator;
            g += intPart[i];
        }
        intPart = g;
    }
    QString out = l.prefix;
    // A section with no digit characters prints only its literal text.
    if (l.hasDigits) {
        out += intPart;
        if (!frac.isEmpty()) out += kDecimalSeparator + frac;
    }
    return out + l.suffix;
}

} // namespace

QString formatNumber(const orv::Decimal& value, const QString& mask) {
    if (mask.isEmpty()) return value.toPlainString(kDecimalSeparator);
    QStringList secs = sections(mask);
    // sections always returns at least one entry, so secs[0] exists for any non-empty mask.
    Layout pos = parse(secs[0]);
    // The zero section applies only when a third section exists and is not empty; otherwise zero
    // uses the positive section.
    if (value.isZero() && secs.size() >= 3 && !secs[2].isEmpty()) return render(value.abs(), parse(secs[2]));
    if (value.isNegative()) {
        // The negative section renders the absolute value, so any sign must be written into that
        // section as literal text.
        if (secs.size() >= 2 && !secs[1].isEmpty()) return render(value.abs(), parse(secs[1]));
        // With no negative section a '-' is added, unless rounding to the positive section's
        // digits gives zero. So -0.001 with "0.00" shows "0,00", not "-0,00".
        bool zeroAfterRounding = value.abs().rescaled(pos.maxFrac).isZero();
        return (zeroAfterRounding ? QString() : QStringLiteral("-")) + render(value.abs(), pos);
    }
    return render(value, pos);
}

QString formatNumber(double value, const QString& mask) {
    // NaN and infinities skip the mask and print as QString::number writes them.
    if (!std::isfinite(value)) return QString::number(value);
    int decimals = 0;
    if (!mask.isEmpty()) {
        for (const QString& s : sections(mask))
            decimals = std::max(decimals, parse(s).maxFrac);
    } else {
        return QString::number(value, 'g', 15).replace(QLatin1Char('.'), kDecimalSeparator);
    }
    // The double is taken at the widest fraction any section uses, at most 15 digits. The Decimal
    // path then rounds it again for the section it picks.
    return formatNumber(orv::Decimal::fromDouble(value, std::min(decimals, 15)), mask);
}

} // namespace orv::data
