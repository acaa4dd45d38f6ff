/*
 * Tests the number parsers: LeadingNumberStr cuts the leading number out of a string for a given
 * decimal separator, LeadingFloat and ParseFloat turn it into a Decimal, and StrToFloatLenient
 * reads looser input. Failures surface as NumberConversionError, and expected values are written
 * with "." for Decimal::parse whatever separator the input uses.
 */
#include "app/helpers/NumberParsing.h"

#include <gtest/gtest.h>

using orv::Decimal;

namespace {

TEST(LeadingNumberStr, CutsAtTheFirstForeignCharacter) {
    struct Case {
        const char* in;
        char sep;
        const char* out;
    } cases[] = {
        {"  12.5kg", '.', "12.5"}, {"abc", '.', ""}, {"-3,5 руб", ',', "-3,5"},
        {"12,5", '.', "12"},       {"", '.', ""},    {".5x", '.', ".5"},
        {"1-2", '.', "1-2"},       {"  ", ',', ""},  {"x12", '.', ""},
    };
    // Leading blanks are dropped and sign characters are kept even inside the number, as in "1-2";
    // a separator other than the given one ends it, so "12,5" with "." gives "12".
    for (const Case& c : cases)
        EXPECT_EQ(orv::LeadingNumberStr(QString::fromUtf8(c.in), QLatin1Char(c.sep)),
                  QString::fromUtf8(c.out))
            << c.in;
}

TEST(LeadingFloat, ReadsTheLeadingNumberOrFails) {
    struct Case {
        const char* in;
        char sep;
        const char* value; // nullptr: a conversion error
    } cases[] = {
        {"12.5kg", '.', "12.5"}, {"abc", '.', "0"},     {"-3,5 руб", ',', "-3.5"}, {"  7 ", '.', "7"},
        {"5.", '.', "5"},        {".5", '.', "0.5"},    {"-", '.', nullptr},       {"1-2", '.', nullptr},
        {"1.2.3", '.', nullptr}, {"--1", '.', nullptr}, {"12,5", ',', "12.5"},     {"12,5", '.', "12"},
    };
    // A string with no leading number reads as 0, while a leading part that is not a well-formed
    // number, such as "-", "1-2" or "1.2.3", raises the error; both functions agree on every case.
    for (const Case& c : cases) {
        const QString in = QString::fromUtf8(c.in);
        if (c.value) {
            EXPECT_EQ(orv::LeadingFloat(in, QLatin1Char(c.sep)), Decimal::parse(c.value)) << c.in;
            EXPECT_EQ(orv::ParseFloat(in, QLatin1Char(c.sep)), Decimal::parse(c.value)) << c.in;
        } else {
            EXPECT_THROW(orv::LeadingFloat(in, QLatin1Char(c.sep)), orv::NumberConversionError) << c.in;
            EXPECT_THROW(orv::ParseFloat(in, QLatin1Char(c.sep)), orv::NumberConversionError) << c.in;
        }
    }
}

TEST(StrToFloatLenient, KeepsTheSignAndReadsBlanksAsThousands) {
    struct Case {
        const char* in;
        const char* value; // nullptr: a conversion error
    } cases[] = {
        {"12,5", "12.5"},   {"12.5", "12.5"},       {"1 234", "1234"},    {"1 234,5", "1234.5"},
        {"-5", "-5"},       {"-5,25", "-5.25"},     {"+7", "7"},          {" 42 ", "42"},
        {"5", "5"},         {"1\u00a0234", "1234"}, {"12/5", "12.5"},     {"", nullptr},
        {"  ", nullptr},    {"-", nullptr},         {"1.234,5", nullptr}, {"abc", nullptr},
        {"1,2,3", nullptr},
    };
    // Comma, dot and slash all act as the decimal point and plain or no-break blanks group
    // thousands; mixing comma and dot, a second comma, blank input or a lone sign is an error.
    for (const Case& c : cases) {
        const QString in = QString::fromUtf8(c.in);
        if (c.value)
            EXPECT_EQ(orv::StrToFloatLenient(in), Decimal::parse(c.value)) << c.in;
        else
            EXPECT_THROW(orv::StrToFloatLenient(in), orv::NumberConversionError) << c.in;
    }
    // The error keeps the rejected input in text().
    try {
        orv::StrToFloatLenient("1.234,5");
        FAIL();
    } catch (const orv::NumberConversionError& e) {
        EXPECT_EQ(e.text(), "1.234,5");
    }
}

} // namespace
