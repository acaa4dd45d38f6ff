/*
 * Tests Workbook and Worksheet against the shared headless office. Values, number formats, layout
 * and fonts written through the sheet API are saved, reloaded and read back; blocks are written
 * and read in one call; rows are inserted, deleted and copied between workbooks. Rows, columns and
 * sheets are numbered from 1, numbers read back as doubles, and calls on a closed workbook or its
 * sheets throw OfficeError. One test counts office calls through officeCallCount to check that
 * gaps in date columns add none.
 */
#include "platform/office/Workbook.h"
#include "platform/office/OfficeCalls.h"
#include "platform/office/OfficeError.h"
#include "platform/office/SharedOffice.h"
#include "platform/office/TextDocument.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orv::office;
using orv::testing::sharedOffice;

namespace {

// Each test gets its own temporary folder, removed with the fixture, so files from one test do not
// meet another's.
class WorkbookTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
};

// False when the file cannot be opened; otherwise compares the first eight bytes with the fixed
// signature the saved-format check relies on.
bool isOleFile(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    return f.read(8) == QByteArray::fromHex("D0CF11E0A1B11AE1");
}

} // namespace

TEST_F(WorkbookTest, LaidOutSheetSurvivesSavingAsXls) {
    const QString file = path(QStringLiteral("Отчёт 6.xls"));
    {
        // The enclosing block closes the workbook before the file is checked and reopened.
        Workbook book = Workbook::create(sharedOffice());
        Worksheet sheet = book.sheet(1);
        sheet.setText(1, 1, QStringLiteral("Форма учета операций по таможенному оформлению"));
        // Merging A1:E1 makes C1 report merged later (isMerged(1, 3)), while A2 outside it does
        // not.
        sheet.merge(rangeOf(QStringLiteral("A1:E1")));
        sheet.setHorizontalAlignment(rangeOf(QStringLiteral("A1:E1")), HorizontalAlignment::Center);
        sheet.setFont(rangeOf(QStringLiteral("A1:E1")),
                      FontSpec{.name = QStringLiteral("Times New Roman"), .size = 12.0, .bold = true});

        // Codes as texts keep their leading zeros; amounts get two decimals.
        sheet.setNumberFormat(rangeOf(QStringLiteral("A3:A5")), QStringLiteral("@"));
        sheet.setNumberFormat(rangeOf(QStringLiteral("C3:C5")), QStringLiteral("0.00"));
        // The "@" format is set before the input, so "00103" to "00105" are taken as texts with
        // their leading zeros.
        for (int r = 3; r <= 5; ++r)
            sheet.setInput(r, 1, QStringLiteral("0010%1").arg(r));
        // Writes B3:C5: names into column B, amounts into C, where the "0.00" format shows 1234.5
        // as "1234.50" and 0.1 as "0.10".
        sheet.writeBlock(3, 2,
                         {{QStringLiteral("ООО \"Ромашка\""), 1234.5},
                          {QStringLiteral("ЗАО Лютик"), 0.1},
                          {QStringLiteral("ИП Сидоров"), 99}});
        // Sums to 1234.5 + 0.1 + 99 = 1333.6, checked after reloading with EXPECT_DOUBLE_EQ.
        sheet.setInput(6, 3, QStringLiteral("=SUM(C3:C5)"));
        sheet.setValue(7, 1, QDate(2024, 2, 29));
        sheet.setInput(7, 2, QStringLiteral("01.03.2024")); // typed the Russian way
        sheet.setInput(7, 3, QStringLiteral("31.02.2024")); // no such day: a text
        // Numbers are read as typed too: "12,5" gives 12.5 and "-0.25" gives -0.25, but "1 234"
        // stays a text; writeBlock instead keeps "12,5" a text, as BlocksTakeDatesAndKeepTexts
        // checks.
        sheet.setInput(8, 1, QStringLiteral("12,5"));
        sheet.setInput(8, 2, QStringLiteral("-0.25"));
        sheet.setInput(8, 3, QStringLiteral("1 234"));
        sheet.setWrap(rangeOf(QStringLiteral("B3:B5")), true);
        sheet.setVerticalAlignment(rangeOf(QStringLiteral("B3:B5")), VerticalAlignment::Top);
        // Borders go on every side of the cells in A3:C5, so an inner cell (B4) and a corner (A3)
        // both read all four sides, while C6 below the range has no bottom border.
        sheet.setBorders(rangeOf(QStringLiteral("A3:C5")));
        sheet.setRowHeight(3, 36);
        sheet.setColumnWidth(2, 30);
        sheet.setPageBreak(5);
        sheet.setLandscape(true);
        sheet.setComment(4, 3, QStringLiteral("0,2+0,1"));
        sheet.setFont(CellRange::cell(4, 3), FontSpec{.color = QColor(255, 0, 0)});
        book.saveAs(file);
        book.close();
    }
    ASSERT_TRUE(isOleFile(file)) << "saved in the Excel 97 format";

    Workbook book = Workbook::open(sharedOffice(), file);
    Worksheet sheet = book.sheet(1);
    EXPECT_EQ(sheet.value(1, 1).toString(), QStringLiteral("Форма учета операций по таможенному оформлению"));
    EXPECT_TRUE(sheet.isMerged(1, 3));
    EXPECT_FALSE(sheet.isMerged(2, 1));
    EXPECT_EQ(sheet.horizontalAlignment(1, 1), HorizontalAlignment::Center);
    const FontSpec title = sheet.font(1, 1);
    EXPECT_EQ(title.name, QStringLiteral("Times New Roman"));
    EXPECT_EQ(title.bold, true);
    EXPECT_DOUBLE_EQ(*title.size, 12.0);

    EXPECT_EQ(sheet.value(3, 1), QVariant(QStringLiteral("00103")));
    EXPECT_EQ(sheet.value(5, 1), QVariant(QStringLiteral("00105")));
    EXPECT_EQ(sheet.numberFormat(3, 1), QStringLiteral("@"));
    EXPECT_EQ(sheet.value(3, 2), QVariant(QStringLiteral("ООО \"Ромашка\"")));
    EXPECT_EQ(sheet.value(3, 3), QVariant(1234.5));
    EXPECT_EQ(sheet.text(3, 3), QStringLiteral("1234.50"));
    EXPECT_EQ(sheet.text(4, 3), QStringLiteral("0.10"));
    EXPECT_EQ(sheet.value(5, 3), QVariant(99.0));
    EXPECT_EQ(sheet.formula(6, 3), QStringLiteral("=SUM(C3:C5)"));
    EXPECT_DOUBLE_EQ(sheet.value(6, 3).toDouble(), 1333.6);
    EXPECT_EQ(sheet.value(7, 1), QVariant(QDate(2024, 2, 29)));
    EXPECT_EQ(sheet.value(7, 2), QVariant(QDate(2024, 3, 1)));
    EXPECT_EQ(sheet.text(7, 2), QStringLiteral("01.03.2024"));
    EXPECT_EQ(sheet.value(7, 3), QVariant(QStringLiteral("31.02.2024")));
    EXPECT_EQ(sheet.value(8, 1), QVariant(12.5));
    EXPECT_EQ(sheet.value(8, 2), QVariant(-0.25));
    EXPECT_EQ(sheet.value(8, 3), QVariant(QStringLiteral("1 234")));

    EXPECT_TRUE(sheet.wrap(4, 2));
    EXPECT_EQ(sheet.verticalAlignment(4, 2), VerticalAlignment::Top);
    EXPECT_EQ(sheet.borders(4, 2), (CellBorders{true, true, true, true}));
    EXPECT_EQ(sheet.borders(3, 1), (CellBorders{true, true, true, true}));
    EXPECT_EQ(sheet.borders(6, 3).bottom, false);
    EXPECT_EQ(sheet.borders(2, 2), CellBorders{});
    EXPECT_NEAR(sheet.rowHeight(3), 36.0, 0.5);
    EXPECT_NEAR(sheet.columnWidth(2), 30.0, 0.5);
    EXPECT_TRUE(sheet.hasPageBreak(5));
    EXPECT_FALSE(sheet.hasPageBreak(4));
    EXPECT_TRUE(sheet.isLandscape());
    EXPECT_EQ(sheet.comment(4, 3), QStringLiteral("0,2+0,1"));
    EXPECT_EQ(sheet.comment(3, 3), QString());
    EXPECT_EQ(sheet.font(4, 3).color, QColor(255, 0, 0));
    book.close();
}

