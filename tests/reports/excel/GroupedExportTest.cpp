// The grouped exports of Приложение 8 and 6 against memory workbooks: blocks, row rules,
// totals and their correction, page breaks, messages, cancel.

#include "ExcelExportFixture.h"

#include "app/LogProtocol.h"
#include "platform/office/OfficeError.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace orv::excelexport;
using namespace orv::excelexport::test;

namespace {

// The two office codes officeName knows, so block titles get a name.
const QString kVlad = QStringLiteral("10130000");
const QString kBalt = QStringLiteral("10216000");

Line line(const QString& office, const QString& first, std::map<QString, const char*> amounts,
          int count = 1) {
    return Line{office, first, std::move(amounts), count};
}

// Two offices: the first with two lines whose rounded fees miss the total by one unit.
QList<Line> twoOffices() {
    // The first office's fees are 1235 + 1235 = 2470 roubles: each line prints 1,23, the lines
    // make 2,46 against a total of 2,47, so one line takes 0,01. Its VAT of 20000 + 3000 prints 20
    // and 3 with a total of 23, and its counts give 3.
    return {
        line(kVlad, QStringLiteral("ИМ40"),
             {{"R_STATCOST", "1500.5"}, {"R_TAMPROC", "1235"}, {"R_NDS", "20000"}}, 2),
        line(kVlad, QStringLiteral("ЭК10"), {{"R_STATCOST", "100"}, {"R_TAMPROC", "1235"}, {"R_NDS", "3000"}},
             1),
        line(kBalt, QStringLiteral("ИМ40"), {{"R_STATCOST", "7"}, {"R_TAMPROC", "500"}, {"R_OTSR", "1256"}},
             4),
    };
}

} // namespace

class ExcelPril8 : public ExportTest {};

