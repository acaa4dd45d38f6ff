// The Excel export of the Order 2636 report: which cell gets which value and format (in memory),
// the template laid around the rows and the window's whole export (a real headless LibreOffice).

#include "Order2636Fixture.h"

#include "app/excel/ExcelFunc.h"
#include "platform/data/MemoryDataset.h"
#include "platform/office/CellAddress.h"
#include "platform/office/MemorySheet.h"
#include "platform/office/SharedOffice.h"
#include "platform/office/TextDocument.h"
#include "platform/office/UnseenDocuments.h"
#include "platform/settings/SettingsIni.h"
#include "reports/order2636/Rep2636Excel.h"
#include "reports/order2636/Rep2636Report.h"
#include "reports/order2636/TfmRep_2636.h"
#include "support/DocumentsFolder.h"
#include "ui_TfmRep_2636.h"

#include <QProgressBar>
#include <QTemporaryDir>

using namespace orv::order2636;
using namespace orv::order2636::test;
using orv::Decimal;
using orv::office::Worksheet;

namespace {

// The 17 report columns in sheet order. The tests expect "№ п/п" as the title in column 1,
// "Примечание" in column 17, G33 in 9, TovCost in 10 and TovNetto in 11.
const QStringList kColumns{
    QStringLiteral("NPP"),          QStringLiteral("CustName"), QStringLiteral("G07"),
    QStringLiteral("CustProc"),     QStringLiteral("OrgName"),  QStringLiteral("DogNumDate"),
    QStringLiteral("OrgPay"),       QStringLiteral("G312"),     QStringLiteral("G33"),
    QStringLiteral("TovCost"),      QStringLiteral("TovNetto"), QStringLiteral("TovPlats"),
    QStringLiteral("AktNumDate"),   QStringLiteral("DeclFIO"),  QStringLiteral("DeclDUL"),
    QStringLiteral("DeclAttestat"), QStringLiteral("Notes")};

// Routes exportRows' cell writes into an in-memory sheet. An A1-style address is parsed into its
// top row and left column, and every write reports success.
class MemoryCells : public ExcelCells {
public:
    bool setCellFormat(const QString& cell, const QString& format) override {
        const auto r = orv::office::parseCellAddress(cell);
        sheet.setNumberFormat(r->top, r->left, format);
        return true;
    }
    bool setCell(const QString& cell, const QVariant& value) override {
        const auto r = orv::office::parseCellAddress(cell);
        // The value goes in as text input, so the sheet itself decides whether it becomes a number
        // or stays text.
        sheet.setInput(r->top, r->left, value.toString());
        return true;
    }
    orv::office::MemorySheet sheet;
};

// The same adapter over a live office worksheet; formats go through parseRange, so a range address
// works as well as a single cell.
class SheetCells : public ExcelCells {
public:
    explicit SheetCells(Worksheet s) : sheet(std::move(s)) {}
    bool setCellFormat(const QString& cell, const QString& format) override {
        sheet.setNumberFormat(*orv::office::parseRange(cell), format);
        return true;
    }
    bool setCell(const QString& cell, const QVariant& value) override {
        sheet.setInput(cell, value.toString());
        return true;
    }
    Worksheet sheet;
};

// Declares the report's fields, then appends rows numbered from 1. The declaration number ends in
// the row number, G33 has a leading zero and the net weight has three decimals. Fields left unset,
// such as DogNumDate and Notes, stay null.
void fillTable(orv::data::MemoryDataset& table, int rows) {
    declareTamPredstFields(table);
    table.open();
    for (int i = 1; i <= rows; ++i) {
        Rep2636Row r;
        r.NPP = i;
        r.CustCode = QStringLiteral("10702030");
        r.CustName = QStringLiteral("10702030");
        r.G07 = QStringLiteral("10702030/150124/000000%1").arg(i);
        r.CustProc = QStringLiteral("40 00");
        r.OrgName = S("ООО Альфа");
        r.G312 = S("Станок");
        r.G33 = QStringLiteral("0012345678");
        r.TovCost = Decimal::parse("1000.50");
        r.TovNetto = Decimal::parse("12.125");
        r.TovPlats = Decimal::parse("300.25");
        appendTamPredstRow(table, r);
    }
}

// A template: seven heading rows, the marker row 8 with formats in A..C and E (D empty), a
// tail row, the end marker and a row after it.
QString writeTemplate(const QString& folder) {
    // The template is built in the shared headless office and saved with the Excel 97 template
    // filter, so ApplyExcelTemplate reads it like a real .xlt.
    auto office = orv::testing::sharedOffice();
    auto wb = orv::office::Workbook::create(office);
    Worksheet t = wb.sheet(1);
    t.setInput(1, 1, S("ОТЧЕТ ТАМОЖЕННОГО ПРЕДСТАВИТЕЛЯ"));
    t.setRowHeight(1, 30);
    t.setColumnWidth(2, 25);
    t.setInput(7, 1, S("№ п/п"));
    t.setInput(8, 1, QStringLiteral("%ReportTable%"));
    t.setInput(8, 2, QStringLiteral("b"));
    t.setInput(8, 3, QStringLiteral("c"));
    t.setInput(8, 5, QStringLiteral("e"));
    orv::office::FontSpec bold;
    bold.bold = true;
    t.setFont(orv::office::CellRange::cell(8, 3), bold);
    t.setFont(orv::office::CellRange::cell(8, 5), bold);
    t.setInput(9, 1, S("Подпись"));
    t.setRowHeight(9, 40);
    t.setInput(10, 1, QStringLiteral("%ReportEnd%"));
    t.setInput(11, 1, S("не копируется"));
    const QString path = QDir(folder).filePath(QStringLiteral("2636_TAMPREDST_CUSTOM.xlt"));
    wb.saveAs(path, QStringLiteral("MS Excel 97 Vorlage/Template"));
    wb.close();
    return path;
}

// Writes the rows, with the same true flag the in-memory tests use to put titles in row 1, into
// the first sheet of a new office workbook. The caller must close the returned workbook.
orv::office::Workbook exported(const orv::data::Dataset& table) {
    auto wb = orv::office::Workbook::create(orv::testing::sharedOffice());
    SheetCells cells(wb.sheet(1));
    exportRows(cells, table, kColumns, true);
    return wb;
}

} // namespace

