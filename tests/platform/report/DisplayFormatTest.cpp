/*
 * Checks how DisplayFormat turns numbers, dates and report values into display text from format
 * strings. The expected output uses a comma as the decimal separator and a non-breaking space
 * between digit groups. Slash-separated date codes print with dots. A null value, including an
 * invalid date, prints as empty text.
 */
#include "platform/report/DisplayFormat.h"

#include <gtest/gtest.h>

using namespace orv;
using namespace orv::report;

namespace {
// The group separator the expected numbers contain is U+00A0, a non-breaking space, so a plain
// space in an expectation would not match.
const QString nb(QChar(0xA0));
}

TEST(ReportDisplayFormat, Numbers) {
    struct Case {
        const char* value;
        const char* format;
        QString expected;
    };
    // Worked cases: 1234.565 rounds up to 1234,57. -0.004 gives 0,00 with no minus sign. 999.999
    // carries into 1000,00 and then appends the quoted literal. The third ;-section is used only
    // for zero.
    const Case cases[] = {
        {"1234.5", "0.00", "1234,50"},
        {"1234.565", "0.00", "1234,57"},
        {"-1234.5", "0.00", "-1234,50"},
        {"1234567.891", "#,0.00", "1" + nb + "234" + nb + "567,89"},
        {"-1234.5", "#,0.00;-#,0.00", "-1" + nb + "234,50"},
        {"0", "#,0.00;-#,0.00;\"ноль\"", "ноль"},
        {"0.004", "0.00", "0,00"},
        {"-0.004", "0.00", "0,00"},
        {"12.5", "0.##", "12,5"},
        {"12", "0.##", "12"},
        {"0.5", "#.00", ",50"},
        {"7", "000", "007"},
        {"1234", "#,##0", "1" + nb + "234"},
        {"999.999", "0.00\" руб.\"", "1000,00 руб."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DisplayFormat::formatNumber(Decimal::parse(c.value), c.format), c.expected)
            << c.value << " " << c.format;
}

TEST(ReportDisplayFormat, DatesAndValues) {
    const QDateTime t(QDate(2024, 1, 9), QTime(8, 5, 3));
    // Here mm is the month and nn the minutes, as the next line shows.
    EXPECT_EQ(DisplayFormat::formatDateTime(t, "dd/mm/yyyy"), "09.01.2024");
    EXPECT_EQ(DisplayFormat::formatDateTime(t, "dd/mm/yyyy hh:nn"), "09.01.2024 08:05");
    EXPECT_EQ(DisplayFormat::formatDateTime(t, "d/m/yy h:n:s"), "9.1.24 8:5:3");
    EXPECT_EQ(DisplayFormat::formatDateTime(t, "dd 'г.'"), "09 г.");

    EXPECT_EQ(DisplayFormat::formatValue(ReportValue(QDate(2024, 12, 31)), "dd/mm/yyyy"), "31.12.2024");
    // With an empty format a date still prints as dd.mm.yyyy.
    EXPECT_EQ(DisplayFormat::formatValue(ReportValue(QDate(2024, 12, 31)), ""), "31.12.2024");
    EXPECT_EQ(DisplayFormat::formatValue(ReportValue(QVariant(2.5)), "0.00"), "2,50");
    // Decimal(150, 2) is 150 scaled by two places, 1.50, which prints with both decimals kept.
    EXPECT_EQ(DisplayFormat::formatValue(ReportValue(Decimal(150, 2)), ""), "1,50");
    // A text value ignores a numeric format and prints unchanged.
    EXPECT_EQ(DisplayFormat::formatValue(ReportValue(QString("текст")), "0.00"), "текст");
    EXPECT_EQ(DisplayFormat::formatValue(ReportValue(), "0.00"), "");
    // A missing date is empty, not a date of year 0.
    EXPECT_EQ(DisplayFormat::formatValue(ReportValue(QDate()), "dd/mm/yyyy"), "");
    EXPECT_EQ(DisplayFormat::formatValue(ReportValue(QDateTime()), "dd/mm/yyyy hh:nn"), "");
    EXPECT_TRUE(ReportValue(QDate()).isNull());
    EXPECT_FALSE(ReportValue(QDate(2024, 1, 1)).isNull());
    // The double 0.1 + 0.2 is slightly above 0.3 and must still round to 0,30.
    EXPECT_EQ(DisplayFormat::formatValue(ReportValue(QVariant(0.1 + 0.2)), "0.00"), "0,30");
    // Small doubles are numbers too, not a text in exponent notation.
    EXPECT_EQ(DisplayFormat::formatValue(ReportValue(QVariant(0.00001)), "0.00"), "0,00");
    EXPECT_EQ(DisplayFormat::formatValue(ReportValue(QVariant(0.00005)), "0.0000"), "0,0001");
    EXPECT_EQ(ReportValue(QVariant(-0.00001)).toDecimal(), Decimal(-1, 5));
    // A double above 1e15 converts to the exact integer 1000000000000002 with no digits lost.
    EXPECT_EQ(ReportValue(QVariant(1e15 + 2)).toDecimal(), Decimal::fromInt(1000000000000002));
}
