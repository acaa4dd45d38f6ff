/*
 * Implements exact decimal arithmetic on a 64-bit units count and a scale from 0 to MaxScale.
 * Every operation works on 128-bit intermediates and passes the result through narrow, which
 * throws DecimalError when it leaves the 64-bit range. widen brings values to a common scale, and
 * dropDigits does all rounding away of decimals for rescaled, operator* and tryParse. tryParse
 * reads text, and fromDouble takes values from double with pre-rounding. toString and
 * toPlainString write text, and a QVariant converter lets generic code show a Decimal.
 */
#include "platform/core/Decimal.h"

#include <QMetaType>
#include <QVariant>
#include <cmath>
#include <limits>

namespace orv {
namespace {

// __int128 is a GCC/Clang extension; __extension__ keeps pedantic builds from warning about it.
__extension__ typedef __int128 i128;

// Indexed by scale; entries 0..18 match MaxScale, so indexing is valid once checkScale has passed.
constexpr std::int64_t kPow10[] = {1LL,
                                   10LL,
                                   100LL,
                                   1000LL,
                                   10000LL,
                                   100000LL,
                                   1000000LL,
                                   10000000LL,
                                   100000000LL,
                                   1000000000LL,
                                   10000000000LL,
                                   100000000000LL,
                                   1000000000000LL,
                                   10000000000000LL,
                                   100000000000000LL,
                                   1000000000000000LL,
                                   10000000000000000LL,
                                   100000000000000000LL,
                                   1000000000000000000LL};

// Every result leaves the 128-bit workspace here, so overflow becomes DecimalError rather than
// wrapping.
std::int64_t narrow(i128 v) {
    if (v > std::numeric_limits<std::int64_t>::max() || v < std::numeric_limits<std::int64_t>::min())
        throw DecimalError("decimal value out of range");
    return static_cast<std::int64_t>(v);
}

void checkScale(int scale) {
    if (scale < 0 || scale > Decimal::MaxScale) throw DecimalError("decimal scale out of range");
}

// v / 10^drop rounded by mode.
i128 dropDigits(i128 v, int drop, Decimal::Rounding mode) {
    // Example: v=-125, drop=1 gives q=-12, r=-5 (division truncates toward zero, and r takes v's
    // sign), so twice=10 equals div. HalfUp then gives -13, away from zero; HalfEven keeps -12
    // because q is even.
    if (drop <= 0) return v;
    i128 div = 1;
    for (int i = 0; i < drop; ++i)
        div *= 10;
    i128 q = v / div;
    i128 r = v % div;
    if (r == 0 || mode == Decimal::Rounding::Down) return q;
    i128 twice = (r < 0 ? -r : r) * 2;
    bool up = false;
    if (twice > div)
        up = true;
    else if (twice == div)
        up = (mode == Decimal::Rounding::HalfUp) || (q % 2 != 0);
    // q was truncated toward zero, so rounding up means one step away from zero in v's sign.
    if (up) q += (v < 0 ? -1 : 1);
    return q;
}

// This only scales up; a toScale at or below the current scale returns the units unchanged. At
// most 10^18 times an int64 fits in 128 bits.
i128 widen(const Decimal& d, int toScale) {
    i128 v = d.units();
    for (int i = d.scale(); i < toScale; ++i)
        v *= 10;
    return v;
}

} // namespace

Decimal::Decimal(std::int64_t units, int scale) : m_units(units), m_scale(scale) {
    checkScale(scale);
}

Decimal Decimal::fromDouble(double v, int scale) {
    checkScale(scale);
    if (!std::isfinite(v)) throw DecimalError("not a finite number");
    long double scaled = static_cast<long double>(v) * static_cast<long double>(kPow10[scale]);
    // Values that came from decimal text sit a hair off their decimal; take the nearest at 12
    // significant digits first so 1.005 stays 1.005 and rounds up to 1.01.
    long double r = std::round(scaled * 1e6L) / 1e6L;
    long double out = std::round(r);
    // 9.2e18 lies just below the int64 maximum of about 9.22e18, so the cast cannot overflow.
    if (std::fabs(out) > 9.2e18L) throw DecimalError("decimal value out of range");
    return Decimal(static_cast<std::int64_t>(out), scale);
}

std::optional<Decimal> Decimal::tryParse(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool neg = false;
    int i = 0;
    if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) {
        neg = t[0] == QLatin1Char('-');
        i = 1;
    }
    constexpr i128 kMax = std::numeric_limits<std::int64_t>::max();
    i128 v = 0;
    int scale = 0;
    bool seenSep = false, seenDigit = false;
    int firstDropped = -1; // the first decimal that did not fit (scale 18 or 64 bits): rounds the rest
    for (; i < t.size(); ++i) {
        QChar c = t[i];
        // QChar::isDigit also accepts digits of other scripts; only ASCII 0-9 are taken.
        if (c.isDigit() && c.unicode() < 128) {
            seenDigit = true;
            const int digit = c.unicode() - '0';
            // Decimals past scale 18, or past the 64-bit limit, are skipped. Only the first
            // skipped one is kept for rounding, so "0.1234567890123456789" ends at scale 18 with
            // the dropped 9 rounding up to ...679.
            if (seenSep && (firstDropped >= 0 || scale == MaxScale || v * 10 + digit > kMax)) {
                if (firstDropped < 0) firstDropped = digit;
                continue;
            }
            if (seenSep) ++scale;
            v = v * 10 + digit;
            // Reached only for integer digits or a sign-less overflow before the separator: too
            // many whole digits is a failure, not a rounding.
            if (v > kMax) return std::nullopt;
        } else if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && !seenSep) {
            seenSep = true;
        } else {
            return std::nullopt;
        }
    }
    // A sign or separator alone, such as "-" or ".", has no digit and is refused.
    if (!seenDigit) return std::nullopt;
    if (firstDropped >= 5) {
        // Only v == kMax fails here. One decimal is dropped half up instead, which always leaves
        // room.
        if (v + 1 > kMax) {
            // Rounding up would not fit: give up one more decimal.
            if (scale == 0) return std::nullopt;
            v = dropDigits(v, 1, Rounding::HalfUp);
            --scale;
        } else {
            ++v;
        }
    }
    // "-0" and "-0.00" yield zero units, so there is no negative zero.
    return Decimal(static_cast<std::int64_t>(neg ? -v : v), scale);
}