// The continuation callback would allow 4 calls, but with 2 records it is called exactly twice,
// once per record. Titles fill row 1 and the records rows 2 and 3, so 3 rows are used.
TEST(Rep2636ExcelCells, TitlesThenOneRowPerRecordWithTheirFormats) {
    orv::data::MemoryDataset table;
    fillTable(table, 2);
    MemoryCells cells;
    int calls = 0;
    exportRows(cells, table, kColumns, true, [&] { return ++calls < 5; });
    auto& s = cells.sheet;
    EXPECT_EQ(s.value(1, 1).toString(), S("№ п/п"));
    EXPECT_EQ(s.value(1, 17).toString(), S("Примечание"));
    EXPECT_EQ(s.value(2, 1).toDouble(), 1.0);
    // Formats follow the field: whole numbers stay General, text gets "@" so "0012345678" is not
    // read as a number, the cost gets "0.00" and the three-decimal weight stays General.
    EXPECT_EQ(s.numberFormat(2, 1), QStringLiteral("General")) << "a whole number gets no format";
    EXPECT_EQ(s.value(2, 9).toString(), QStringLiteral("0012345678")) << "texts stay texts";
    EXPECT_EQ(s.numberFormat(2, 9), QStringLiteral("@"));
    EXPECT_EQ(s.value(2, 10).toDouble(), 1000.5);
    EXPECT_EQ(s.numberFormat(2, 10), QStringLiteral("0.00"));
    EXPECT_EQ(s.value(2, 11).toDouble(), 12.125);
    EXPECT_EQ(s.numberFormat(2, 11), QStringLiteral("General")) << "the weight keeps its decimals";
    EXPECT_FALSE(s.value(2, 6).isValid()) << "a null field leaves its cell empty";
    EXPECT_FALSE(s.value(2, 17).isValid());
    EXPECT_EQ(s.usedRowCount(), 3);
    EXPECT_EQ(calls, 2);
}

