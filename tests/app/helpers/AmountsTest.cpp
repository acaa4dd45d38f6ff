/*
 * Checks the money helpers on exact decimals parsed from text and, where there is a double
 * overload, on doubles too. Covered are amounts in words, rounding to kopecks, to a power of ten,
 * half up and by tenths, integer powers, and trimmed number formatting. Cases sit on the
 * boundaries: exact halves, values just below a half, the largest and smallest supported amounts,
 * negatives and zero.
 */
#include "app/helpers/Amounts.h"

#include <gtest/gtest.h>

using orv::Decimal;

namespace {

// Parsing from text keeps values like 0.995 exact, so the half-kopeck cases test the rounding
// itself rather than binary error.
Decimal dec(const char* s) {
    return Decimal::parse(QString::fromUtf8(s));
}

TEST(SumInWords, WritesRoublesAndKopecks) {
    struct Case {
        const char* amount;
        const char* words;
    } cases[] = {
        {"0.99", ""},
        {"0.994", ""},
        {"0", ""},
        {"-5", ""},
        {"1", "(Один рубль 00 копеек)"},
        {"1234.50", "(Одна тысяча двести тридцать четыре рубля 50 копеек)"},
        {"21.01", "(Двадцать один рубль 01 копейка)"},
        {"11.11", "(Одиннадцать рублей 11 копеек)"},
        {"12.13", "(Двенадцать рублей 13 копеек)"},
        {"22.22", "(Двадцать два рубля 22 копейки)"},
        {"15.05", "(Пятнадцать рублей 05 копеек)"},
        {"111.14", "(Сто одиннадцать рублей 14 копеек)"},
        {"2000", "(Две тысячи рублей 00 копеек)"},
        {"10000", "(Десять тысяч рублей 00 копеек)"},
        {"11000", "(Одиннадцать тысяч рублей 00 копеек)"},
        {"120000", "(Сто двадцать тысяч рублей 00 копеек)"},
        {"1000000", "(Один миллион рублей 00 копеек)"},
        {"1001000", "(Один миллион одна тысяча рублей 00 копеек)"},
        {"3000000", "(Три миллиона рублей 00 копеек)"},
        {"15000000", "(Пятнадцать миллионов рублей 00 копеек)"},
        {"2002002002", "(Два миллиарда два миллиона две тысячи два рубля 00 копеек)"},
        {"5000000000.31", "(Пять миллиардов рублей 31 копейка)"},
        {"999999999999.99", "(Девятьсот девяносто девять миллиардов девятьсот девяносто девять миллионов "
                            "девятьсот девяносто девять "
                            "тысяч девятьсот девяносто девять рублей 99 копеек)"},
        {"1000000000000", ""},
        {"9000000000000000000", ""},
        {"-9000000000000000000", ""},
        // Rounded to kopecks once, then split: never "100 копеек".
        {"2.9999999", "(Три рубля 00 копеек)"},
        {"0.995", "(Один рубль 00 копеек)"},
        {"1.125", "(Один рубль 12 копеек)"},
        {"1.135", "(Один рубль 14 копеек)"},
    };
    // Amounts under one rouble, negatives and those of a trillion or more give empty text. 0.99
    // and 0.994 are empty but 0.995 is not, so the one-rouble limit is checked after rounding.
    // Halves here go to the even kopeck (1.125 gives 12, 1.135 gives 14), unlike Round2 below,
    // where 0.125 gives 0.13.
    for (const Case& c : cases)
        EXPECT_EQ(orv::SumInWords(dec(c.amount)), QString::fromUtf8(c.words)) << c.amount;

    // The double overload follows the same rules; 1e15 and 9.5e12 lie above the trillion limit and
    // give empty text.
    EXPECT_EQ(orv::SumInWords(1234.5),
              QStringLiteral("(Одна тысяча двести тридцать четыре рубля 50 копеек)"));
    EXPECT_EQ(orv::SumInWords(2.9999999), QStringLiteral("(Три рубля 00 копеек)"));
    EXPECT_EQ(orv::SumInWords(0.99), QString());
    EXPECT_EQ(orv::SumInWords(1e15), QString());
    EXPECT_EQ(orv::SumInWords(9.5e12), QString()) << "13 digits, too many for the kopecks' decimal too";
}

TEST(Round2, HalvesOfACentGoAwayFromZero) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"0.125", "0.13"},
        {"-0.125", "-0.13"},
        {"0.005", "0.01"},
        {"-0.005", "-0.01"},
        {"0.0049", "0.00"},
        {"0.12495", "0.13"},
        {"-0.12495", "-0.13"},
        {"0.12494", "0.12"},
        {"1.005", "1.01"},
        {"2.5", "2.50"},
        {"21474836.46", "21474836.46"},
        {"21474836.47", "21474836.47"},
        {"21474836.475", "21474836.48"},
        {"123456789012.345", "123456789012.35"},
        {"-123456789012.344", "-123456789012.34"},
    };
    // Results always carry two decimals ("2.5" gives "2.50"), and exact halves go away from zero
    // for both signs. 0.12495 gives 0.13 while 0.12494 gives 0.12, which matches rounding first to
    // three places (0.125, 0.124) and then to two.
    for (const Case& c : cases)
        EXPECT_EQ(orv::Round2(dec(c.in)).toString(), QString::fromUtf8(c.out)) << c.in;

    struct DoubleCase {
        double in;
        const char* out;
    } doubles[] = {
        {1.005, "1.01"},
        {-1.005, "-1.01"},
        {2.675, "2.68"},
        {0.125, "0.13"},
        {-0.125, "-0.13"},
        {0.1 + 0.2, "0.30"},
        {21474836.46, "21474836.46"},
        {21474836.47, "21474836.47"},
        {98765432109.875, "98765432109.88"},
    };
    // The double overload must give the answer written in the literal: 1.005 and 2.675 round up
    // even though their nearest binary values lie just below the half, and 0.1 + 0.2 gives 0.30.
    for (const DoubleCase& c : doubles)
        EXPECT_EQ(orv::Round2(c.in).toString(), QString::fromUtf8(c.out)) << c.in;
    // A double as large as 1e17 does not fit, and the call throws DecimalError instead of
    // returning a value.
    EXPECT_THROW(orv::Round2(1e17), orv::DecimalError);
}