TEST_F(WorkbookTest, BlocksReadBackAsWritten) {
    Workbook book = Workbook::create(sharedOffice());
    Worksheet sheet = book.sheet(1);
    QList<QVariantList> rows;
    for (int i = 0; i < 200; ++i)
        rows.append({i, QStringLiteral("строка %1").arg(i), i * 0.25});
    // The 200 rows fill B2:D201.
    sheet.writeBlock(2, 2, rows);
    // This block is as wide as its longest row, one column: B1 gets "x", and the empty row clears
    // B2 while C2 and D2 keep row 0's values.
    sheet.writeBlock(1, 2, {{QStringLiteral("x")}, {}}); // a short row empties its cells
    // Reads rows 1..201 and columns 2..4, so back[200] is row 201, i = 199: 199.0 in B and 199 *
    // 0.25 = 49.75 in D.
    const auto back = sheet.readBlock(1, 2, 201, 4);
    ASSERT_EQ(back.size(), 201);
    EXPECT_EQ(back[0][0], QVariant(QStringLiteral("x")));
    EXPECT_FALSE(back[1][0].isValid());
    EXPECT_EQ(back[1][1], QVariant(QStringLiteral("строка 0")));
    EXPECT_EQ(back[200][0], QVariant(199.0));
    EXPECT_EQ(back[200][2], QVariant(49.75));
    book.close();
}