// A callback that returns false stops after the first record, so 3 records give only the title row
// plus one row: 2 used rows.
TEST(Rep2636ExcelCells, StopAfterTheFirstRecord) {
    orv::data::MemoryDataset table;
    fillTable(table, 3);
    MemoryCells cells;
    exportRows(cells, table, kColumns, true, [] { return false; });
    EXPECT_EQ(cells.sheet.usedRowCount(), 2);
}

// Three rows land from the marker row 8 through row 10. The tail "Подпись" moves from row 9 to row
// 11 and keeps its height of 40, and row 12 stays empty. The bold from C8 is copied down, but E is
// not, because the empty D8 ends the format copy. Inner cells get all four borders and wrap, and
// the tail gets no grid.
TEST(Rep2636ExcelTemplate, HeadingFormatsAndTailLaidAroundTheRows) {
    QTemporaryDir dir;
    const QString path = writeTemplate(dir.path());
    orv::data::MemoryDataset table;
    fillTable(table, 3);
    auto wb = exported(table);
    EXPECT_TRUE(ApplyExcelTemplate(wb, 17, true, path));
    Worksheet d = wb.sheet(1);
    EXPECT_EQ(d.text(1, 1), S("ОТЧЕТ ТАМОЖЕННОГО ПРЕДСТАВИТЕЛЯ"));
    EXPECT_NEAR(d.rowHeight(1), 30, 1);
    EXPECT_NEAR(d.columnWidth(2), 25, 1);
    EXPECT_EQ(d.text(7, 1), S("№ п/п"));
    EXPECT_EQ(d.value(8, 1).toDouble(), 1.0) << "data starts in the marker's row";
    EXPECT_EQ(d.value(10, 1).toDouble(), 3.0);
    EXPECT_EQ(d.text(11, 1), S("Подпись"));
    EXPECT_NEAR(d.rowHeight(11), 40, 1);
    EXPECT_TRUE(d.text(12, 1).isEmpty()) << "the end marker and what follows are not copied";

    EXPECT_TRUE(d.font(8, 3).bold.value_or(false));
    EXPECT_TRUE(d.font(10, 3).bold.value_or(false));
    EXPECT_FALSE(d.font(8, 5).bold.value_or(false)) << "the empty D of the marker row ends the format copy";

    EXPECT_TRUE(d.wrap(9, 17));
    const auto inner = d.borders(9, 2);
    EXPECT_TRUE(inner.top && inner.bottom && inner.left && inner.right);
    EXPECT_FALSE(d.borders(11, 1).top && d.borders(11, 1).bottom) << "the tail has no grid lines";
    wb.close();
}

// Even with no records, row 8 is kept as one bordered row and the tail moves up to row 9.
TEST(Rep2636ExcelTemplate, EmptyReportKeepsOneBorderedRow) {
    QTemporaryDir dir;
    const QString path = writeTemplate(dir.path());
    orv::data::MemoryDataset table;
    fillTable(table, 0);
    auto wb = exported(table);
    EXPECT_TRUE(ApplyExcelTemplate(wb, 17, true, path));
    Worksheet d = wb.sheet(1);
    const auto row = d.borders(8, 1);
    EXPECT_TRUE(row.top && row.bottom && row.left && row.right);
    EXPECT_EQ(d.text(9, 1), S("Подпись"));
    wb.close();
}