TEST(Rounding, PowerHalfUpAndIntegerPowers) {
    struct Case {
        int digit;
        const char* in;
        const char* out;
    } cases[] = {
        {-2, "1.005", "1.01"},   {-2, "2.344", "2.34"},   {-2, "0", "0.00"},    {-2, "5", "5.00"},
        {-2, "-1.235", "-1.24"}, {-2, "-1.239", "-1.24"}, {0, "2.5", "3"},      {0, "2.49", "2"},
        {1, "25", "30"},         {1, "24.9", "20"},       {2, "149.99", "100"}, {2, "150", "200"},
    };
    // digit is the power of ten to round to: -2 keeps kopecks, 0 whole units, 1 tens and 2
    // hundreds. The result has that many places ("0" gives "0.00"), and halves go away from zero,
    // so 25 at power 1 gives 30 and -1.235 at -2 gives -1.24.
    for (const Case& c : cases)
        EXPECT_EQ(orv::RoundToPower(c.digit, dec(c.in)).toString(), QString::fromUtf8(c.out))
            << c.digit << " " << c.in;

    struct HalfCase {
        double in;
        double out;
    } halves[] = {{2.5, 3}, {2.4, 2}, {0.5, 1}, {0, 0}, {-2.5, -3}, {-1.7, -2}, {-1.2, -1}};
    // Both overloads send halves away from zero on the negative side as well (-2.5 gives -3) and
    // every other value to the nearest integer.
    for (const HalfCase& c : halves) {
        EXPECT_EQ(orv::RoundHalfUp(c.in), c.out) << c.in;
        EXPECT_EQ(orv::RoundHalfUp(Decimal::fromDouble(c.in, 1)), Decimal::fromDouble(c.out, 0)) << c.in;
    }

    struct PowerCase {
        int n;
        double x;
        double out;
    } powers[] = {{0, 5, 1},  {0, 0, 1},     {3, 2, 8},      {1, -3, -3},
                  {2, -3, 9}, {-1, 4, 0.25}, {-3, 2, 0.125}, {-2, 10, 0.01}};
    // n = 0 gives 1 even for x = 0, and a negative n gives reciprocals, so -3 and 2 give 0.125; 0
    // raised to a negative power throws domain_error.
    for (const PowerCase& c : powers)
        EXPECT_DOUBLE_EQ(orv::PowerInt(c.n, c.x), c.out) << c.n << " " << c.x;
    EXPECT_THROW(orv::PowerInt(-1, 0), std::domain_error);
}

