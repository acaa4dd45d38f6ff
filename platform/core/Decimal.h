#pragma once
// Exact decimal numbers for money, rates and weights: a 64-bit integer scaled by 10^scale.
// Never converted through double for storage or comparison.

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace orv {

class DecimalError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Decimal {
public:
    static constexpr int MaxScale = 18;

    enum class Rounding { HalfUp, HalfEven, Down };

    constexpr Decimal() = default;
    // The integer `units` counted in 10^-scale: Decimal(12345, 2) is 123.45.
    Decimal(std::int64_t units, int scale);
    static Decimal fromInt(std::int64_t v) { return Decimal(v, 0); }
    // Nearest decimal of the given scale (half away from zero); for values that came as double
    // from outside (a spreadsheet cell, a user's typed formula result).
    static Decimal fromDouble(double v, int scale);
    // Parses "-1234.56", "1234,56", "+0.5", " 12 ". Throws DecimalError on anything else
    // or when the value does not fit.
    static Decimal parse(const QString& text);
    static std::optional<Decimal> tryParse(const QString& text);

    std::int64_t units() const { return m_units; }
    int scale() const { return m_scale; }
    bool isZero() const { return m_units == 0; }
    bool isNegative() const { return m_units < 0; }
    int sign() const { return m_units > 0 ? 1 : (m_units < 0 ? -1 : 0); }

    // The same value at another scale; scaling down rounds by `mode`. Throws on overflow.
    Decimal rescaled(int scale, Rounding mode = Rounding::HalfUp) const;
    Decimal rounded(int scale, Rounding mode = Rounding::HalfUp) const { return rescaled(scale, mode); }
    // The smallest units value has no positive counterpart: both throw DecimalError for it.
    Decimal abs() const { return m_units < 0 ? -*this : *this; }
    Decimal operator-() const;

    // Sums keep the larger scale; products are exact to scale a+b and then, when that passes
    // MaxScale, rounded half up to MaxScale. Overflow throws DecimalError.
    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    Decimal& operator+=(const Decimal& o) { return *this = *this + o; }
    Decimal& operator-=(const Decimal& o) { return *this = *this - o; }
    // Quotient rounded to `scale` decimals.
    Decimal divided(const Decimal& by, int scale, Rounding mode = Rounding::HalfUp) const;

    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);
    friend bool operator==(const Decimal& a, const Decimal& b) { return (a <=> b) == 0; }

    double toDouble() const;
    // Whole part, truncated toward zero.
    std::int64_t truncated() const;
    // "-1234.50" with all `scale` decimals and the given separator.
    QString toString(QChar decimalSeparator = QLatin1Char('.')) const;
    // Like toString but with trailing zeros (and a bare separator) dropped: "12.5", "7".
    QString toPlainString(QChar decimalSeparator = QLatin1Char('.')) const;

private:
    std::int64_t m_units = 0;
    int m_scale = 0;
};

} // namespace orv
