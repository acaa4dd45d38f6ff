// Column letters and the correction of a group's column sum.

#include "ExcelExportFixture.h"

#include "reports/excel/GroupTotals.h"
#include "reports/excel/MemoryExcelSheet.h"
#include "reports/excel/Thousands.h"

#include <gtest/gtest.h>

using namespace orv::excelexport;
using orv::excelexport::test::S;

// Columns 1 to 26 give one letter each; for 0 and 27 the output argument must stay as it was,
// which is why every case seeds it with "keep".
TEST(ExcelColumnLetter, OneToTwentySixOnly) {
    const struct {
        int column;
        const char* letter;
    } cases[] = {{1, "A"}, {4, "D"}, {17, "Q"}, {26, "Z"}, {27, "keep"}, {0, "keep"}};
    for (const auto& c : cases) {
        QString result = QStringLiteral("keep");
        ExcelColumnLetter(c.column, result);
        EXPECT_EQ(result, QString::fromLatin1(c.letter)) << c.column;
    }
}

namespace {

// A column G with amounts in thousands at rows 11.., tracked under position 6.
struct Column {
    MemoryExcelSheet sheet;
    GroupTotals totals;
    // Each cell is formatted as text and written to column G (7) from firstRow, and its parsed
    // amount is tracked under position 6 with its row; every cell must parse, as amountOf's result
    // is dereferenced.
    explicit Column(const QStringList& cells, int firstRow = 11) {
        totals.setFirstRow(firstRow);
        for (int i = 0; i < cells.size(); ++i) {
            sheet.setNumberFormat(CellRange::cell(firstRow + i, 7), QStringLiteral("@"));
            sheet.put(firstRow + i, 7, cells[i]);
            totals.track(6, *amountOf(cells[i]), firstRow + i);
        }
    }
};

} // namespace

// The total is compared with the sum of the tracked cells; one unit (0,01) above moves the first
// largest cell up, one unit below moves it down, and that cell gets the new text, a comment
// "old±0,01" and a red font. Example: 1,23 + 1,24 = 2,47 against 2,48 turns row 12 into 1,25.
TEST(ExcelGroupTotal, TheLargestCellTakesTheDifference) {
    const struct {
        const char* name;
        QStringList cells;
        const char* total;
        int row;           // corrected row, 0 for none
        const char* value; // its new value
        const char* comment;
    } cases[] = {
        {"equal", {"1,23", "1,24"}, "2,47", 0, nullptr, nullptr},
        {"equal in value, written otherwise", {"1,2", "1,1"}, "2,30", 0, nullptr, nullptr},
        {"one unit below", {"1,23", "1,24"}, "2,48", 12, "1,25", "1,24+0,01"},
        {"one unit above", {"1,26", "1,26"}, "2,51", 11, "1,25", "1,26-0,01"},
        {"first of equal maxima", {"0,5", "1,23", "1,23"}, "2,97", 12, "1,24", "1,23+0,01"},
        {"no amount above zero: the group's first row", {"0", "0"}, "0,01", 11, "0,01", "0+0,01"},
        {"total that is no number", {"1,23"}, "", 0, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        Column col(c.cells);
        // Snapshots the texts before the correction so every untouched row can be checked as
        // unchanged.
        const QList<QString> before = [&] {
            QList<QString> v;
            for (int i = 0; i < c.cells.size(); ++i)
                v << col.sheet.text(11 + i, 7);
            return v;
        }();
        col.totals.CorrectGroupTotal(col.sheet, 6, QStringLiteral("G"), S(c.total));
        for (int i = 0; i < c.cells.size(); ++i) {
            const int row = 11 + i;
            if (row == c.row) {
                EXPECT_EQ(col.sheet.text(row, 7), S(c.value)) << c.name;
                EXPECT_EQ(col.sheet.comment(row, 7), S(c.comment)) << c.name;
                EXPECT_EQ(col.sheet.font(row, 7).color, QColor(255, 0, 0)) << c.name;
            } else {
                EXPECT_EQ(col.sheet.text(row, 7), before[i]) << c.name << " row " << row;
                EXPECT_TRUE(col.sheet.comment(row, 7).isEmpty()) << c.name << " row " << row;
                EXPECT_FALSE(col.sheet.font(row, 7).color.has_value()) << c.name << " row " << row;
            }
        }
    }
}

// After a reset the position's sum is zero and no row is known, so a later correction writes
// nothing.
TEST(ExcelGroupTotal, ResetForgetsTheGroup) {
    Column col({"1,23", "1,24"});
    col.totals.ResetGroupTotals();
    EXPECT_TRUE(col.totals.sum(6).isZero());
    EXPECT_EQ(col.totals.maxRow(6), 0);
    // Nothing to correct into: no row of a group is known any more.
    col.totals.CorrectGroupTotal(col.sheet, 6, QStringLiteral("G"), QStringLiteral("5"));
    EXPECT_TRUE(col.sheet.comment(11, 7).isEmpty());
    // Position 21 lies outside the tracked positions and track throws.
    EXPECT_THROW(col.totals.track(21, orv::Decimal(), 1), std::out_of_range);
}
