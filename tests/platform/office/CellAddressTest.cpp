/*
 * Checks parsing of cell addresses and ranges into CellRange values, and conversion between column
 * numbers and letters. As the cases show, a CellRange lists first row, first column, last row,
 * last column: A4:Q20 is {4, 1, 20, 17}.
 */
#include "platform/office/CellAddress.h"
#include "platform/office/OfficeError.h"

#include <gtest/gtest.h>

using namespace orv::office;

TEST(CellAddress, ParsesCellsAndRanges) {
    struct Case {
        const char* text;
        std::optional<CellRange> expected;
    };
    // Bad input must give nullopt rather than throw: empty text, row 0, digits before letters, a
    // second corner with no row, three corners, or a non-Latin letter.
    const Case cases[] = {
        {"A1", CellRange{1, 1, 1, 1}},
        {"b7", CellRange{7, 2, 7, 2}},
        {"$Q$12", CellRange{12, 17, 12, 17}},
        {"AA3", CellRange{3, 27, 3, 27}},
        {"A4:Q20", CellRange{4, 1, 20, 17}},
        {"C5:A1", CellRange{1, 1, 5, 3}}, // corners in any order
        {" D2 ", CellRange{2, 4, 2, 4}},
        {"", std::nullopt},
        {"A0", std::nullopt},
        {"1A", std::nullopt},
        {"A1:B", std::nullopt},
        {"A1:B2:C3", std::nullopt},
        {"Ж5", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseRange(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(CellAddress, ColumnLettersRoundTrip) {
    // Columns use base 26 without a zero digit: Z is 26, AA is 27, and AAA is 703 because 26 + 26
    // × 26 = 702 names fit in one or two letters.
    const std::pair<int, const char*> cases[] = {{1, "A"},   {17, "Q"},  {26, "Z"},
                                                 {27, "AA"}, {52, "AZ"}, {703, "AAA"}};
    for (const auto& [n, letters] : cases) {
        EXPECT_EQ(columnLetters(n), QString::fromLatin1(letters));
        EXPECT_EQ(columnNumber(QString::fromLatin1(letters)), n);
    }
    // Column 0 has no letters, and text containing a digit is not a column, which yields 0.
    EXPECT_EQ(columnLetters(0), QString());
    EXPECT_EQ(columnNumber(QStringLiteral("A1")), 0);
    EXPECT_EQ(rangeName(CellRange{4, 1, 20, 17}), QStringLiteral("A4:Q20"));
    EXPECT_EQ(rangeName(CellRange::cell(3, 2)), QStringLiteral("B3"));
    // Unlike parseRange, rangeOf is expected to throw OfficeError on text it cannot parse.
    EXPECT_THROW(rangeOf(QStringLiteral("nonsense")), OfficeError);
}
