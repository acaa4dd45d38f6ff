/*
 * Table-driven tests for the data module's pure field helpers and for the named-statement loader.
 * Each case pairs an input with the exact expected text, colour or mapping, and a failing check
 * prints its input. No database is needed, so these rules are pinned down apart from the module.
 */
#include "app/dm/FieldRules.h"
#include "app/dm/DmStatements.h"

#include <gtest/gtest.h>

using namespace orv::dm;

namespace {

// Parsing from text keeps boundary values such as half a kopeck exact instead of subject to binary
// rounding.
orv::Decimal dec(const char* s) {
    return orv::Decimal::parse(QString::fromLatin1(s));
}

} // namespace

TEST(MapDocumentCode, OldCodesMapToTheNewClassifier) {
    const struct {
        const char* old;
        const char* mapped;
    } cases[] = {
        {"1011", "01011"},
        {"1015", "01017"},
        {"1014", "01151"},
        {"1012", "01161"},
        {"1016", "01171"},
        {"1013", "01251"},
        {"2023", "09013"},
        {"2011", "02011"},
        {"2012", "02013"},
        {"2013", "02013"},
        {"2014", "02014"},
        {"2015", "02015"},
        {"2016", "02016"},
        {"2017", "02017"},
        {"2018", "02018"},
        {"2019", "02019"},
        {"2020", "02020"},
        {"2021", "02021"},
        {"2022", "02022"},
        {"6350", "01021"},
        {"2024", "02024"},
        {"2025", "02025"},
        {"2099", "02099"},
        {"4011", "03011"},
        {"4012", "03012"},
        {"4021", "04021"},
        {"6111", "01191"},
        {"6140", "01205"},
        {"6212", "01154"},
        {"6351", "01021"},
        // anything else comes back as it is
        {"2026", "2026"},
        {"02017", "02017"},
        {"", ""},
        {" 2017", " 2017"},
        {"09999", "09999"},
    };
    // Listed codes map to fixed replacements, several old codes sharing one new code. Codes not
    // listed pass through unchanged: already five-character ones, empty text and text with a
    // leading blank. This shows the mapping neither trims nor pads.
    for (const auto& c : cases)
        EXPECT_EQ(MapDocumentCode(QString::fromLatin1(c.old)), QString::fromLatin1(c.mapped)) << c.old;
}

TEST(DefaultDogG44Num, FollowsTheClassifierOfTheOutsideTable) {
    // The flag chooses between the five-character and the four-character form of the same default
    // code.
    EXPECT_EQ(DefaultDogG44Num(true), QStringLiteral("02017"));
    EXPECT_EQ(DefaultDogG44Num(false), QStringLiteral("2017"));
}

TEST(NumBfFromNumBf20, ShortensTheTwentyCharacterNumber) {
    const struct {
        const char* numBf20;
        const char* numBf;
    } cases[] = {
        {"", ""},
        {"12345", "12345"},
        {"1234567890", "1234567890"},           // 10: whole
        {"ABCDEFGHIJK", "BCDEFGHIJK"},          // 11: last 10
        {"2024/0012345", "2024012345"},         // 12: characters 1-4 and 7-12
        {"ABCDEFGHIJKLM", "DEFGHIJKLM"},        // 13: last 10
        {"00000000001234567890", "1234567890"}, // 20: last 10
    };
    // The cases reach each length branch; for instance the 12-character "2024/0012345" keeps
    // "2024" and "012345", giving "2024012345" without the separator. Every result is also checked
    // to be at most ten characters.
    for (const auto& c : cases) {
        const QString got = NumBfFromNumBf20(QString::fromLatin1(c.numBf20));
        EXPECT_EQ(got, QString::fromLatin1(c.numBf)) << c.numBf20;
        EXPECT_LE(got.size(), 10) << c.numBf20;
    }
}

TEST(FormatGTDSumIfKnown, ShowsKnownSumsWithTwoDecimals) {
    // Thousand groups are expected to be separated by a non-breaking space, with a comma as the
    // decimal sign.
    const QString nb(QChar(0x00A0));
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("???"), QStringLiteral("???")},
        {QString(), QString()},
        {QStringLiteral("0"), QStringLiteral("0,00")},
        {QStringLiteral("12.5"), QStringLiteral("12,50")},
        {QStringLiteral("1234567.891"),
         QStringLiteral("1") + nb + QStringLiteral("234") + nb + QStringLiteral("567,89")},
        {QStringLiteral("-1000"), QStringLiteral("-1") + nb + QStringLiteral("000,00")},
        {QStringLiteral("7,25"), QStringLiteral("7,25")},
        {QStringLiteral("н/д"), QStringLiteral("н/д")},
    };
    // Numeric text is reformatted with two decimals after rounding, so 1234.567891 becomes 1 234
    // 567,89. Placeholders and empty text come back untouched, and "7,25" comes back the same.
    for (const auto& c : cases)
        EXPECT_EQ(FormatGTDSumIfKnown(c.in), c.out) << c.in.toStdString();
}

TEST(BalanceLabel, RedForAnyDebtBeyondHalfAKopeck) {
    // An arbitrary colour, so the check shows that the caller's own colour is returned whenever
    // there is no debt.
    const QColor text(1, 2, 3);
    const struct {
        const char* balance;
        bool red;
    } cases[] = {
        {"-1000", true},   {"-1", true}, {"-0.99", true}, {"-0.01", true},   {"-0.005", false},
        {"-0.004", false}, {"0", false}, {"0.01", false}, {"250.00", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BalanceIsDebt(dec(c.balance)), c.red) << c.balance;
        // The predicate and the colour agree on every case: -0.005 and -0.004 stay in the given
        // colour while -0.01 turns red, and zero and credits are never red.
        EXPECT_EQ(BalanceLabelColor(dec(c.balance), text), c.red ? QColor(255, 0, 0) : text) << c.balance;
    }
}

TEST(CommissionCurrencyName, KnowsRoublesDollarsAndEuros) {
    EXPECT_EQ(CommissionCurrencyName(QStringLiteral("810")), QStringLiteral("RUB"));
    EXPECT_EQ(CommissionCurrencyName(QStringLiteral("840")), QStringLiteral("USD"));
    EXPECT_EQ(CommissionCurrencyName(QStringLiteral("978")), QStringLiteral("EUR"));
    // Only three codes get names; any other code, and empty text, give an empty string.
    EXPECT_EQ(CommissionCurrencyName(QStringLiteral("643")), QString());
    EXPECT_EQ(CommissionCurrencyName(QString()), QString());
}

TEST(DmStatements, SplitsNamedSections) {
    const auto s = DmStatements::fromText(QStringLiteral(
        "-- heading comment\n-- @name first\nSELECT 1\nFROM A\n\n-- @name Second\nSELECT 2\n"));
    EXPECT_EQ(s.size(), 2);
    EXPECT_EQ(s.text(QStringLiteral("FIRST")), QStringLiteral("SELECT 1\nFROM A"));
    EXPECT_EQ(s.text(QStringLiteral("second")), QStringLiteral("SELECT 2"));
    EXPECT_THROW(s.text(QStringLiteral("third")), std::logic_error);
    // The program's own file is there as a resource.
    EXPECT_TRUE(DmStatements::instance().contains(QStringLiteral("qOrganiz")));
}
