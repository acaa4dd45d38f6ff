// The exports in a real LibreOffice: the saved .xls read back, the workbook left open for the
// user, and the whole road from the report window's button over a database made from db/.

#include "ExcelExportFixture.h"

#include "../ReportsFixture.h"

#include "reports/excel/ExcelExport.h"
#include "reports/excel/Pril6Export.h"
#include "reports/excel/Pril8Export.h"
#include "reports/excel/RegisterExports.h"
#include "reports/excel/Thousands.h"

#include "reports/AnnualReports.h"
#include "reports/BlankReports.h"
#include "reports/Order392Reports.h"
#include "reports/TfReports.h"

#include "app/AppMessages.h"
#include "app/LogProtocol.h"
#include "app/excel/ExcelFunc.h"
#include "platform/office/OfficeCalls.h"
#include "platform/office/SharedOffice.h"
#include "platform/office/UnseenDocuments.h"
#include "platform/office/Workbook.h"
#include "support/DocumentsFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

using namespace orv::excelexport;
using orv::office::Workbook;
using orv::office::Worksheet;
using orv::testing::sharedOffice;

namespace {

using test::Line;
using test::S;

// Tests that run the Excel exports against a LibreOffice shared by all the program's tests, reopen
// the saved .xls and check its cells, merges, fonts, borders, page breaks, comments and messages.
// The ExcelInCalc fixture sets rows and a layout through use(), generates the report, wraps it in
// ReportTexts and an ExportContext whose book factory opens Calc workbooks, and then runs an
// export. The ExcelFromWindow fixture fills a database with offices, a contract, two declarations
// and their goods, builds a report in the report window and presses its Excel button. Other tests
// compare an in-memory export with the saved workbook cell by cell, cancel while the office is
// working, and count office calls to show the register's cost is fixed. This helper returns false
// when the file cannot be opened or when its first eight bytes differ from a fixed signature.
bool isOleFile(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) && f.read(8) == QByteArray::fromHex("D0CF11E0A1B11AE1");
}

// Doubles get 15 significant digits with a decimal comma, so 2.47 reads "2,47" and 1500.5 reads
// "1500,5", as the export's texts print them; every other value goes through toString.
QString cellText(const Worksheet& s, int row, int column) {
    const QVariant v = s.value(row, column);
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    return v.toString();
}

class ExcelInCalc : public test::ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        office = sharedOffice(); // one office for the program's tests
    }
    // Runs the export of the fixture's layout with workbooks in LibreOffice.
    QString runInCalc() {
        // The report must be generated before ReportTexts is built from it, and use() must already
        // have set the layout and rows.
        generated = orv::report::ReportEngine::generate(*layout);
        ReportTexts texts(layout.get(), generated);
        ExportContext context{*rows, *settings, texts, ui, calcBookFactory(), QString()};
        // Only the ppPril81 layout goes through Pril8Export for appendix 1 and returns the saved
        // path. Every other layout goes to ExportSverkaToExcel, and the caller gets an empty
        // string, so it has to look for the file itself.
        if (layout->name == QLatin1String("ppPril81")) return Pril8Export(context, 1).run();
        ExportSverkaToExcel(context);
        return {};
    }
    // Kept so a test can reopen the saved file in the same office that wrote it.
    std::shared_ptr<orv::office::OfficeInstance> office;
};

} // namespace