// One record with fees of 1236 roubles, so line and total both print 1,24 and no correction
// happens; the file name follows the variant, and the progress has a single step.
TEST_F(ExcelPril8, OneOfficeGivesOneBlock) {
    auto r = pril8Rows(
        1, {line(kVlad, QStringLiteral("ИМ40"), {{"R_STATCOST", "1500.5"}, {"R_TAMPROC", "1236"}}, 3)});
    use(std::move(r), pril8Layout(1, nullptr));
    const QString path = runExport();
    EXPECT_EQ(path, folder() + S("/Rep_Pril_8_1.xls"));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(book->savedPath(), path);
    EXPECT_TRUE(book->quitCalled());
    EXPECT_EQ(ui.messages, QStringList{S("Отчет был успешно сохранен в файле ") + path});
    EXPECT_FALSE(ui.progressShown) << "the progress window is freed";
    EXPECT_EQ(ui.progressCount, 1);
    EXPECT_EQ(ui.steps, QStringList{S("Обработано 1 из 1 записей")});

    MemoryExcelSheet& s = sheet();
    // Title rows 1..6 and heads 7..10.
    EXPECT_EQ(s.valueText(1, 1), S("Отчет"));
    EXPECT_EQ(s.valueText(2, 1), S("Об операциях по таможенному оформлению товаров и транспортных средств"));
    EXPECT_EQ(s.valueText(3, 1), S("за период: 01.01.2024 - 31.03.2024"));
    EXPECT_EQ(s.valueText(4, 1), S("Владимирская таможня"));
    EXPECT_EQ(s.valueText(5, 1), S("ГТД, ТПО, ДКД"));
    EXPECT_EQ(s.valueText(6, 1), S("ООО \"Брокер\""));
    EXPECT_TRUE(s.isMerged(range("A", 1, "O", 1)));
    EXPECT_EQ(s.font(1, 1).bold, true);
    EXPECT_EQ(s.font(6, 1).italic, true);
    EXPECT_EQ(s.valueText(7, 1), S("Код таможенного режима(тип ГТД)"));
    EXPECT_TRUE(s.isMerged(range("A", 7, "A", 9)));
    EXPECT_EQ(s.valueText(7, 3), S("Статистическая стоимость"));
    EXPECT_EQ(s.valueText(8, 4), S("Там. сборы"));
    EXPECT_TRUE(s.isMerged(range("D", 8, "D", 9)));
    EXPECT_EQ(s.valueText(7, 4), S("Начислено, тыс. руб."));
    EXPECT_TRUE(s.isMerged(range("D", 7, "O", 7)));
    EXPECT_EQ(s.valueText(8, 12), S("В том числе условно"));
    EXPECT_TRUE(s.isMerged(range("L", 8, "O", 8)));
    EXPECT_EQ(s.valueText(9, 15), S("НДС"));
    EXPECT_DOUBLE_EQ(s.columnWidth(10), 7.86);
    EXPECT_DOUBLE_EQ(s.rowHeight(9), 36);
    // Row 10 numbers the fifteen columns, written as numbers rather than text.
    for (int c = 1; c <= 15; ++c)
        EXPECT_EQ(s.value(10, c), QVariant(double(c))) << c;

    // The data row 11: texts in the text format, amounts as numbers of thousands, R_DOP3 left out.
    EXPECT_EQ(s.valueText(11, 1), S("ИМ40"));
    EXPECT_EQ(s.numberFormat(11, 1), QStringLiteral("@"));
    // The count goes into column B as the text "3", not as a number.
    EXPECT_EQ(s.value(11, 2), QVariant(QStringLiteral("3")));
    EXPECT_EQ(s.value(11, 3), QVariant(1500.5));
    EXPECT_EQ(s.value(11, 4), QVariant(1.24));
    EXPECT_EQ(s.value(11, 5), QVariant(0.0)) << "an empty amount";
    EXPECT_NE(s.numberFormat(11, 4), QStringLiteral("@"));
    EXPECT_EQ(s.horizontalAlignment(11, 4), HorizontalAlignment::Right);
    EXPECT_EQ(s.font(11, 4).name, QStringLiteral("Times New Roman"));
    EXPECT_DOUBLE_EQ(*s.font(11, 4).size, 8);
    EXPECT_TRUE(s.valueText(11, 16).isEmpty()) << "nothing past column O";

    // Footer at 12, payments 14, signatures 16; the grid from A5.
    EXPECT_TRUE(s.valueText(12, 1).isEmpty());
    EXPECT_EQ(s.valueText(12, 2), S("3"));
    EXPECT_EQ(s.valueText(12, 3), S("1500,5"));
    EXPECT_EQ(s.valueText(12, 4), S("1,24"));
    EXPECT_EQ(s.valueText(14, 12), S("Итого платежей: 1,24 тыс.руб."));
    EXPECT_EQ(s.font(14, 12).bold, true);
    EXPECT_EQ(s.valueText(16, 1), S("Директор: Иванов И.И."));
    EXPECT_EQ(s.valueText(16, 8), S("Бухгалтер: Петрова А.А."));
    EXPECT_TRUE(s.isMerged(range("H", 16, "Q", 16)));
    // One grid from row 5 to the block's footer row; without a second office there is no page
    // break.
    EXPECT_EQ(s.grids(), QList<CellRange>{range("A", 5, "O", 12)});
    EXPECT_TRUE(s.pageBreaks().isEmpty());
    EXPECT_TRUE(s.landscape());
}