// A missing template file and a false flag both return false and leave the plain sheet as it was:
// titles in row 1, data from row 2.
TEST(Rep2636ExcelTemplate, WithoutTemplateThePlainSheetStays) {
    QTemporaryDir dir;
    orv::data::MemoryDataset table;
    fillTable(table, 1);
    auto wb = exported(table);
    EXPECT_FALSE(ApplyExcelTemplate(wb, 17, true, dir.filePath(QStringLiteral("none.xlt"))));
    const QString path = writeTemplate(dir.path());
    EXPECT_FALSE(ApplyExcelTemplate(wb, 17, false, path));
    Worksheet d = wb.sheet(1);
    EXPECT_EQ(d.text(1, 1), S("№ п/п"));
    EXPECT_EQ(d.value(2, 1).toDouble(), 1.0);
    wb.close();
}

// The window tests need the Order 2636 database rows.
class Rep2636ExcelWindow : public Order2636Db {};

// ORV_CONFIG_DIR points the window's configuration at a temporary folder and is unset at the end.
// One organisation, contract, declaration and goods line with a cost of 1000.50 give exactly one
// report record.
TEST_F(Rep2636ExcelWindow, GridExportWritesTheVisibleColumnsInGridOrder) {
    orv::test::TemporaryDocumentsFolder documents; // where the headless office's workbook goes
    QTemporaryDir config, program;
    qputenv("ORV_CONFIG_DIR", config.path().toLocal8Bit());
    orv::SettingsIni settings(config.filePath(QStringLiteral("ORV.ini")));
    const int org = addOrganiz(S("ООО Альфа"));
    const int dog = addDogovor(org, S("Д-1"));
    addGtd(QStringLiteral("10702030/150124/0000001"), QDate(2024, 1, 15), dog);
    addGoods(QStringLiteral("10702030/150124/0000001"), 1, S("Станок"),
             {{"T_CUSTCOST", Decimal::parse("1000.50")}});

    TfmRep_2636 window(att(), settings, program.path());
    window.setWarningSink([](const QString&) {});
    window.form()->eBegDate->setNullableDate(QDate(2024, 1, 1));
    window.form()->eEndDate->setNullableDate(QDate(2024, 1, 31));
    window.bbRepPredstClick();
    // The user moved the goods name to the front.
    auto* header = window.form()->grTamPredst->horizontalHeader();
    // Moves logical column 7 (G312, the goods name) to the front. Columns 1 to 7 shift right by
    // one, while TovCost stays in column 10, which is where the checks below read the cost.
    header->moveSection(header->visualIndex(7), 0);

    // The progress starts again for the lines as they reach the sheet and ends full.
    QList<int> progress;
    QObject::connect(window.form()->pbTamPredst, &QProgressBar::valueChanged,
                     [&](int value) { progress << value; });
    // The export has to follow the header's visual order and write only the visible columns.
    window.ExportGridToExcel();
    // The record gathered (0, 1), then the title and the record written (0, 2).
    EXPECT_EQ(progress, (QList<int>{0, 1, 0, 2}));
    auto wb = orv::office::Workbook::open(orv::ExcelOffice(),
                                          documents.filePath(S("Отчет таможенного представителя.xls")));
    Worksheet d = wb.sheet(1);
    EXPECT_EQ(d.text(1, 1), S("Наименование товара"));
    EXPECT_EQ(d.text(1, 2), S("№ п/п"));
    EXPECT_EQ(d.text(2, 1), S("Станок"));
    EXPECT_EQ(d.value(2, 10).toDouble(), 1000.5);
    EXPECT_EQ(d.numberFormat(2, 10), QStringLiteral("0.00"));
    EXPECT_TRUE(window.form()->bbUnloadExcel->isEnabled());
    EXPECT_FALSE(window.mdTamPredst()->controlsDisabled());
    wb.close();
    // Closes the opened workbook, then ends the office session the export used.
    orv::ExcelQuit();
    qunsetenv("ORV_CONFIG_DIR");
}