TEST_F(ExcelInCalc, SavedWorkbookHoldsBlocksNumbersAndBreaks) {
    // With page breaks on, the second office's block starts on a new page at row 23, as checked
    // further down.
    settings->writeBool(S("Reports"), S("Excel_insPageBreak"), true);
    const QString vlad = QStringLiteral("10130000"), balt = QStringLiteral("10216000");
    // Two offices give two blocks. The trailing counts 2 and 1 of the first office appear as texts
    // in column 2, and the block total in row 13 is their sum, 3.
    use(test::pril8Rows(1, {Line{vlad, S("ИМ40"), {{"R_STATCOST", "1500.5"}, {"R_TAMPROC", "1235"}}, 2},
                            Line{vlad, S("ЭК10"), {{"R_TAMPROC", "1235"}}, 1},
                            Line{balt, S("ИМ40"), {{"R_OTSR", "1256"}}, 4}}),
        test::pril8Layout(1, nullptr));
    const QString path = runInCalc();
    // The export folder plus the fixed name for appendix 8-1.
    ASSERT_EQ(path, folder() + S("/Rep_Pril_8_1.xls"));
    ASSERT_TRUE(isOleFile(path)) << "saved in the Excel 97 format";
    EXPECT_EQ(ui.messages, QStringList{S("Отчет был успешно сохранен в файле ") + path});

    // Reading the reopened file checks what the .xls holds, not what the export held in memory.
    Workbook book = Workbook::open(office, path);
    Worksheet s = book.sheet(1);
    EXPECT_EQ(cellText(s, 1, 1), S("Отчет"));
    // The title is merged across to column 15.
    EXPECT_TRUE(s.isMerged(1, 15));
    EXPECT_EQ(cellText(s, 4, 1), S("Владимирская таможня"));
    EXPECT_EQ(cellText(s, 7, 1), S("Код таможенного режима(тип ГТД)")) << "the head shows in its merged cell";
    EXPECT_TRUE(s.isMerged(9, 1));
    EXPECT_EQ(cellText(s, 7, 4), S("Начислено, тыс. руб."));
    // Texts stay texts; amounts are numbers as the preview prints the lines, and the totals are
    // the preview's, from the money (2470 roubles: 2,47): the largest line takes the kopeck the
    // rounded lines miss, so that a sum over the lines gives the total.
    EXPECT_EQ(s.value(11, 2), QVariant(QStringLiteral("2")));
    EXPECT_EQ(s.value(11, 3), QVariant(1500.5));
    EXPECT_EQ(s.value(11, 4), QVariant(1.24));
    // The cell's note shows how the value was made: the rounded 1,23 plus the added kopeck.
    EXPECT_EQ(s.comment(11, 4), S("1,23+0,01"));
    EXPECT_EQ(s.value(12, 4), QVariant(1.23));
    EXPECT_EQ(s.font(12, 4).name, QStringLiteral("Times New Roman"));
    EXPECT_EQ(s.value(13, 4), QVariant(2.47));
    // A formula in a free row far below the report makes the spreadsheet itself add the two
    // rounded lines.
    s.setInput(40, 4, QStringLiteral("=SUM(D11:D12)"));
    // (to the spreadsheet's binary fractions: 1,24 + 1,23 lies one bit from 2,47)
    EXPECT_DOUBLE_EQ(s.value(40, 4).toDouble(), s.value(13, 4).toDouble());
    EXPECT_EQ(cellText(s, 13, 2), S("3"));
    // The block's totals text sits in column 12 of row 15.
    EXPECT_EQ(cellText(s, 15, 12), S("Итого платежей: 2,47 тыс.руб."));
    EXPECT_EQ(cellText(s, 17, 1), S("Директор: Иванов И.И."));
    // The second block: title at 23 on a new page, its data at 33.
    EXPECT_EQ(cellText(s, 26, 1), S("Балтийская таможня"));
    EXPECT_TRUE(s.hasPageBreak(23));
    EXPECT_FALSE(s.hasPageBreak(1));
    // 1256 roubles of R_OTSR is 1,256 thousand, rounded to 1,26.
    EXPECT_EQ(s.value(33, 9), QVariant(1.26));
    // The grid starts at row 5, column 1 and ends at row 34, column 15.
    EXPECT_EQ(s.borders(5, 1).top, true);
    EXPECT_EQ(s.borders(34, 15).bottom, true);
    EXPECT_EQ(s.borders(35, 1), orv::office::CellBorders{}) << "the grid ends at the last totals row";
    EXPECT_TRUE(s.isLandscape());
    // Closes the document so it does not stay open in the shared office.
    book.close();
}