// A block takes dates as dates (formatted like a single date cell unless the cell has a date
// format of its own) and keeps texts as texts, also texts that look like numbers or formulas.
TEST_F(WorkbookTest, BlocksTakeDatesAndKeepTexts) {
    Workbook book = Workbook::create(sharedOffice());
    Worksheet sheet = book.sheet(1);
    // B3 gets a date format of its own before the block is written, so its date keeps "YYYY-MM-DD"
    // instead of the "DD.MM.YYYY" the other dates get.
    sheet.setNumberFormat(CellRange::cell(3, 2), QStringLiteral("YYYY-MM-DD"));
    // The block covers A1:C3: dates in A1, A2 and B3, texts in B1, B2 and C1, empty cells in A3
    // and C2, and the number 3 in C3.
    sheet.writeBlock(1, 1,
                     {{QDate(2024, 1, 15), QStringLiteral("007"), QStringLiteral("=1+1")},
                      {QDate(2024, 2, 29), QStringLiteral("12,5"), QVariant()},
                      {QVariant(), QDate(2023, 12, 31), 3}});
    EXPECT_EQ(sheet.value(1, 1), QVariant(QDate(2024, 1, 15)));
    EXPECT_EQ(sheet.value(2, 1), QVariant(QDate(2024, 2, 29)));
    EXPECT_EQ(sheet.numberFormat(1, 1), QStringLiteral("DD.MM.YYYY"));
    EXPECT_EQ(sheet.text(2, 1), QStringLiteral("29.02.2024"));
    EXPECT_EQ(sheet.numberFormat(3, 1), QStringLiteral("General"))
        << "an empty cell of the column keeps its format";
    EXPECT_EQ(sheet.value(3, 2), QVariant(QDate(2023, 12, 31)));
    EXPECT_EQ(sheet.numberFormat(3, 2), QStringLiteral("YYYY-MM-DD")) << "a date format of the cell stays";
    EXPECT_EQ(sheet.value(1, 2), QVariant(QStringLiteral("007")));
    EXPECT_EQ(sheet.value(2, 2), QVariant(QStringLiteral("12,5")));
    EXPECT_EQ(sheet.value(1, 3), QVariant(QStringLiteral("=1+1")));
    EXPECT_FALSE(sheet.value(2, 3).isValid());
    EXPECT_EQ(sheet.value(3, 3), QVariant(3.0));
    book.close();
}