namespace {

// "TamPredst.dot": a first table, the four bookmarks and the pattern table 2 (a header row and
// a pattern row of 17 cells).
void writeDocumentTemplate(const QString& path) {
    // Saved with the Word 97 template filter. Each bookmark carries "[name]" as placeholder text,
    // which the export can find and replace.
    auto doc = orv::office::TextDocument::create(orv::testing::sharedOffice());
    doc.setText(S("Отчет таможенного представителя"));
    doc.appendTable(1, 2);
    for (const char* name : {"TamPredstName", "TamPredstLicNum", "DateBeg", "DateEnd"})
        doc.appendBookmark(QString::fromLatin1(name), QStringLiteral("[%1]").arg(QString::fromLatin1(name)));
    doc.appendTable(2, 17);
    doc.saveAs(path, QStringLiteral("MS Word 97 Vorlage"));
    doc.close();
}

} // namespace

// One declaration with three goods lines gives three records. The office probe chooses the mode:
// first only "OpenOffice" is reported present, then every name. Each run must finish without
// throwing and save a document unseen.
TEST_F(Rep2636ExcelWindow, DocumentExportDrivesTheDocumentLayerInBothModes) {
    orv::test::TemporaryDocumentsFolder documents; // where the headless office's documents go
    QTemporaryDir config, program;
    qputenv("ORV_CONFIG_DIR", config.path().toLocal8Bit());
    orv::SettingsIni settings(config.filePath(QStringLiteral("ORV.ini")));
    // The window looks for DOTS/TamPredst.dot under the program path it is given, so the folder
    // must exist before the template is written.
    QDir(program.path()).mkpath(QStringLiteral("DOTS"));
    writeDocumentTemplate(program.filePath(QStringLiteral("DOTS/TamPredst.dot")));
    const int org = addOrganiz(S("ООО Альфа"));
    const int dog = addDogovor(org, S("Д-1"));
    addGtd(QStringLiteral("10702030/150124/0000001"), QDate(2024, 1, 15), dog);
    for (int i = 1; i <= 3; ++i)
        addGoods(QStringLiteral("10702030/150124/0000001"), i, S("Станок"));

    TfmRep_2636 window(att(), settings, program.path());
    QStringList warnings;
    window.setWarningSink([&](const QString& text) { warnings << text; });
    window.form()->eBegDate->setNullableDate(QDate(2024, 1, 1));
    window.form()->eEndDate->setNullableDate(QDate(2024, 1, 31));
    window.bbRepPredstClick();
    ASSERT_EQ(window.mdTamPredst()->recordCount(), 3);

    window.setOfficeProbe([](const QString& name) { return name == QLatin1String("OpenOffice"); });
    EXPECT_NO_THROW(window.bbUnloadWordClick());
    // In OpenOffice mode the bar ends at 3, one step per filled line.
    EXPECT_EQ(window.form()->pbTamPredst->value(), 3) << "one progress step per line filled";

    window.setOfficeProbe([](const QString&) { return true; });
    EXPECT_NO_THROW(window.bbUnloadWordClick());
    // In Word mode the bar ends at 6: three steps for the lines written plus three for shaping the
    // table.
    EXPECT_EQ(window.form()->pbTamPredst->value(), 2 * 3)
        << "Word mode: the lines as they are written, then the table's shaping, fills the bar";
    const QString first = documents.filePath(S("Отчет таможенного представителя.doc"));
    // The second run finds the first file already present and saves under the name suffixed "(2)";
    // each save yields one unseen-document warning, in order.
    const QString second = documents.filePath(S("Отчет таможенного представителя (2).doc"));
    EXPECT_EQ(warnings,
              (QStringList{orv::office::savedUnseenMessage(first), orv::office::savedUnseenMessage(second)}));
    EXPECT_TRUE(window.form()->bbUnloadWord->isEnabled());
    qunsetenv("ORV_CONFIG_DIR");
}