TEST_F(ExcelPril8, BlocksFollowTenRowsApartWithBreaksWhenAskedAndAddUpToTheirTotals) {
    // The same export runs with the page-break setting off and on; only the break list may differ
    // between the two runs.
    for (bool breaks : {false, true}) {
        SCOPED_TRACE(breaks);
        settings->writeBool(S("Reports"), S("Excel_insPageBreak"), breaks);
        use(pril8Rows(1, twoOffices()), pril8Layout(1, nullptr));
        // The cursor is put on the third record before the export so the test can check it comes
        // back there.
        rows->moveTo(2);
        ASSERT_FALSE(runExport().isEmpty());
        MemoryExcelSheet& s = sheet();
        // Block 1: data 11..12, totals 13; block 2: title 23, data 33, totals 34.
        // 1235 + 1235 roubles print as lines of 1,23 and total the 2,47 of 2470 roubles, in the
        // preview as here: the first of the largest lines takes the kopeck, red, with a comment.
        EXPECT_EQ(s.value(11, 4), QVariant(1.24));
        EXPECT_EQ(s.comment(11, 4), S("1,23+0,01"));
        EXPECT_EQ(s.font(11, 4).color, QColor(255, 0, 0));
        EXPECT_EQ(s.value(12, 4), QVariant(1.23));
        EXPECT_FALSE(s.font(12, 4).color.has_value());
        EXPECT_EQ(s.value(13, 4), QVariant(2.47));
        EXPECT_EQ(s.valueText(13, 7), S("23")) << "VAT 20 + 3 thousand adds up";
        EXPECT_TRUE(s.comment(11, 7).isEmpty());
        EXPECT_EQ(s.valueText(13, 2), S("3"));
        EXPECT_TRUE(s.valueText(18, 1).isEmpty() && s.valueText(22, 1).isEmpty())
            << "five empty rows between blocks";
        EXPECT_EQ(s.valueText(23, 1), S("Отчет"));
        EXPECT_EQ(s.valueText(26, 1), S("Балтийская таможня")) << "the new block names its own office";
        EXPECT_EQ(s.valueText(33, 1), S("ИМ40"));
        EXPECT_EQ(s.valueText(33, 9), S("1,26")) << "R_OTSR in column I";
        EXPECT_EQ(s.valueText(34, 9), S("1,26"));
        EXPECT_TRUE(s.comment(33, 9).isEmpty());
        EXPECT_EQ(s.valueText(34, 2), S("4"));
        EXPECT_EQ(s.grids().last(), range("A", 5, "O", 34));
        // The break falls on the second block's title row, and only when the setting is on.
        EXPECT_EQ(s.pageBreaks(), breaks ? QList<int>{23} : QList<int>{});
        EXPECT_EQ(rows->recNo(), 2) << "back on the row it was on";
        EXPECT_FALSE(rows->controlsDisabled());
    }
}

// With StatCostRub on and the rouble total visible, column C holds the USD value and the rouble
// value on two lines: 12345.67 roubles show as 12,34 in thousands.
TEST_F(ExcelPril8, StatisticalValueInRoublesAddsSecondLines) {
    settings->writeInteger(S("Reports"), S("StatCostRub"), 1);
    auto r = pril8Rows(3, {line(kVlad, S("Авто"), {{"R_STATCOST", "1000"}, {"R_STATCOST_RUB", "12345.67"}})});
    use(std::move(r), pril8Layout(3, nullptr, true));
    ASSERT_FALSE(runExport().isEmpty());
    MemoryExcelSheet& s = sheet();
    EXPECT_EQ(s.valueText(7, 1), S("Вид транспорта"));
    EXPECT_EQ(s.valueText(7, 3), S("Статистическая стоимость USD/РУБ"));
    EXPECT_EQ(s.valueText(11, 3), S("1000\n12,34")) << "the rouble value in thousands, cut as the report's";
    EXPECT_TRUE(s.comment(11, 3).isEmpty());
    EXPECT_EQ(s.verticalAlignment(11, 3), VerticalAlignment::Justify);
    EXPECT_TRUE(s.wrap(11, 3));
    EXPECT_EQ(s.valueText(12, 3), S("1000,00\n12,34"));
    EXPECT_EQ(book->savedPath(), folder() + S("/Rep_Pril_8_3.xls"));

    // Turning StatCostRubDiv1000 off goes together with a layout built without thousands, so the
    // sheet and the report agree on roubles unchanged.
    settings->writeBool(S("Reports"), S("StatCostRubDiv1000"), false);
    use(pril8Rows(3, {line(kVlad, S("Авто"), {{"R_STATCOST", "1000"}, {"R_STATCOST_RUB", "12345.67"}})}),
        pril8Layout(3, nullptr, true, false));
    ASSERT_FALSE(runExport().isEmpty());
    EXPECT_EQ(sheet().valueText(11, 3), S("1000\n12345,67"));
    EXPECT_EQ(sheet().valueText(12, 3), S("1000,00\n12345,67"));
    EXPECT_TRUE(sheet().comment(11, 3).isEmpty());
}