Decimal Decimal::parse(const QString& text) {
    auto d = tryParse(text);
    if (!d) throw DecimalError("not a number: " + text.toStdString());
    return *d;
}

Decimal Decimal::rescaled(int scale, Rounding mode) const {
    checkScale(scale);
    // Widening is exact; narrowing rounds. Example: (1235,3) to scale 2 with HalfEven gives q=123
    // with a tie, and q is odd, so the result is 1.24.
    if (scale >= m_scale) return Decimal(narrow(widen(*this, scale)), scale);
    return Decimal(narrow(dropDigits(m_units, m_scale - scale, mode)), scale);
}

Decimal Decimal::operator-() const {
    // Negation overflows only for the smallest units value; refuse it like any other overflow.
    return Decimal(narrow(-i128(m_units)), m_scale);
}

Decimal operator+(const Decimal& a, const Decimal& b) {
    int s = std::max(a.m_scale, b.m_scale);
    // Example: 1.5 + 0.25 becomes 150 + 25 at scale 2, that is 1.75; the 128-bit sum cannot
    // overflow before narrow.
    return Decimal(narrow(widen(a, s) + widen(b, s)), s);
}

Decimal operator-(const Decimal& a, const Decimal& b) {
    int s = std::max(a.m_scale, b.m_scale);
    return Decimal(narrow(widen(a, s) - widen(b, s)), s);
}

Decimal operator*(const Decimal& a, const Decimal& b) {
    // The product of two int64 values always fits in 128 bits.
    i128 p = (i128)a.m_units * (i128)b.m_units;
    int s = a.m_scale + b.m_scale;
    if (s > Decimal::MaxScale) {
        p = dropDigits(p, s - Decimal::MaxScale, Decimal::Rounding::HalfUp);
        s = Decimal::MaxScale;
    }
    // Keep the result in range by shedding surplus decimals before giving up.
    while ((p > std::numeric_limits<std::int64_t>::max() || p < std::numeric_limits<std::int64_t>::min()) &&
           s > std::max(a.m_scale, b.m_scale)) {
        p = dropDigits(p, 1, Decimal::Rounding::HalfUp);
        --s;
    }
    return Decimal(narrow(p), s);
}