// The cancel acts while the office works too, not only between records: pressed once the office
// has begun the workbook, or once the file is being saved, the export leaves no file, closes its
// workbook and says so. (An empty report: there are no records to look between.)
TEST_F(ExcelInCalc, CancelWhileTheOfficeWritesOrSavesLeavesNoFile) {
    // Counts each cancel query and answers it through `when`, so each phase decides the moment the
    // cancel starts.
    struct Ui : test::RecordingUi {
        std::function<bool()> when;
        bool cancelled() override {
            ++checks;
            return when();
        }
    };
    // A workbook in the office that tells when its save begins.
    struct Book : ExcelBook {
        std::unique_ptr<ExcelBook> inner;
        bool* saving;
        ExcelSheet& sheet() override { return inner->sheet(); }
        // The flag is set before the save is passed on, so any cancel check made during the save
        // already sees it.
        void saveAs(const QString& path) override {
            *saving = true;
            inner->saveAs(path);
        }
        void quit() override { inner->quit(); }
    };
    const QString path = folder() + S("/Rep_Pril_8_1.xls");
    // Both phases write to the same path, so the first pass must leave no file for the second
    // pass's check to mean anything.
    for (const char* phase : {"writing", "saving"}) {
        SCOPED_TRACE(phase);
        // No rows, so the only cancel checks are the ones made during office work.
        use(test::pril8Rows(1, {}), test::pril8Layout(1, nullptr));
        generated = orv::report::ReportEngine::generate(*layout);
        ReportTexts texts(layout.get(), generated);
        bool saving = false;
        // In the writing phase, the first office call after this snapshot turns the cancel on.
        const auto calls = orv::office::officeCallCount();
        Ui cancelling;
        cancelling.when = [&] {
            return phase == std::string("writing") ? orv::office::officeCallCount() > calls : saving;
        };
        // Wraps each Calc workbook the export opens so its save can be noticed.
        ExcelBookFactory books = [&saving](bool visible) -> std::unique_ptr<ExcelBook> {
            auto b = std::make_unique<Book>();
            b->inner = calcBookFactory()(visible);
            b->saving = &saving;
            return b;
        };
        ExportContext context{*rows, *settings, texts, cancelling, books, QString()};
        // A cancelled run returns an empty path.
        EXPECT_TRUE(Pril8Export(context, 1).run().isEmpty());
        EXPECT_EQ(cancelling.messages, QStringList{S("Операция была прервана по требованию пользователя!")});
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_FALSE(cancelling.progressShown);
        // At least one check proves the cancel was really asked for, not just skipped.
        EXPECT_GT(cancelling.checks, 0);
    }
}

// The reconciliation register is left open for the user; the tests' office cannot show it, so it
// is saved in the user's documents folder, closed, and the user is told where it lies.
TEST_F(ExcelInCalc, ReconciliationLeftForTheUserIsSavedWhenTheOfficeCannotShowIt) {
    // A temporary documents folder takes the file the office cannot show.
    orv::test::TemporaryDocumentsFolder documents;
    // Compared at the end to prove the export closed its workbook.
    const int open = office->documentCount();
    // Five text fields; one record with only ND and INN filled.
    auto ds = std::make_unique<orv::data::MemoryDataset>();
    for (const char* f : {"ND", "KVAL", "SUMMA", "INN", "NOTE"})
        ds->addField(QString::fromLatin1(f), orv::data::FieldType::Text, 30);
    ds->open();
    ds->append();
    ds->fieldByName(QStringLiteral("ND")).setValue(QStringLiteral("10130010/010224/0000001"));
    ds->fieldByName(QStringLiteral("INN")).setValue(QStringLiteral("0701234567"));
    ds->post();
    auto l = std::make_unique<orv::report::Report>();
    // This name sends runInCalc to the ExportSverkaToExcel branch.
    l->name = QStringLiteral("ppSverka");
    use(std::move(ds), std::move(l));
    runInCalc();
    const QString path = documents.filePath(S("Реестр начислений и уплаты.xls"));
    // Exactly one file, with the register's fixed name.
    EXPECT_EQ(documents.files(), QStringList{QFileInfo(path).fileName()});
    EXPECT_EQ(ui.informations, QStringList{orv::office::savedUnseenMessage(path)});
    EXPECT_TRUE(orv::ExcelActiveWorkbook().isNull()) << "nothing is left hidden in the office";
    EXPECT_EQ(office->documentCount(), open);
    ASSERT_TRUE(isOleFile(path));
    Workbook book = Workbook::open(office, path);
    Worksheet s = book.sheet(1);
    EXPECT_EQ(cellText(s, 1, 1), S("Реестр начислений и уплаты таможенных платежей"));
    EXPECT_EQ(cellText(s, 8, 1), S("10130010/010224/0000001"));
    // The INN is read back as a string, so its leading zero survives.
    EXPECT_EQ(s.value(8, 4), QVariant(QStringLiteral("0701234567")));
    book.close();
    EXPECT_TRUE(QDir(folder()).isEmpty()) << "the export folder is not the place";
    // Closes the office session the export used.
    orv::ExcelQuit();
}