TEST(RoundByTenths, DropsHundredthsThenRoundsOnTheTenth) {
    struct Case {
        const char* in;
        int out;
    } cases[] = {
        {"2.55", 2},       {"2.59", 2},       {"2.6", 3},   {"0.5", 0},   {"0.6", 1},    {"0", 0},
        {"1234.56", 1234}, {"1234.65", 1235}, {"9.99", 10}, {"-2.6", -3}, {"-2.59", -2}, {"-0.5", 0},
    };
    // Hundredths are dropped before rounding on the tenth, so 2.59 becomes 2.5 and then 2, while
    // 2.6 gives 3. Only a tenth of 6 or more moves away from zero: 0.5 and -0.5 both give 0,
    // 1234.65 gives 1235, and 9.99 gives 10.
    for (const Case& c : cases)
        EXPECT_EQ(orv::RoundByTenths(dec(c.in)), Decimal::fromInt(c.out)) << c.in;
}

TEST(FloatToStrN, FormatsWithTrimmedDecimals) {
    struct Case {
        double x;
        int decimals;
        bool showZero;
        const char* out;
    } cases[] = {
        {2.50, 2, false, "2,5"},
        {0, 2, false, ""},
        {0, 2, true, "0"},
        {1234.567, 2, false, "1234,57"},
        {2.675, 2, false, "2,68"},
        {1.005, 2, false, "1,01"},
        {-0.001, 2, true, "0"},
        {-0.001, 2, false, ""},
        {10, 0, false, "10"},
        {2.5, 0, false, "3"},
        {-2.5, 0, false, "-3"},
        {9.999, 2, false, "10"},
        {99.995, 2, false, "100"},
        {123.4, 3, false, "123,4"},
        {0.1 + 0.2, -1, false, "0,3"},
        {1.5, -1, false, "1,5"},
        {0, -1, false, ""},
        {1e20, -1, false, "1E20"},
        {-12.25, 1, false, "-12,3"},
        {0.00001234, 6, false, "0,000012"},
        {1e20, 0, false, "100000000000000000000"},
    };
    // decimals caps the shown places and trailing zeros are cut, with a comma as the default
    // separator. A value that rounds to zero is empty unless showZero is set, and then shows "0"
    // without a minus sign. decimals -1 shows as many places as needed, putting 1e20 in exponent
    // form, while 0 places writes it out in full.
    for (const Case& c : cases)
        EXPECT_EQ(orv::FloatToStrN(c.x, c.decimals, c.showZero), QString::fromUtf8(c.out))
            << c.x << " " << c.decimals;
    // An explicit separator argument replaces the default comma.
    EXPECT_EQ(orv::FloatToStrN(2.5, 2, false, QLatin1Char('.')), "2.5");

    struct DecimalCase {
        const char* x;
        int decimals;
        bool showZero;
        const char* out;
    } decimals[] = {
        {"2.50", 2, false, "2,5"},         {"0.00", 2, false, ""},      {"0.00", 2, true, "0"},
        {"1234.565", 2, false, "1234,57"}, {"-0.004", 2, true, "0"},    {"10", 0, false, "10"},
        {"10.5", 0, false, "11"},          {"12.5", -1, false, "12,5"}, {"7", 3, false, "7"},
        {"-99.999", 2, false, "-100"},
    };
    // The decimal overload keeps the same rules: 1234.565 gives 1234,57, 10.5 at 0 places gives
    // 11, and -99.999 gives -100.
    for (const DecimalCase& c : decimals)
        EXPECT_EQ(orv::FloatToStrN(dec(c.x), c.decimals, c.showZero), QString::fromUtf8(c.out))
            << c.x << " " << c.decimals;
}

} // namespace