// Gaps in a date column cost no calls to the office: the column's dates take their format over
// one range, the empty cells between them staying empty.
TEST_F(WorkbookTest, EmptyDatesAddNoOfficeCalls) {
    Workbook book = Workbook::create(sharedOffice());
    Worksheet sheet = book.sheet(1);
    const QDate day(2024, 1, 15);
    // Builds 120 rows of four columns: a text, a date, a second date 730 days later (or empty on a
    // gap row), and a number. With gapEvery 9 the gap rows are i = 8, 17, and so on; with 2 they
    // are the odd i; 0 gives none.
    auto block = [&](int gapEvery) {
        QList<QVariantList> rows;
        for (int i = 0; i < 120; ++i) {
            const bool gap = gapEvery > 0 && i % gapEvery == gapEvery - 1;
            rows.append({QStringLiteral("Д-%1").arg(i), day.addDays(i),
                         gap ? QVariant() : QVariant(day.addDays(i + 730)), i * 1.5});
        }
        return rows;
    };
    const int gapEvery[] = {0, 9, 2};
    qint64 calls[3] = {};
    // The workbook's first date adds the date format to its list of formats: one call, once.
    sheet.writeBlock(200, 1, {{day}});
    // The three blocks go to columns 1, 6 and 11, four wide each, so they do not overlap; only the
    // office calls made by each writeBlock are counted.
    for (int k = 0; k < 3; ++k) {
        const qint64 before = officeCallCount();
        sheet.writeBlock(1, 1 + 5 * k, block(gapEvery[k]));
        calls[k] = officeCallCount() - before;
    }
    EXPECT_EQ(calls[1], calls[0]) << "every 9th end date empty";
    EXPECT_EQ(calls[2], calls[0]) << "every other end date empty";
    // Column C of the second block (every 9th empty): dates shown as dates, gaps empty.
    const int c = 1 + 5 + 2;
    // Row 1 is i = 0: 2024-01-15 plus 730 days crosses leap 2024 (366 days) and 2025 (365) and
    // lands one day short of 2026-01-15.
    EXPECT_EQ(sheet.text(1, c), QStringLiteral("14.01.2026"));
    EXPECT_EQ(sheet.value(8, c), QVariant(day.addDays(7 + 730)));
    // Row 9 is i = 8, the first gap (8 % 9 == 8): no value and no shown text.
    EXPECT_FALSE(sheet.value(9, c).isValid());
    EXPECT_TRUE(sheet.text(9, c).isEmpty());
    EXPECT_EQ(sheet.text(10, c), day.addDays(9 + 730).toString(QStringLiteral("dd.MM.yyyy")));
    // c - 1 is the block's first date column and c + 1 its number column, where 119 * 1.5 = 178.5
    // reads back as a number.
    EXPECT_EQ(sheet.value(120, c - 1), QVariant(day.addDays(119)));
    EXPECT_EQ(sheet.value(120, c + 1), QVariant(119 * 1.5)) << "the number column is not made a date";
    book.close();
}