namespace {

// The report window over a database made from db/: Приложение 8-1 built by its builder, then
// the window's Excel button.
class ExcelFromWindow : public orv::reports::test::ReportsDb {
protected:
    void SetUp() override {
        ReportsDb::SetUp();
        office = sharedOffice();
        // Exports go to a folder inside the fixture's directory, and the ExportDBF setting points
        // there.
        exportDir = dir.filePath(QStringLiteral("export"));
        QDir().mkpath(exportDir);
        settings->writeString(S("Reports"), S("ExportDBF"), exportDir);
        settings->writeInteger(S("Reports"), S("PrilChopCust"), 1); // a block per customs office
        addOffice(QStringLiteral("10130010"), S("Московская"));
        addOffice(QStringLiteral("10216100"), S("Балтийская"));
        // One contract of Альфа. Its dates come back in the contracts register test.
        const int dog = addDogovor(addOrganiz(S("Альфа")));
        exec(QStringLiteral("UPDATE DOGOVOR SET DOG_DATE = :D, SROK = :S WHERE ID_DOG = :ID"),
             {{"D", QDate(2023, 6, 1)}, {"S", QDate(2025, 5, 31)}, {"ID", dog}});
        const QString g1 = QStringLiteral("10130010/150124/0000001"),
                      g2 = QStringLiteral("10216100/200224/0000002");
        // Two declarations in two offices give two blocks in appendix 8-1.
        addGtd(g1, QDate(2024, 1, 15), dog, QStringLiteral("10130010"));
        addGtd(g2, QDate(2024, 2, 20), dog, QStringLiteral("10216100"));
        setGtd(g1, "GTD_TYPE", S("ИМ40"));
        setGtd(g2, "GTD_TYPE", S("ЭК10"));
        // Two goods with fees of 1235 each on g1 make the 2,47 thousand checked by the button
        // test.
        addGoods(g1, 1,
                 {{"T_STATCOST", orv::reports::test::D("1000")},
                  {"T_TAMPROC", orv::reports::test::D("1235")},
                  {"T_NDS", orv::reports::test::D("500")}});
        addGoods(
            g1, 2,
            {{"T_STATCOST", orv::reports::test::D("500")}, {"T_TAMPROC", orv::reports::test::D("1235")}});
        // The 3000 of T_IMPPOSHL on g2 shows as 3 thousand in column 5 of the Baltic block.
        addGoods(g2, 1,
                 {{"T_STATCOST", orv::reports::test::D("2000")},
                  {"T_IMPPOSHL", orv::reports::test::D("3000")},
                  {"T_DOPLATA", orv::reports::test::D("20")},
                  {"T_TNVED", "8471300000"}});
        setGtd(g1, "GBSUM", orv::reports::test::D("130000"));
        // Collects plain messages in the fixture. TearDown puts back the previous sink and log
        // folder.
        previousSink = orv::app::setPlainMessageSink([this](const QString& m) { messages << m; });
        previousLogFolder = orv::app::logFolder();
        orv::app::setLogFolder(dir.path());
    }
    void TearDown() override {
        orv::app::setPlainMessageSink(previousSink);
        orv::app::setLogFolder(previousLogFolder);
    }

    std::shared_ptr<orv::office::OfficeInstance> office;
    QString exportDir;
    QStringList messages;
    orv::app::PlainMessageSink previousSink;
    QString previousLogFolder;
};

} // namespace

