/*
 * Checks Decimal, a number built from a 64-bit count of units and a scale, so Decimal(-150, 2) is
 * -1.50. The tests cover parsing and printing, the three rounding modes, arithmetic and division,
 * conversion from double and from a QVariant. Results are compared as printed text or by Decimal
 * equality. Any result beyond the 64-bit range must throw DecimalError rather than wrap around.
 */
#include "platform/core/Decimal.h"

#include <QVariant>
#include <gtest/gtest.h>

using orv::Decimal;
using R = Decimal::Rounding;

TEST(Decimal, ParseAndPrint) {
    // A comma is accepted as the decimal point, spaces around the number are dropped and a leading
    // plus is allowed. Negative zero prints without its sign but keeps its scale.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"0", "0"},
        {"-0.00", "0.00"},
        {"1234,56", "1234.56"},
        {" -5 ", "-5"},
        {"+0.5", "0.5"},
        {"99999999999999.99", "99999999999999.99"},
        {"-99999999999999.99", "-99999999999999.99"},
        {"0.01", "0.01"},
    };
    for (auto& c : cases)
        EXPECT_EQ(Decimal::parse(QString::fromUtf8(c.in)).toString(), QString::fromUtf8(c.out)) << c.in;
    // More decimals than 64 bits hold: the value is kept, the decimals that do not fit rounded away.
    struct Long {
        const char* in;
        const char* value;
    } longer[] = {
        {"10.000000000000000000", "10"},
        {"-1234.5600000000000000000", "-1234.56"},
        {"12345678901.1234567891", "12345678901.12345679"},
        {"0.1234567890123456789", "0.123456789012345679"},
        {"-0.0000000000000000005", "-0.000000000000000001"},
    };
    for (auto& c : longer) {
        const auto d = Decimal::tryParse(QString::fromUtf8(c.in));
        ASSERT_TRUE(d) << c.in;
        EXPECT_EQ(*d, Decimal::parse(QString::fromUtf8(c.value)))
            << c.in << " gave " << d->toString().toStdString();
    }
    // Rejected inputs: empty text, two points, letters, exponent notation, a doubled sign, and 20
    // integer digits beyond 64 bits.
    for (const char* bad : {"", "1.2.3", "abc", "1e5", "--1", "99999999999999999999"})
        EXPECT_FALSE(Decimal::tryParse(QString::fromUtf8(bad))) << bad;
}

// HalfUp moves ties away from zero (-1.005 gives -1.01), HalfEven to the even digit (2.5 gives 2,
// 3.5 gives 4), and Down cuts toward zero.
TEST(Decimal, Rounding) {
    struct Case {
        const char* in;
        int scale;
        R mode;
        const char* out;
    } cases[] = {
        {"1.005", 2, R::HalfUp, "1.01"},   {"-1.005", 2, R::HalfUp, "-1.01"},
        {"1.005", 2, R::HalfEven, "1.00"}, {"1.015", 2, R::HalfEven, "1.02"},
        {"1.019", 2, R::Down, "1.01"},     {"-1.019", 2, R::Down, "-1.01"},
        {"2.5", 0, R::HalfEven, "2"},      {"3.5", 0, R::HalfEven, "4"},
        {"0.004", 2, R::HalfUp, "0.00"},
    };
    for (auto& c : cases)
        EXPECT_EQ(Decimal::parse(c.in).rescaled(c.scale, c.mode).toString(), QString::fromUtf8(c.out))
            << c.in;
}

TEST(Decimal, Arithmetic) {
    // Exact decimal sum: 0.1 plus 0.2 is exactly 0.3, unlike in double.
    EXPECT_EQ((Decimal::parse("0.1") + Decimal::parse("0.2")), Decimal::parse("0.3"));
    // The difference keeps the larger scale, 3, and the product adds the scales, 4 plus 0.
    EXPECT_EQ((Decimal::parse("10.00") - Decimal::parse("0.005")).toString(), "9.995");
    EXPECT_EQ((Decimal::parse("33.3333") * Decimal::parse("3")).toString(), "99.9999");
    EXPECT_EQ(Decimal::parse("100").divided(Decimal::parse("3"), 2).toString(), "33.33");
    EXPECT_EQ(Decimal::parse("-2").divided(Decimal::parse("3"), 2).toString(), "-0.67");
    // 1/8 is the tie 0.125, which is where the two modes part.
    EXPECT_EQ(Decimal::parse("1").divided(Decimal::parse("8"), 2, R::HalfEven).toString(), "0.12");
    EXPECT_EQ(Decimal::parse("1").divided(Decimal::parse("8"), 2, R::HalfUp).toString(), "0.13");
    EXPECT_THROW(Decimal::parse("1").divided(Decimal::parse("0"), 2), orv::DecimalError);
    EXPECT_THROW(Decimal(INT64_MAX, 0) + Decimal(1, 0), orv::DecimalError);
    // A quotient whose working value passes 128 bits is an overflow, not a wrong number.
    EXPECT_THROW(Decimal(INT64_MAX, 0).divided(Decimal(1, 18), 18), orv::DecimalError);
    // Five divided by 10^-18 is 5·10^18, just under INT64_MAX, so it fits at scale 0.
    EXPECT_EQ(Decimal(5, 0).divided(Decimal(1, 18), 0).toString(), "5000000000000000000");
    EXPECT_LT(Decimal::parse("-0.01"), Decimal::parse("0"));
    // Equality compares values, not scales.
    EXPECT_EQ(Decimal::parse("1.50"), Decimal::parse("1.5"));
}

// INT64_MIN has no positive counterpart, so negation, abs and subtraction from zero all throw.
// INT64_MAX negates without trouble.
TEST(Decimal, NegationAtTheLimitIsAnOverflow) {
    const Decimal smallest(INT64_MIN, 2);
    EXPECT_THROW(-smallest, orv::DecimalError);
    EXPECT_THROW(smallest.abs(), orv::DecimalError);
    EXPECT_THROW(Decimal(0, 2) - smallest, orv::DecimalError);
    const Decimal largest(INT64_MAX, 2);
    EXPECT_EQ((-largest).units(), -INT64_MAX);
    EXPECT_EQ((-largest).abs(), largest);
    EXPECT_EQ(Decimal(-150, 2).abs().toString(), "1.50");
}

TEST(Decimal, FromDoubleTakesTheNearestDecimal) {
    // The double nearest 1.005 lies just below it, yet the result is 1.01.
    EXPECT_EQ(Decimal::fromDouble(1.005, 2).toString(), "1.01");
    EXPECT_EQ(Decimal::fromDouble(0.1 + 0.2, 2).toString(), "0.30");
    EXPECT_EQ(Decimal::fromDouble(-2.675, 2).toString(), "-2.68");
    // toPlainString drops trailing zeros and uses the given separator.
    EXPECT_EQ(Decimal::parse("12.50").toPlainString(QChar(',')), "12,5");
}

TEST(Decimal, CarriedInAVariantConvertsToItsText) {
    const QVariant v = QVariant::fromValue(Decimal::parse("-1234.50"));
    // The variant's text keeps the scale, trailing zero included.
    EXPECT_EQ(v.toString(), QStringLiteral("-1234.50"));
}