// A date column broken by a text keeps the text a text and formats the dates on either side.
TEST_F(WorkbookTest, DateRangesEndAtOtherValues) {
    Workbook book = Workbook::create(sharedOffice());
    Worksheet sheet = book.sheet(1);
    // Column A, rows 1 to 6: date, empty, text, number, date, empty.
    sheet.writeBlock(
        1, 1,
        {{QDate(2024, 3, 1)}, {QVariant()}, {QStringLiteral("нет")}, {7}, {QDate(2024, 3, 5)}, {QVariant()}});
    EXPECT_EQ(sheet.text(1, 1), QStringLiteral("01.03.2024"));
    EXPECT_EQ(sheet.value(3, 1), QVariant(QStringLiteral("нет")));
    EXPECT_EQ(sheet.value(4, 1), QVariant(7.0));
    // The number 7 between the two dates keeps General: the date format does not spread over it.
    EXPECT_EQ(sheet.numberFormat(4, 1), QStringLiteral("General"));
    EXPECT_EQ(sheet.text(5, 1), QStringLiteral("05.03.2024"));
    EXPECT_EQ(sheet.numberFormat(6, 1), QStringLiteral("General")) << "no format after the last date";
    book.close();
}

TEST_F(WorkbookTest, SheetsByNumberAndName) {
    Workbook book = Workbook::create(sharedOffice());
    // addSheet appends, so the new sheet is number 2.
    book.addSheet(QStringLiteral("Итоги"));
    EXPECT_EQ(book.sheetCount(), 2);
    EXPECT_EQ(book.sheet(2).name(), QStringLiteral("Итоги"));
    // A QVariant selects a sheet by number when it holds an int and by name when it holds a
    // string.
    EXPECT_EQ(book.sheet(QVariant(2)).name(), QStringLiteral("Итоги"));
    EXPECT_EQ(book.sheet(QVariant(QStringLiteral("Итоги"))).name(), QStringLiteral("Итоги"));
    EXPECT_THROW(book.sheet(3), OfficeError);
    EXPECT_THROW(book.sheet(0), OfficeError);
    EXPECT_THROW(book.sheet(QStringLiteral("Нет такого")), OfficeError);
    // The shared office runs in Mode::Hidden, so setVisible must not hand it to the user, and
    // isLeftForUser stays false.
    book.setVisible(true); // nothing to show in a headless office; the work goes on
    EXPECT_FALSE(sharedOffice()->isLeftForUser());
    Worksheet first = book.sheet(1);
    first.setValue(1, 1, 5);
    EXPECT_EQ(first.value(1, 1), QVariant(5.0));
    book.close();
    EXPECT_THROW(first.value(1, 1), OfficeError) << "a closed workbook's sheets refuse calls";
    EXPECT_THROW(book.sheetCount(), OfficeError);
}