TEST_F(ExcelFromWindow, TheButtonSavesTheShownAppendix) {
    orv::reports::TfReports window(att(), *settings);
    // The period the builder asks for, printed in the title as 01.01.2024 - 31.03.2024.
    window.session().getDates = [this](QString& d1, QString& d2) {
        d1 = periodBegin;
        d2 = periodEnd;
    };
    window.runBuilder([](orv::reports::ReportSession& s) { orv::reports::PreparePril81(s, 0); });
    ASSERT_EQ(window.session().layoutName(), QStringLiteral("ppPril81"));
    // Connects the window's Excel button to the export before it is pressed.
    installExcelExport(window);
    window.SpeedButton1Click();

    const QString path = exportDir + S("/Rep_Pril_8_1.xls");
    // Exactly one message: the success notice with the path in the export folder.
    ASSERT_EQ(messages, QStringList{S("Отчет был успешно сохранен в файле ") + path});
    ASSERT_TRUE(isOleFile(path));
    Workbook book = Workbook::open(office, path);
    Worksheet s = book.sheet(1);
    EXPECT_EQ(cellText(s, 3, 1), S("за период: 01.01.2024 - 31.03.2024"));
    EXPECT_EQ(cellText(s, 5, 1), S("ГТД, ТПО, ДКД"));
    EXPECT_EQ(cellText(s, 11, 1), S("ИМ40"));
    // Fees of 1235 and 1235 on one declaration make one line of 2470: 2,47 thousand.
    EXPECT_EQ(s.value(11, 4), QVariant(2.47));
    EXPECT_EQ(cellText(s, 12, 4), S("2,47"));
    // One line per office: the second title at 22, its line at 32.
    EXPECT_EQ(cellText(s, 25, 1), S("Балтийская таможня"));
    EXPECT_EQ(cellText(s, 32, 1), S("ЭК10"));
    EXPECT_EQ(s.value(32, 5), QVariant(3.0));
    // After the export has walked the rows, the dataset is back on its first record and its
    // controls are enabled again.
    EXPECT_EQ(window.session().qReport().recNo(), 0);
    EXPECT_FALSE(window.session().qReport().controlsDisabled());
    book.close();
}

TEST_F(ExcelFromWindow, OtherReportsOnlySaySo) {
    orv::reports::TfReports window(att(), *settings);
    window.session().getDates = [this](QString& d1, QString& d2) {
        d1 = periodBegin;
        d2 = periodEnd;
    };
    // A report with no export: the button only reports that no export is available.
    window.runBuilder([](orv::reports::ReportSession& s) { orv::reports::PrepareBlankFree(s); });
    test::RecordingUi ui;
    std::shared_ptr<MemoryExcelBook> book;
    SpeedButton1Click(window, ui, memoryBookFactory(&book));
    EXPECT_EQ(ui.informations, QStringList{S("Выгрузка не доступна для данного отчета!")});
    EXPECT_TRUE(ui.messages.isEmpty());
    // The factory is never called, so no book is made and no file is written.
    EXPECT_FALSE(book);
    EXPECT_TRUE(QDir(exportDir).isEmpty());
}

TEST_F(ExcelFromWindow, RegistersReadTheProceduresColumnsByName) {
    orv::reports::TfReports window(att(), *settings);
    window.session().getDates = [this](QString& d1, QString& d2) {
        d1 = periodBegin;
        d2 = periodEnd;
    };
    test::RecordingUi ui;
    std::shared_ptr<MemoryExcelBook> book;

    // The annual report: the amounts under heads 4 and 7 are R_OTSR and R_DOPLATA.
    window.runBuilder([](orv::reports::ReportSession& s) { orv::reports::PrepareYear(s); });
    // The free SpeedButton1Click takes a recording UI and a memory book, so no office is needed.
    SpeedButton1Click(window, ui, memoryBookFactory(&book));
    ASSERT_TRUE(book);
    const orv::data::Dataset& q = window.session().qReport();
    ASSERT_GE(q.recordCount(), 1);
    const MemoryExcelSheet& year = book->memorySheet();
    // Data starts at row 8, one row per record. Amounts are compared through amountText, so the
    // register's formatting is checked as well.
    for (int r = 0; r < q.recordCount(); ++r) {
        const auto rec = q.record(r);
        EXPECT_EQ(year.valueText(8 + r, 1), rec.value(QStringLiteral("R_REZIM")).toString());
        EXPECT_EQ(year.valueText(8 + r, 4),
                  amountText(rec.value(QStringLiteral("R_OTSR")).value<orv::Decimal>()));
        EXPECT_EQ(year.valueText(8 + r, 7),
                  amountText(rec.value(QStringLiteral("R_DOPLATA")).value<orv::Decimal>()));
    }
    // The totals row comes right after the last record.
    EXPECT_EQ(year.valueText(8 + q.recordCount(), 1), S("Итого"));
    EXPECT_EQ(year.valueText(1, 1), S("Годовой отчет"));
    EXPECT_EQ(year.valueText(2, 1), S("за период: 01.01.2024 - 31.03.2024"));
    // The UI keeps messages from both runs, so only the last one belongs to this export.
    EXPECT_EQ(ui.messages.last(), S("Отчет был успешно сохранен в файле ") + exportDir + S("/Rep_Year.xls"));

    // The register of contracts of the period with INN and goods codes.
    window.runBuilder([](orv::reports::ReportSession& s) { orv::reports::PreparePril7Period(s, 1); });
    ASSERT_EQ(window.session().layoutName(), QStringLiteral("ppPril7Dop"));
    // The second run replaces the first book, so `reg` reads only the contracts register.
    SpeedButton1Click(window, ui, memoryBookFactory(&book));
    const MemoryExcelSheet& reg = book->memorySheet();
    ASSERT_GE(window.session().qReport().recordCount(), 1);
    const auto first = window.session().qReport().record(0);
    EXPECT_EQ(reg.valueText(4, 2), first.value(QStringLiteral("INN")).toString());
    EXPECT_EQ(reg.valueText(4, 3), S("Альфа"));
    EXPECT_EQ(reg.valueText(4, 5), first.value(QStringLiteral("NUM_DOG")).toString());
    // The contract date is kept as a date value, while the end date in column 7 is checked as
    // text.
    EXPECT_EQ(reg.value(4, 6), QVariant(QDate(2023, 6, 1)));
    EXPECT_EQ(reg.valueText(4, 7), S("31.05.2025"));
    EXPECT_TRUE(reg.valueText(1, 1).startsWith(S("Реестр договоров за период: ")));
}