// The rouble statistical cost lines of a block add up to the block's printed total, as every
// amount column does: the lines are cut to thousands as the report cuts them (90,5 + 18,11 +
// 27,18 = 135,79), the total is 135 809 roubles cut to 135,8, and the largest line takes the
// difference. With the setting off roubles unchanged add up by themselves.
TEST_F(ExcelPril8, RoubleStatisticalValueLinesAddUpToTheirTotal) {
    const QList<Line> lines = {
        line(kVlad, S("ИМ40"), {{"R_STATCOST", "1000"}, {"R_STATCOST_RUB", "18119"}}),
        line(kVlad, S("ИМ41"), {{"R_STATCOST", "5000"}, {"R_STATCOST_RUB", "90509"}}),
        line(kVlad, S("ЭК10"), {{"R_STATCOST", "1500"}, {"R_STATCOST_RUB", "27181"}}),
    };
    settings->writeInteger(S("Reports"), S("StatCostRub"), 1);
    use(pril8Rows(1, lines), pril8Layout(1, nullptr, true));
    ASSERT_FALSE(runExport().isEmpty());
    MemoryExcelSheet& s = sheet();
    EXPECT_EQ(s.valueText(11, 3), S("1000\n18,11"));
    EXPECT_EQ(s.valueText(12, 3), S("5000\n90,51"));
    EXPECT_EQ(s.comment(12, 3), S("90,5+0,01"));
    EXPECT_EQ(s.valueText(13, 3), S("1500\n27,18"));
    EXPECT_EQ(s.valueText(14, 3), S("7500,00\n135,8"));
    EXPECT_TRUE(s.comment(11, 3).isEmpty() && s.comment(13, 3).isEmpty());

    settings->writeBool(S("Reports"), S("StatCostRubDiv1000"), false);
    // With roubles unchanged the lines add up on their own and no line gets a comment.
    use(pril8Rows(1, lines), pril8Layout(1, nullptr, true, false));
    ASSERT_FALSE(runExport().isEmpty());
    EXPECT_EQ(sheet().valueText(12, 3), S("5000\n90509"));
    EXPECT_TRUE(sheet().comment(12, 3).isEmpty());
}

// Variant 2 has no count total, so B12 is empty; with only a conditional amount of 7000 the
// payments line is 0 − 7 = −7.
TEST_F(ExcelPril8, GoodsGroupsHaveNoCountTotalAndTheirOwnTotals) {
    auto r = pril8Rows(2, {line(kVlad, S("01-24"), {{"R_U_AKCIZ", "7000"}}, 5)});
    use(std::move(r), pril8Layout(2, nullptr));
    ASSERT_FALSE(runExport().isEmpty());
    MemoryExcelSheet& s = sheet();
    EXPECT_EQ(s.valueText(7, 1), S("Группа товаров в соответстии с ТН-ВЭД"));
    EXPECT_EQ(s.valueText(11, 1), S("01-24"));
    EXPECT_TRUE(s.valueText(12, 2).isEmpty());
    EXPECT_EQ(s.valueText(12, 14), S("7"));
    EXPECT_EQ(s.valueText(14, 12), S("Итого платежей: -7 тыс.руб."));
}