TEST_F(WorkbookTest, FilesThatDoNotLoadRaise) {
    EXPECT_THROW(Workbook::open(sharedOffice(), path(QStringLiteral("none.xls"))), OfficeError);
    const QString letter = path(QStringLiteral("letter.doc"));
    TextDocument doc = TextDocument::create(sharedOffice());
    doc.setText(QStringLiteral("не книга"));
    doc.saveAs(letter);
    doc.close();
    // letter.doc is a real text document, so the refusal comes from its content rather than from a
    // missing file.
    EXPECT_THROW(Workbook::open(sharedOffice(), letter), OfficeError) << "a text document is no workbook";
    EXPECT_THROW(TextDocument::open(sharedOffice(), path(QStringLiteral("none.doc"))), OfficeError);
    QFile junk(path(QStringLiteral("text.xls")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a workbook");
    junk.close();
    // The office reads unknown content as text: whatever it makes of it, no crash and no hang.
    try {
        // Only OfficeError is caught; any other exception, or a crash, fails the test.
        Workbook b = Workbook::open(sharedOffice(), junk.fileName());
        b.close();
    } catch (const OfficeError&) {
    }
}

TEST_F(WorkbookTest, RowsInsertedDeletedAndCopiedFromATemplate) {
    // A template: heading, a marker row with formats, a tail with a taller row.
    const QString templ = path(QStringLiteral("template.xlt"));
    {
        Workbook t = Workbook::create(sharedOffice());
        Worksheet s = t.sheet(1);
        // Template layout: A1 heading, A2 marker with B2 italic, A3 "Подпись" merged over A3:C3,
        // bold and 40 high, and A4 end marker.
        s.setText(1, 1, QStringLiteral("Шапка"));
        s.setText(2, 1, QStringLiteral("%ReportTable%"));
        s.setFont(CellRange::cell(2, 2), FontSpec{.italic = true});
        s.setText(3, 1, QStringLiteral("Подпись"));
        s.merge(rangeOf(QStringLiteral("A3:C3")));
        s.setFont(rangeOf(QStringLiteral("A3:C3")), FontSpec{.bold = true});
        s.setRowHeight(3, 40);
        s.setText(4, 1, QStringLiteral("%ReportEnd%"));
        t.saveAs(templ, QStringLiteral("MS Excel 97 Vorlage/Template"));
        t.close();
    }
    Workbook t = Workbook::open(sharedOffice(), templ, true, true);
    Worksheet ts = t.sheet(1);
    EXPECT_EQ(ts.value(2, 1), QVariant(QStringLiteral("%ReportTable%")));

    Workbook book = Workbook::create(sharedOffice());
    Worksheet d = book.sheet(1);
    d.writeBlock(1, 1, {{QStringLiteral("r1")}, {QStringLiteral("r2")}, {QStringLiteral("r3")}});
    // Inserting 2 rows at row 1 moves r1..r3 to rows 3..5; deleting row 3 then removes r1, leaving
    // r2 at row 3 and r3 at row 4.
    d.insertRows(1, 2);
    EXPECT_FALSE(d.value(1, 1).isValid());
    EXPECT_EQ(d.value(3, 1), QVariant(QStringLiteral("r1")));
    d.deleteRows(3, 1);
    EXPECT_EQ(d.value(3, 1), QVariant(QStringLiteral("r2")));

    // The template's merged, bold, 40-high tail starting at row 3, column 1 is pasted with its
    // top-left at A6; its value, merge, font and row height must all arrive.
    d.copyFrom(ts, CellRange{3, 1, 3, 3}, 6, 1); // the tail, into another workbook
    EXPECT_EQ(d.value(6, 1), QVariant(QStringLiteral("Подпись")));
    EXPECT_TRUE(d.isMerged(6, 2));
    EXPECT_EQ(d.font(6, 1).bold, true);
    EXPECT_NEAR(d.rowHeight(6), 40.0, 0.5);
    EXPECT_EQ(book.sheetCount(), 1) << "no helper sheet stays behind";
    // Source and target in one sheet: row 6's copy goes to row 8, merge included.
    d.copyFrom(d, CellRange{6, 1, 6, 3}, 8, 1); // within one sheet
    EXPECT_EQ(d.value(8, 1), QVariant(QStringLiteral("Подпись")));
    EXPECT_TRUE(d.isMerged(8, 3));
    t.close();
    book.close();
}

TEST_F(WorkbookTest, OtherFormatsAndTemplatesOpen) {
    const std::pair<const char*, const char*> formats[] = {
        {"book.xlsx", "Calc MS Excel 2007 XML"},
        {"book.ods", "calc8"},
        {"book.xlt", "MS Excel 97 Vorlage/Template"},
    };
    for (const auto& [name, filter] : formats) {
        SCOPED_TRACE(name);
        const QString file = path(QString::fromLatin1(name));
        Workbook book = Workbook::create(sharedOffice());
        // B2's formula =6*7 must read 42.0 after the round trip through each format.
        book.sheet(1).setInput(2, 2, QStringLiteral("=6*7"));
        book.saveAs(file, QString::fromLatin1(filter));
        book.close();

        Workbook copy = Workbook::open(sharedOffice(), file, true, true);
        EXPECT_EQ(copy.sheet(1).value(2, 2), QVariant(42.0));
        copy.sheet(1).setValue(2, 2, 1);
        copy.close();
        Workbook again = Workbook::open(sharedOffice(), file);
        EXPECT_EQ(again.sheet(1).value(2, 2), QVariant(42.0))
            << "a workbook made from a file leaves the file alone";
        again.close();
    }
}