namespace {

// The sheet the export decided in memory against the workbook it saved through LibreOffice,
// cell by cell: values of the same kind, the text format, fonts, alignments, wrapping and
// comments. The rows reach the office in blocks with their layout set per range, so this
// catches a cell that a block or a range missed or got wrong.
void expectSameCells(const MemoryExcelSheet& memory, const Worksheet& calc, int columns) {
    // Rows go up to the memory sheet's used count; the column count comes from the caller.
    for (int r = 1; r <= memory.usedRowCount(); ++r)
        for (int c = 1; c <= columns; ++c) {
            SCOPED_TRACE(QStringLiteral("row %1, column %2").arg(r).arg(c).toStdString());
            const QVariant m = memory.value(r, c);
            const QVariant v = calc.value(r, c);
            // A cell left empty in memory must also be empty in the saved file.
            if (!m.isValid()) {
                EXPECT_FALSE(v.isValid()) << v.toString().toStdString();
            } else {
                // The type is compared first, so a number that looks like a text, or the reverse,
                // fails even when the two print the same.
                EXPECT_EQ(v.typeId(), m.typeId());
                EXPECT_EQ(v, m);
            }
            // Only the text format "@" is required to match; other formats are not compared.
            if (memory.numberFormat(r, c) == QLatin1String("@")) {
                EXPECT_EQ(calc.numberFormat(r, c), QStringLiteral("@"));
            }
            const FontSpec mf = memory.font(r, c);
            const FontSpec cf = calc.font(r, c);
            // Each font property is compared only where the memory sheet set it.
            if (mf.name) {
                EXPECT_EQ(cf.name, mf.name);
            }
            if (mf.size) {
                EXPECT_EQ(cf.size, mf.size);
            }
            if (mf.bold) {
                EXPECT_EQ(cf.bold, mf.bold);
            }
            if (mf.italic) {
                EXPECT_EQ(cf.italic, mf.italic);
            }
            if (mf.color) {
                EXPECT_EQ(cf.color, mf.color);
            }
            if (const auto h = memory.horizontalAlignment(r, c)) {
                EXPECT_EQ(calc.horizontalAlignment(r, c), *h);
            }
            // The .xls filter does not keep a vertical "justify"; the other alignments it keeps.
            if (const auto va = memory.verticalAlignment(r, c); va && *va != VerticalAlignment::Justify) {
                EXPECT_EQ(calc.verticalAlignment(r, c), *va);
            }
            if (memory.wrap(r, c)) {
                EXPECT_TRUE(calc.wrap(r, c));
            }
            // Comments are always compared, so a comment the memory sheet lacks must also be
            // absent from the file.
            EXPECT_EQ(calc.comment(r, c), memory.comment(r, c));
        }
}

// Five contracts, each with an edge case: number "0012" has leading zeros, the second name starts
// with "=", the third lacks an end date and the fourth lacks a goods code.
std::unique_ptr<orv::data::MemoryDataset> contracts() {
    using orv::data::FieldType;
    auto ds = std::make_unique<orv::data::MemoryDataset>();
    ds->addField(QStringLiteral("NUM_DOG"), FieldType::Text, 20);
    ds->addField(QStringLiteral("DOG_DATE"), FieldType::Date);
    ds->addField(QStringLiteral("SROK"), FieldType::Date);
    ds->addField(QStringLiteral("NAME_ORGANIZ"), FieldType::Text, 80);
    ds->addField(QStringLiteral("INN"), FieldType::Text, 12);
    ds->addField(QStringLiteral("T_TNVED"), FieldType::Text, 10);
    ds->open();
    for (int i = 0; i < 5; ++i) {
        ds->append();
        ds->fieldByName(QStringLiteral("NUM_DOG"))
            .setValue(i == 0 ? QStringLiteral("0012") : QStringLiteral("%1").arg(i * 7));
        ds->fieldByName(QStringLiteral("DOG_DATE")).setValue(QDate(2023, 1 + i, 1));
        if (i != 2) ds->fieldByName(QStringLiteral("SROK")).setValue(QDate(2025, 1 + i, 28));
        ds->fieldByName(QStringLiteral("NAME_ORGANIZ"))
            .setValue(i == 1 ? S("=ООО \"Ромашка\"") : S("ЗАО Лютик %1").arg(i));
        ds->fieldByName(QStringLiteral("INN")).setValue(QStringLiteral("070123456%1").arg(i));
        if (i != 3) ds->fieldByName(QStringLiteral("T_TNVED")).setValue(QStringLiteral("0102100000"));
        ds->post();
    }
    // Back to the first record, so the export reads from the top.
    ds->first();
    return ds;
}

} // namespace