Decimal Decimal::divided(const Decimal& by, int scale, Rounding mode) const {
    checkScale(scale);
    if (by.m_units == 0) throw DecimalError("division by zero");
    // this/by = (u1/10^s1)/(u2/10^s2); the quotient at `scale` is u1*10^(scale+s2-s1)/u2.
    i128 num = m_units;
    i128 den = by.m_units;
    // Both stay far inside 128 bits unless the scales are extreme; then it is an overflow.
    constexpr i128 kLimit = (std::numeric_limits<i128>::max)() / 10;
    // The exponent scale+s2-s1 scales the numerator when positive and the denominator when
    // negative. Example: 1/3 at scale 2 gives num=100 and den=3, so q=33 and r=1; 2 < 3, so the
    // result is 0.33.
    for (int e = scale + by.m_scale - m_scale; e > 0; --e) {
        if (num > kLimit || num < -kLimit) throw DecimalError("decimal value out of range");
        num *= 10;
    }
    for (int e = scale + by.m_scale - m_scale; e < 0; ++e) {
        if (den > kLimit || den < -kLimit) throw DecimalError("decimal value out of range");
        den *= 10;
    }
    i128 q = num / den;
    i128 r = num % den;
    if (r != 0 && mode != Rounding::Down) {
        i128 twiceR = (r < 0 ? -r : r) * 2;
        i128 absDen = den < 0 ? -den : den;
        bool up = twiceR > absDen || (twiceR == absDen && (mode == Rounding::HalfUp || q % 2 != 0));
        // The quotient was truncated toward zero, so rounding up moves it away from zero in the
        // sign of the true quotient.
        if (up) q += ((num < 0) != (den < 0)) ? -1 : 1;
    }
    return Decimal(narrow(q), scale);
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
    int s = std::max(a.m_scale, b.m_scale);
    // Comparison is exact at the common scale, so 1.50 and 1.5 are equal.
    i128 x = widen(a, s), y = widen(b, s);
    return x < y ? std::strong_ordering::less
                 : (x > y ? std::strong_ordering::greater : std::strong_ordering::equal);
}

double Decimal::toDouble() const {
    // The result is approximate: both sides are converted to double before dividing.
    return static_cast<double>(m_units) / static_cast<double>(kPow10[m_scale]);
}

std::int64_t Decimal::truncated() const {
    return m_units / kPow10[m_scale];
}

QString Decimal::toString(QChar sep) const {
    i128 v = m_units;
    bool neg = v < 0;
    // In 128 bits the negation is exact even for the smallest int64 units.
    if (neg) v = -v;
    QString digits;
    if (v == 0) digits = QStringLiteral("0");
    while (v > 0) {
        digits.prepend(QChar('0' + int(v % 10)));
        v /= 10;
    }
    // The zeros in front leave at least one digit before the separator: (5,3) goes "5", then
    // "0005", then "0.005".
    while (digits.size() <= m_scale)
        digits.prepend(QLatin1Char('0'));
    QString out = m_scale > 0 ? digits.left(digits.size() - m_scale) + sep + digits.right(m_scale) : digits;
    if (neg && m_units != 0) out.prepend(QLatin1Char('-'));
    return out;
}

QString Decimal::toPlainString(QChar sep) const {
    QString s = toString(sep);
    // With scale 0 there is no separator, so trailing zeros of a whole number such as "100" must
    // stay.
    if (m_scale == 0) return s;
    // Example: (12500,3) goes "12.500" to "12.5"; (7000,3) goes "7.000" to "7." and then "7".
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(sep)) s.chop(1);
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s;
}

} // namespace orv

namespace {
// A decimal carried in a QVariant converts to its text, so generic display code never shows "".
const bool decimalToStringRegistered =
    QMetaType::registerConverter<orv::Decimal, QString>([](const orv::Decimal& d) { return d.toString(); });
} // namespace