// Variant 1 carries the extra R_TPO column; even set to 1 it must not spill past column O, which
// still holds R_U_NDS as 4.
TEST_F(ExcelPril8, VariantWithTheKindColumnStillFillsAToO) {
    auto r = pril8Rows(1, {line(kVlad, S("ИМ40"), {{"R_U_NDS", "4000"}})});
    r->first();
    r->edit();
    r->fieldByName(S("R_TPO")).setValue(1);
    r->post();
    use(std::move(r), pril8Layout(1, nullptr));
    ASSERT_FALSE(runExport().isEmpty());
    EXPECT_EQ(sheet().valueText(11, 15), S("4"));
    EXPECT_TRUE(sheet().valueText(11, 16).isEmpty());
    EXPECT_TRUE(sheet().valueText(11, 17).isEmpty());
}

// With no records the totals row comes right after the headers at row 11, so payments move up to
// 13 and signatures to 15.
TEST_F(ExcelPril8, EmptyReportStillSavesTitleAndTotals) {
    use(pril8Rows(1, {}), pril8Layout(1, nullptr));
    ASSERT_FALSE(runExport().isEmpty());
    MemoryExcelSheet& s = sheet();
    EXPECT_EQ(s.valueText(1, 1), S("Отчет"));
    EXPECT_EQ(s.valueText(11, 4), S("0")) << "the totals part from row 11";
    EXPECT_EQ(s.valueText(13, 12), S("Итого платежей: 0 тыс.руб."));
    EXPECT_EQ(s.valueText(15, 1), S("Директор: Иванов И.И."));
    EXPECT_EQ(s.grids(), QList<CellRange>{range("A", 5, "O", 11)});
}

TEST_F(ExcelPril8, OnlyTheFirstAppendixWritesTraceLines) {
    // The trace lines go to a log folder of this test; Restore puts the previous folder back even
    // when an ASSERT leaves the test early.
    QTemporaryDir logs;
    const QString previous = orv::app::logFolder();
    orv::app::setLogFolder(logs.path());
    struct Restore {
        QString folder;
        ~Restore() { orv::app::setLogFolder(folder); }
    } restore{previous};
    // Variant 2 runs first so its check that no protocol file exists cannot see the file variant 1
    // writes.
    for (int variant : {2, 1}) {
        use(pril8Rows(variant, {}), pril8Layout(variant, nullptr));
        ASSERT_FALSE(runExport().isEmpty());
        QFile f(orv::app::protocolPath());
        if (variant == 2) {
            EXPECT_FALSE(f.exists());
            continue;
        }
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 3);
        EXPECT_TRUE(lines[0].endsWith(S(" Before TExcelApplication.Create(Self)")));
        EXPECT_TRUE(lines[1].endsWith(S(" Before ExcelApplication1.Workbooks.Add(NULL, 0)")));
        EXPECT_TRUE(lines[2].endsWith(S(" Before Excel_CreateReportHat_81(1, 1)")));
    }
}

// An empty export folder must stop the export before any workbook is created or progress is
// started, so progressCount stays -1.
TEST_F(ExcelPril8, StopsWithAMessageBeforeStartingExcel) {
    use(pril8Rows(1, twoOffices()), pril8Layout(1, nullptr));
    // No folder set.
    settings->writeString(S("Reports"), S("ExportDBF"), QString());
    EXPECT_TRUE(runExport().isEmpty());
    EXPECT_EQ(ui.messages, QStringList{S("Не указан путь для выгрузки в настройках программы!")});
    EXPECT_FALSE(book) << "no workbook was started";
    EXPECT_EQ(ui.progressCount, -1);

    // An old file that cannot be removed.
    settings->writeString(S("Reports"), S("ExportDBF"), folder());
    // A directory standing where the output file goes cannot be removed as a file, which gives the
    // "cannot write" message and leaves the directory in place.
    QDir(folder()).mkpath(S("Rep_Pril_8_1.xls/inside"));
    ui.messages.clear();
    EXPECT_TRUE(runExport().isEmpty());
    EXPECT_EQ(ui.messages, QStringList{S("Невозможно записать файл ") + folder() + S("/Rep_Pril_8_1.xls") +
                                       S(" Если Вы сейчас просматриваете этот файл - закройте его")});
    EXPECT_FALSE(book);
    EXPECT_TRUE(QDir(folder() + S("/Rep_Pril_8_1.xls/inside")).exists()) << "left untouched";
}

