/*
 * Runs formatNumber on Decimal values parsed from text and on doubles, and compares the result
 * with the strings grids show. These use a comma as the decimal point, no-break spaces between
 * thousands, ';' sections for negatives and zero, and quoted literal text.
 */
#include "platform/data/NumberFormat.h"

#include <gtest/gtest.h>

using orv::Decimal;
using orv::data::formatNumber;

namespace {

// Expands the '_' placeholder in expected strings into U+00A0.
QString nb(QString s) {
    return s.replace(QLatin1Char('_'), QChar(0x00A0));
}

struct MaskCase {
    const char* value;
    const char* mask;
    const char* expected; // '_' stands for the no-break space between thousands
};

TEST(DataNumberFormat, MasksAsTheGridsUseThem) {
    // 999.995 rounds up into a new thousands group, -0.001 rounds to zero and loses its sign, and
    // an empty mask prints the plain value.
    const MaskCase cases[] = {
        {"1234.5", "#,0.00", "1_234,50"},
        {"0", "#,0.00", "0,00"},
        {"-1234.567", "#,0.00", "-1_234,57"},
        {"1234567.891", "#,##0.00", "1_234_567,89"},
        {"999.995", "#,0.00", "1_000,00"},
        {"12.5", "0.####", "12,5"},
        {"12", "0.####", "12"},
        {"5", "000", "005"},
        {"0.5", "#.##", ",5"},
        {"-5", "0.00;(0.00)", "(5,00)"},
        {"0", "0.00;-0.00;\"ноль\"", "ноль"},
        {"1234.5", "", "1234,5"},
        {"-0.001", "0.00", "0,00"},
        {"42", "0 \"руб.\"", "42 руб."},
        {"-99999999999999.99", "#,0.00", "-99_999_999_999_999,99"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatNumber(Decimal::parse(QString::fromUtf8(c.value)), QString::fromUtf8(c.mask)),
                  nb(QString::fromUtf8(c.expected)))
            << c.value << " with " << c.mask;
    }
}

TEST(DataNumberFormat, DoublesRoundToTheMask) {
    EXPECT_EQ(formatNumber(1.005, QStringLiteral("0.00")), QStringLiteral("1,01"));
    EXPECT_EQ(formatNumber(2.5, QString()), QStringLiteral("2,5"));
}

} // namespace