TEST_F(ExcelInCalc, SavedWorkbooksHoldTheCellsTheExportsDecide) {
    settings->writeString(S("Reports"), S("StatCostRub"), S("1"));
    const QString vlad = QStringLiteral("10130000"), balt = QStringLiteral("10216000");
    // Names with spaces and several amount kinds, spread over two offices.
    const QList<Line> lines = {
        Line{vlad,
             S("ИМ40 Ромашка"),
             {{"R_STATCOST", "1500.5"}, {"R_STATCOST_RUB", "900"}, {"R_TAMPROC", "1235"}},
             2},
        Line{vlad, S("ЭК10 Лютик"), {{"R_TAMPROC", "1235"}, {"R_NDS", "3000"}}, 1},
        Line{balt, S("ИМ40"), {{"R_OTSR", "1256"}, {"R_U_NDS", "77"}}, 4}};
    // `use` sets rows and layout, `run` calls one export, and `columns` bounds the cell
    // comparison.
    struct Case {
        const char* what;
        std::function<void()> use;
        std::function<QString(ExportContext&)> run;
        int columns;
    };
    const Case cases[] = {
        {"Приложение 6", [&] { use(test::pril6Rows(lines), test::pril6Layout(nullptr, true)); },
         [](ExportContext& c) { return Pril6Export(c).run(); }, 17},
        {"Приложение 8-1", [&] { use(test::pril8Rows(1, lines), test::pril8Layout(1, nullptr, true)); },
         [](ExportContext& c) { return Pril8Export(c, 1).run(); }, 15},
        {"contracts",
         [&] {
             auto l = std::make_unique<orv::report::Report>();
             l->name = QStringLiteral("ppPril7Dop");
             use(contracts(), std::move(l));
         },
         [](ExportContext& c) { return ExportPril7ToExcel(c, 1); }, 7},
    };
    // Each export runs twice from the same texts: first into memory, keeping its sheet in `book`,
    // then into Calc. The saved sheet is then compared with the memory one.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        k.use();
        generated = orv::report::ReportEngine::generate(*layout);
        ReportTexts texts(layout.get(), generated);
        ExportContext inMemory{*rows, *settings, texts, ui, memoryBookFactory(&book), QString()};
        ASSERT_FALSE(k.run(inMemory).isEmpty());
        ExportContext inCalc{*rows, *settings, texts, ui, calcBookFactory(), QString()};
        const QString path = k.run(inCalc);
        ASSERT_FALSE(path.isEmpty());
        Workbook saved = Workbook::open(office, path);
        expectSameCells(book->memorySheet(), saved.sheet(1), k.columns);
        saved.close();
    }
}