TEST_F(ExcelPril8, CancelLeavesNoFileAndTheRowsWhereTheyWere) {
    QFile old(folder() + S("/Rep_Pril_8_1.xls"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    use(pril8Rows(1, twoOffices()), pril8Layout(1, nullptr));
    rows->moveTo(1);
    // Check 0 answers "not cancelled" and check 1 answers "cancelled", so the export stops after
    // handling the first record.
    ui.cancelAtCheck = 1; // after the first record
    EXPECT_TRUE(runExport().isEmpty());
    EXPECT_EQ(ui.messages, QStringList{S("Операция была прервана по требованию пользователя!")});
    EXPECT_TRUE(book->quitCalled());
    EXPECT_TRUE(book->savedPath().isEmpty());
    EXPECT_FALSE(QFile::exists(folder() + S("/Rep_Pril_8_1.xls"))) << "the old file went at the start";
    EXPECT_EQ(rows->recNo(), 1);
    EXPECT_FALSE(rows->controlsDisabled());
    EXPECT_FALSE(ui.progressShown);
}

// The folder does not exist, so the start finds no old file to remove and the save throws
// OfficeError out of runExport; the cursor, the controls, the progress and the workbook must still
// be restored or closed.
TEST_F(ExcelPril8, AFailedSaveEndsTheExportWithItsErrorAndTheRowsRestored) {
    // A folder that is not there: nothing to remove at the start, the save itself fails.
    settings->writeString(S("Reports"), S("ExportDBF"), dir.filePath(S("missing")));
    use(pril8Rows(1, twoOffices()), pril8Layout(1, nullptr));
    rows->moveTo(2);
    EXPECT_THROW(runExport(), orv::office::OfficeError);
    EXPECT_EQ(rows->recNo(), 2);
    EXPECT_FALSE(rows->controlsDisabled());
    EXPECT_FALSE(ui.progressShown) << "the progress window goes with the error";
    EXPECT_TRUE(book->quitCalled()) << "the hidden workbook is closed";
    EXPECT_TRUE(ui.messages.isEmpty()) << "no success reported";
}

class ExcelPril6 : public ExportTest {};

// The layout has title rows 1 to 5 and headers 6 to 9 with numbers up to 17 in row 9; column A
// numbers the rows and B to Q carry the fields. Block 1's data fill 10 and 11 and its footer 12;
// block 2's title comes ten rows later at 22 and its numbering goes on at 3.
TEST_F(ExcelPril6, RowsNumberOnAcrossOfficesAndTotalsComeFromTheFooters) {
    use(pril6Rows(twoOffices()), pril6Layout(nullptr));
    const QString path = runExport();
    EXPECT_EQ(path, folder() + S("/Rep_Pril_6.xls"));
    MemoryExcelSheet& s = sheet();
    EXPECT_EQ(s.valueText(1, 1), S("Форма учета операций по таможенному оформлению"));
    EXPECT_EQ(s.valueText(3, 1), S("Владимирская таможня"));
    EXPECT_EQ(s.valueText(5, 1), S("ООО \"Брокер\""));
    EXPECT_EQ(s.font(5, 1).italic, true);
    EXPECT_EQ(s.valueText(6, 1), S("№ п/п"));
    EXPECT_TRUE(s.isMerged(range("A", 6, "A", 8)));
    EXPECT_EQ(s.valueText(6, 3),
              S("Наименование отправителя(получателя) и номер договора с таможенным брокером"));
    EXPECT_EQ(s.horizontalAlignment(8, 3), HorizontalAlignment::Left);
    EXPECT_EQ(s.valueText(6, 7), S("Начислено, тыс. руб."));
    EXPECT_EQ(s.valueText(7, 7), S("Там. сборы"));
    EXPECT_TRUE(s.isMerged(range("G", 7, "G", 8)));
    EXPECT_EQ(s.valueText(7, 14), S("В том числе условно"));
    EXPECT_EQ(s.valueText(8, 14), S("Там. сборы"));
    EXPECT_EQ(s.value(9, 17), QVariant(17.0));

    // Data from row 10: A the running number, B..Q positions 1..16.
    EXPECT_EQ(s.value(10, 1), QVariant(1.0));
    EXPECT_EQ(s.valueText(10, 2), S("10130"));
    EXPECT_EQ(s.valueText(10, 3), S("ИМ40")) << "R_NAME of the fixture";
    EXPECT_EQ(s.horizontalAlignment(10, 3), HorizontalAlignment::Left);
    EXPECT_TRUE(s.wrap(10, 3));
    EXPECT_EQ(s.valueText(10, 4), S("10130010/010224/0001"));
    EXPECT_EQ(s.valueText(10, 6), S("1500,5"));
    EXPECT_EQ(s.value(10, 7), QVariant(1.24)) << "the line as printed, and the kopeck of the total";
    EXPECT_EQ(s.comment(10, 7), S("1,23+0,01"));
    EXPECT_EQ(s.valueText(10, 10), S("20"));
    EXPECT_EQ(s.valueText(11, 7), S("1,23"));
    // Footer of block 1 at 12: F..Q.
    EXPECT_TRUE(s.valueText(12, 5).isEmpty());
    EXPECT_EQ(s.valueText(12, 6), S("1600,5"));
    EXPECT_EQ(s.value(12, 7), QVariant(2.47)) << "the money of the lines, 2470 roubles";
    // The payments line adds the rouble sums, 2470 + 23000, and cuts once to 25,47.
    EXPECT_EQ(s.valueText(14, 9), S("Итого платежей по ГТД: 25,47 тыс.руб."));
    EXPECT_TRUE(s.isMerged(range("I", 14, "Q", 14)));
    EXPECT_EQ(s.valueText(16, 1), S("Директор: Иванов И.И."));
    EXPECT_TRUE(s.isMerged(range("A", 16, "G", 16)));
    // Block 2: title at 22, data at 31 numbered on from 3.
    EXPECT_EQ(s.valueText(22, 1), S("Форма учета операций по таможенному оформлению"));
    EXPECT_EQ(s.valueText(24, 1), S("Балтийская таможня"));
    EXPECT_EQ(s.value(31, 1), QVariant(3.0));
    EXPECT_EQ(s.valueText(31, 11), S("1,26"));
    EXPECT_EQ(s.valueText(32, 11), S("1,26"));
    // Each block adds a grid of its own, both starting at A4.
    EXPECT_EQ(s.grids(), (QList<CellRange>{range("A", 4, "Q", 12), range("A", 4, "Q", 32)}));
    EXPECT_TRUE(s.landscape());
}

TEST_F(ExcelPril6, StatisticalValueInRoublesAndNullAmounts) {
    // StatCostRub is written here as the string "1" and is still taken as on.
    settings->writeString(S("Reports"), S("StatCostRub"), S("1"));
    settings->writeBool(S("Reports"), S("Excel_insPageBreak"), true);
    use(pril6Rows(
            {line(kVlad, S("ООО \"Ромашка\", дог. 12"), {{"R_STATCOST", "10"}, {"R_STATCOST_RUB", "900"}})}),
        pril6Layout(nullptr, true));
    ASSERT_FALSE(runExport().isEmpty());
    MemoryExcelSheet& s = sheet();
    EXPECT_EQ(s.valueText(6, 6), S("Статистическая стоимость USD/РУБ"));
    EXPECT_EQ(s.valueText(10, 6), S("10\n0,9"));
    EXPECT_EQ(s.horizontalAlignment(10, 6), HorizontalAlignment::General);
    EXPECT_EQ(s.valueText(10, 7), S("0")) << "a null amount";
    EXPECT_EQ(s.valueText(11, 6), S("10,00\n0,9"));
    EXPECT_TRUE(s.comment(10, 7).isEmpty()) << "null amounts take no part in the check";
    // A page break only separates blocks, so a single office gets none even with the setting on.
    EXPECT_TRUE(s.pageBreaks().isEmpty()) << "one office: no break";
}

// Column F's rouble lines of each block make the block's printed total, as the amount columns
// do: 135 809 roubles cut to 135,8 against lines that make 135,79 move the largest line.
TEST_F(ExcelPril6, RoubleStatisticalValueLinesAddUpToTheirTotal) {
    // Block 1 has three data rows (10 to 12) and totals at 13, so block 2's title is at 23 and its
    // data at 32; block 2's lines of 1 and 2 already make its total of 3 and get no correction.
    settings->writeString(S("Reports"), S("StatCostRub"), S("1"));
    use(pril6Rows({line(kVlad, S("А"), {{"R_STATCOST", "10"}, {"R_STATCOST_RUB", "90509"}}),
                   line(kVlad, S("Б"), {{"R_STATCOST", "20"}, {"R_STATCOST_RUB", "18119"}}),
                   line(kVlad, S("В"), {{"R_STATCOST", "30"}, {"R_STATCOST_RUB", "27181"}}),
                   line(kBalt, S("Г"), {{"R_STATCOST", "40"}, {"R_STATCOST_RUB", "1000"}}),
                   line(kBalt, S("Д"), {{"R_STATCOST", "50"}, {"R_STATCOST_RUB", "2000"}})}),
        pril6Layout(nullptr, true));
    ASSERT_FALSE(runExport().isEmpty());
    MemoryExcelSheet& s = sheet();
    EXPECT_EQ(s.valueText(10, 6), S("10\n90,51"));
    EXPECT_EQ(s.comment(10, 6), S("90,5+0,01"));
    EXPECT_EQ(s.valueText(11, 6), S("20\n18,11"));
    EXPECT_EQ(s.valueText(12, 6), S("30\n27,18"));
    EXPECT_EQ(s.valueText(13, 6), S("60,00\n135,8"));
    // Block 2: title at 23, data at 32 and 33, totals at 34.
    EXPECT_EQ(s.valueText(32, 6), S("40\n1"));
    EXPECT_EQ(s.valueText(33, 6), S("50\n2"));
    EXPECT_TRUE(s.comment(32, 6).isEmpty() && s.comment(33, 6).isEmpty());
    EXPECT_EQ(s.valueText(34, 6), S("90,00\n3"));
}

// With no records the footer values land on row 10 where data would start, payments on 12, and the
// grid ends at 10.
TEST_F(ExcelPril6, EmptyReportGivesTitleAndFooterAtRowTen) {
    use(pril6Rows({}), pril6Layout(nullptr));
    ASSERT_FALSE(runExport().isEmpty());
    MemoryExcelSheet& s = sheet();
    EXPECT_EQ(s.valueText(1, 1), S("Форма учета операций по таможенному оформлению"));
    EXPECT_EQ(s.valueText(10, 7), S("0"));
    EXPECT_EQ(s.valueText(12, 9), S("Итого платежей по ГТД: 0 тыс.руб."));
    EXPECT_EQ(s.grids(), QList<CellRange>{range("A", 4, "Q", 10)});
}
