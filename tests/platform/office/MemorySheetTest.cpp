/*
 * Checks a spreadsheet that lives in memory. setInput reads text the way a typed entry is read: it
 * uses the number format already set on the cell, so each case sets the format first. writeBlock
 * and readBlock move rectangles of values starting at a top-left cell. A row shorter than the
 * block is padded, and the padded cells are cleared. Rows are counted from 1.
 */
#include "platform/office/MemorySheet.h"
#include "platform/office/OfficeError.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace orv::office;

TEST(MemorySheet, InputIsReadLikeTyping) {
    struct Case {
        QString input;
        QString format;
        QVariant expected;
    };
    // In General format both '.' and ',' work as the decimal mark and outer spaces are dropped.
    // Grouped digits and a second dot stay text. Day.month.year dates with four- or two-digit
    // years become QDate, while an impossible day stays text. "@" keeps everything as text.
    const Case cases[] = {
        {QStringLiteral("12.5"), QStringLiteral("General"), 12.5},
        {QStringLiteral(" -12,5 "), QStringLiteral("General"), -12.5},
        {QStringLiteral("1 234"), QStringLiteral("General"), QStringLiteral("1 234")},
        {QStringLiteral("12.5.1"), QStringLiteral("General"), QStringLiteral("12.5.1")},
        {QStringLiteral("00123"), QStringLiteral("@"),
         QStringLiteral("00123")}, // text format keeps the zeros
        {QStringLiteral("00123"), QStringLiteral("0.00"), 123.0},
        {QStringLiteral("ООО Ромашка"), QStringLiteral("General"), QStringLiteral("ООО Ромашка")},
        {QString(), QStringLiteral("General"), QVariant()},
        {QStringLiteral("15.01.2024"), QStringLiteral("General"), QDate(2024, 1, 15)},
        {QStringLiteral("15.01.24"), QStringLiteral("General"), QDate(2024, 1, 15)},
        {QStringLiteral("31.02.2024"), QStringLiteral("General"), QStringLiteral("31.02.2024")},
        {QStringLiteral("15.01.2024"), QStringLiteral("@"), QStringLiteral("15.01.2024")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        MemorySheet sheet;
        sheet.setNumberFormat(2, 3, c.format);
        sheet.setInput(2, 3, c.input);
        EXPECT_EQ(sheet.value(2, 3), c.expected);
    }
}

TEST(MemorySheet, BlocksArePaddedAndEmptiesClearCells) {
    MemorySheet sheet;
    sheet.setValue(3, 3, QStringLiteral("old"));
    // The block is two columns wide, but its second row holds one value, so (3,3) is overwritten
    // with nothing. The integer 1 reads back as the double 1.0, and the date reads back as text in
    // day.month.year form.
    sheet.writeBlock(2, 2, {{1, QStringLiteral("a")}, {QDate(2024, 2, 1)}});
    EXPECT_EQ(sheet.value(2, 2), QVariant(1.0));
    EXPECT_EQ(sheet.text(2, 3), QStringLiteral("a"));
    EXPECT_EQ(sheet.text(3, 2), QStringLiteral("01.02.2024"));
    EXPECT_FALSE(sheet.value(3, 3).isValid()) << "a short row clears the rest of the block";
    EXPECT_EQ(sheet.usedRowCount(), 3);
    const auto block = sheet.readBlock(2, 2, 3, 3);
    ASSERT_EQ(block.size(), 2);
    EXPECT_EQ(block[0][1], QVariant(QStringLiteral("a")));
    EXPECT_FALSE(block[1][1].isValid());
    // Row 0 is outside the sheet and raises instead of being ignored.
    EXPECT_THROW(sheet.setValue(0, 1, 1), OfficeError);
}