// The register goes to the office as one table: its calls grow neither with its rows nor with
// the empty end dates among them.
TEST_F(ExcelInCalc, RegisterCallsGrowNeitherWithRowsNorWithEmptyDates) {
    // Builds `count` contracts. With a nonzero gapEvery, every index divisible by it has no end
    // date, so index 0 is always empty; for 40 rows every 9th, indexes 0, 9, 18, 27 and 36 are
    // empty. A gapEvery of 0 leaves no gaps.
    auto many = [](int count, int gapEvery) {
        using orv::data::FieldType;
        auto ds = std::make_unique<orv::data::MemoryDataset>();
        ds->addField(QStringLiteral("NUM_DOG"), FieldType::Text, 20);
        ds->addField(QStringLiteral("DOG_DATE"), FieldType::Date);
        ds->addField(QStringLiteral("SROK"), FieldType::Date);
        ds->addField(QStringLiteral("NAME_ORGANIZ"), FieldType::Text, 80);
        ds->open();
        for (int i = 0; i < count; ++i) {
            ds->append();
            ds->fieldByName(QStringLiteral("NUM_DOG")).setValue(QStringLiteral("Д-%1").arg(i + 1));
            ds->fieldByName(QStringLiteral("DOG_DATE")).setValue(QDate(2023, 1, 1).addDays(i));
            if (gapEvery == 0 || i % gapEvery != 0)
                ds->fieldByName(QStringLiteral("SROK")).setValue(QDate(2025, 1, 1).addDays(i));
            ds->fieldByName(QStringLiteral("NAME_ORGANIZ")).setValue(S("ЗАО Лютик %1").arg(i));
            ds->post();
        }
        ds->first();
        return ds;
    };
    struct Case {
        const char* what;
        int count;
        int gapEvery;
    };
    const Case cases[] = {{"40 rows, no gaps", 40, 0},
                          {"40 rows, every 9th end date empty", 40, 9},
                          {"40 rows, every other end date empty", 40, 2},
                          {"300 rows, every 9th empty", 300, 9}};
    // The first case's call count is the baseline that every later case must equal.
    qint64 first = -1;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto l = std::make_unique<orv::report::Report>();
        l->name = QStringLiteral("ppPril7");
        use(many(k.count, k.gapEvery), std::move(l));
        generated = orv::report::ReportEngine::generate(*layout);
        ReportTexts texts(layout.get(), generated);
        ExportContext context{*rows, *settings, texts, ui, calcBookFactory(), QString()};
        const qint64 before = orv::office::officeCallCount();
        const QString path = ExportPril7ToExcel(context, 0);
        // Only the calls made during this export are counted.
        const qint64 calls = orv::office::officeCallCount() - before;
        ASSERT_FALSE(path.isEmpty());
        if (first < 0) first = calls;
        EXPECT_EQ(calls, first);
        Workbook saved = Workbook::open(office, path);
        Worksheet sheet = saved.sheet(1);
        // Data starts at row 4, so the last of 40 contracts is at row 43, and its date is
        // 2023-01-01 plus 39 days.
        const int last = 3 + k.count;
        EXPECT_EQ(sheet.text(last, 4),
                  QDate(2023, 1, 1).addDays(k.count - 1).toString(QStringLiteral("dd.MM.yyyy")));
        // Row 4 holds index 0, whose end date is empty exactly when there are gaps.
        EXPECT_EQ(sheet.text(4, 5).isEmpty(), k.gapEvery != 0) << "the first contract's end date";
        // Index 1 is never a gap for any gapEvery of 2 or more, so row 5 always shows 2025-01-02.
        EXPECT_EQ(sheet.text(5, 5), QDate(2025, 1, 2).toString(QStringLiteral("dd.MM.yyyy")));
        saved.close();
    }
}
