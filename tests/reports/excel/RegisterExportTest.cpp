// The registers: reconciliation (left open), contracts and the annual report, in memory.

#include "ExcelExportFixture.h"

#include "reports/excel/Thousands.h"

#include "platform/data/Field.h"

#include <QDate>
#include <QFile>
#include <gtest/gtest.h>

using namespace orv::excelexport;
using namespace orv::excelexport::test;
using orv::data::FieldType;
using orv::report::ReportComponent;

namespace {

// Builds an otherwise empty report with a title band 10 high and a detail band 5 high. Only the
// name differs between the reconciliation and contract layouts built from it, and the tests below
// expect different sheets for ppSverka, ppPril7 and ppPril7Dop.
std::unique_ptr<orv::report::Report> plainLayout(const QString& name) {
    auto r = std::make_unique<orv::report::Report>();
    r->name = name;
    r->title().height = 10;
    r->detail().height = 5;
    return r;
}

// Puts a label at the origin with a fixed 50×5 rectangle and returns it by reference, so the
// caller can still adjust it.
ReportComponent& addLabel(orv::report::ReportBand& band, const QString& name, const QString& text) {
    ReportComponent& c = band.add(ReportComponent::Kind::Label, name, QRectF(0, 0, 50, 5));
    c.text = text;
    return c;
}

// The annual layout: a caption label in the title, a group on R_CUSTOMS_CODE whose header label
// carries the firm name, and a footer holding four Sum components and the two signature labels.
// The annual tests read the firm name in row 3 and the signatures two rows below the totals.
std::unique_ptr<orv::report::Report> yearLayout() {
    auto r = plainLayout(QStringLiteral("ppYear"));
    addLabel(r->title(), QStringLiteral("ppYearCaptionLabel"), S("за период: 01.01.2023 - 31.12.2023"));
    orv::report::ReportGroup& g = r->addGroup(QStringLiteral("R_CUSTOMS_CODE"), true);
    addLabel(*g.header, QStringLiteral("ppYearTBLabel"), S("ООО \"Брокер\""));
    // Pairs of footer component name and the dataset field it sums.
    const std::pair<const char*, const char*> sums[] = {{"ppYearDBCalc3", "R_COUNT"},
                                                        {"ppYearDBCalc1", "R_STATCOST"},
                                                        {"ppYearDBCalc5", "R_OTSR"},
                                                        {"ppYearDBCalc13", "R_DOPLATA"}};
    for (const auto& [name, field] : sums) {
        ReportComponent& c =
            g.footer->add(ReportComponent::Kind::Sum, QString::fromLatin1(name), QRectF(0, 0, 20, 5));
        c.field = QString::fromLatin1(field);
        // The count is an integer and gets no display format; the three money sums use "0.00".
        c.displayFormat = c.field == QLatin1String("R_COUNT") ? QString() : QStringLiteral("0.00");
        c.resetGroup = 0;
    }
    addLabel(*g.footer, QStringLiteral("ppYearChiefLabel"), S("Директор: Иванов И.И."));
    addLabel(*g.footer, QStringLiteral("ppYearAccounterLabel"), S("Бухгалтер: Петрова А.А."));
    g.footer->height = 10;
    return r;
}

// Each tuple is (office code, regime, count, OTSR, DOPLATA). R_STATCOST is derived as 100 × count,
// e.g. a count of 2 gives 200. R_OTSR and R_DOPLATA are parsed from decimal text such as "1500.5".
std::unique_ptr<orv::data::MemoryDataset>
yearRows(const QList<std::tuple<const char*, const char*, int, const char*, const char*>>& lines) {
    auto ds = std::make_unique<orv::data::MemoryDataset>();
    ds->addField(QStringLiteral("R_CUSTOMS_CODE"), FieldType::Text, 8);
    ds->addField(QStringLiteral("R_REZIM"), FieldType::Text, 10);
    ds->addField(QStringLiteral("R_COUNT"), FieldType::Integer);
    ds->addField(QStringLiteral("R_STATCOST"), FieldType::Decimal, 0, 2);
    ds->addField(QStringLiteral("R_STATCOST_RUB"), FieldType::Decimal, 0, 2);
    ds->addField(QStringLiteral("R_OTSR"), FieldType::Decimal, 0, 2);
    ds->addField(QStringLiteral("R_DOPLATA"), FieldType::Decimal, 0, 2);
    ds->open();
    for (const auto& [office, rezim, count, otsr, doplata] : lines) {
        ds->append();
        ds->fieldByName(QStringLiteral("R_CUSTOMS_CODE")).setValue(QString::fromLatin1(office));
        ds->fieldByName(QStringLiteral("R_REZIM")).setValue(S(rezim));
        ds->fieldByName(QStringLiteral("R_COUNT")).setValue(count);
        ds->fieldByName(QStringLiteral("R_STATCOST"))
            .setValue(QVariant::fromValue(orv::Decimal::fromInt(100 * count)));
        ds->fieldByName(QStringLiteral("R_OTSR"))
            .setValue(QVariant::fromValue(orv::Decimal::parse(QString::fromLatin1(otsr))));
        ds->fieldByName(QStringLiteral("R_DOPLATA"))
            .setValue(QVariant::fromValue(orv::Decimal::parse(QString::fromLatin1(doplata))));
        ds->post();
    }
    // Moves the cursor back to the first record before the dataset is handed to the export.
    ds->first();
    return ds;
}

// Two contracts with chosen edge cases: a name that starts with "=", a number "0012" with leading
// zeros, and a second contract with no term. INN and T_TNVED exist only in the detailed variant,
// so the plain dataset has five fields and the detailed one seven.
std::unique_ptr<orv::data::MemoryDataset> contractRows(bool detailed) {
    auto ds = std::make_unique<orv::data::MemoryDataset>();
    ds->addField(QStringLiteral("NUM_DOG"), FieldType::Text, 20);
    ds->addField(QStringLiteral("DOG_DATE"), FieldType::Date);
    ds->addField(QStringLiteral("SROK"), FieldType::Date);
    ds->addField(QStringLiteral("NAME_ORGANIZ"), FieldType::Text, 80);
    if (detailed) {
        ds->addField(QStringLiteral("INN"), FieldType::Text, 12);
        ds->addField(QStringLiteral("T_TNVED"), FieldType::Text, 10);
    }
    ds->addField(QStringLiteral("COUNT"), FieldType::Integer);
    ds->open();
    const struct {
        const char* num;
        QDate date, srok;
        const char* name;
        const char* inn;
        const char* tnved;
    } lines[] = {
        {"0012", QDate(2023, 2, 1), QDate(2024, 12, 31), "=ООО \"Ромашка\"", "0701234567", "0102100000"},
        {"15", QDate(2023, 5, 4), QDate(), "ЗАО Лютик", "7702345678", "8471300000"}};
    for (const auto& l : lines) {
        ds->append();
        ds->fieldByName(QStringLiteral("NUM_DOG")).setValue(QString::fromLatin1(l.num));
        ds->fieldByName(QStringLiteral("DOG_DATE")).setValue(l.date);
        // The second contract's QDate() is invalid, so SROK is never set and stays null; the test
        // expects an empty cell for it.
        if (l.srok.isValid()) ds->fieldByName(QStringLiteral("SROK")).setValue(l.srok);
        ds->fieldByName(QStringLiteral("NAME_ORGANIZ")).setValue(S(l.name));
        if (detailed) {
            ds->fieldByName(QStringLiteral("INN")).setValue(QString::fromLatin1(l.inn));
            ds->fieldByName(QStringLiteral("T_TNVED")).setValue(QString::fromLatin1(l.tnved));
        }
        // Each contract counts as 1.
        ds->fieldByName(QStringLiteral("COUNT")).setValue(1);
        ds->post();
    }
    ds->first();
    return ds;
}

} // namespace

// Groups the register tests under the shared export fixture.
class ExcelRegisters : public ExportTest {};

// The reconciliation register is not saved. The test expects an empty path, a visible book that
// has no saved path and was never quit, no messages and no progress window.
TEST_F(ExcelRegisters, ReconciliationIsLeftOpenUnsaved) {
    auto ds = std::make_unique<orv::data::MemoryDataset>();
    ds->addField(QStringLiteral("ND"), FieldType::Text, 30);
    ds->addField(QStringLiteral("KVAL"), FieldType::Text, 3);
    ds->addField(QStringLiteral("SUMMA"), FieldType::Decimal, 0, 2);
    ds->addField(QStringLiteral("INN"), FieldType::Text, 12);
    ds->addField(QStringLiteral("NOTE"), FieldType::Text, 10);
    ds->open();
    for (const char* nd : {"10130010/010224/0000001", "10130010/020224/0000002"}) {
        ds->append();
        ds->fieldByName(QStringLiteral("ND")).setValue(QString::fromLatin1(nd));
        ds->fieldByName(QStringLiteral("KVAL")).setValue(QStringLiteral("643"));
        ds->fieldByName(QStringLiteral("SUMMA"))
            .setValue(QVariant::fromValue(orv::Decimal::parse(QStringLiteral("1234.5"))));
        ds->fieldByName(QStringLiteral("INN")).setValue(QStringLiteral("0701234567"));
        ds->fieldByName(QStringLiteral("NOTE")).setValue(S("ГТД"));
        ds->post();
    }
    // Moves the cursor off the first record, so the final recNo check shows the export leaves the
    // cursor where it found it.
    ds->moveTo(1);
    use(std::move(ds), plainLayout(QStringLiteral("ppSverka")));
    EXPECT_TRUE(runExport().isEmpty());
    ASSERT_TRUE(book);
    EXPECT_TRUE(book->visible);
    EXPECT_TRUE(book->savedPath().isEmpty());
    EXPECT_FALSE(book->quitCalled());
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_EQ(ui.progressCount, -1) << "no progress window";
    MemoryExcelSheet& s = sheet();
    // Rows 1 to 7 are the register's fixed heading, with a column-number row at 7 (E7 holds 5);
    // the two records follow in rows 8 and 9.
    EXPECT_EQ(s.valueText(1, 1), S("Реестр начислений и уплаты таможенных платежей"));
    EXPECT_TRUE(s.isMerged(range("A", 3, "H", 3)));
    EXPECT_EQ(s.valueText(4, 1), S("Номер документа начисления"));
    EXPECT_TRUE(s.isMerged(range("E", 4, "E", 6)));
    EXPECT_DOUBLE_EQ(s.columnWidth(1), 27.71);
    EXPECT_DOUBLE_EQ(s.rowHeight(6), 25);
    EXPECT_EQ(s.value(7, 5), QVariant(5.0));
    EXPECT_EQ(s.valueText(8, 1), S("10130010/010224/0000001"));
    EXPECT_EQ(s.horizontalAlignment(8, 1), HorizontalAlignment::Left);
    EXPECT_EQ(s.valueText(9, 2), S("643"));
    EXPECT_EQ(s.value(9, 3), QVariant(1234.5));
    // INN is written as text, so "0701234567" keeps its leading zero and is right-aligned, while
    // the declaration number in A8 is left-aligned.
    EXPECT_EQ(s.valueText(9, 4), S("0701234567")) << "codes keep their leading zeros";
    EXPECT_EQ(s.horizontalAlignment(9, 4), HorizontalAlignment::Right);
    // The grid spans the heads from row 4 down to the last record: 4 heading rows plus 2 records
    // ends at row 9, across columns A to E.
    EXPECT_EQ(s.grids(), QList<CellRange>{range("A", 4, "E", 9)});
    EXPECT_EQ(rows->recNo(), 1);
}

// With no records the sheet still carries the heads, and the grid stops at the column-number row:
// A4:E7, with 7 used rows.
TEST_F(ExcelRegisters, EmptyReconciliationHasItsHeadsAndGrid) {
    auto ds = std::make_unique<orv::data::MemoryDataset>();
    for (const char* f : {"ND", "KVAL", "SUMMA", "INN", "NOTE"})
        ds->addField(QString::fromLatin1(f), FieldType::Text, 10);
    ds->open();
    use(std::move(ds), plainLayout(QStringLiteral("ppSverka")));
    runExport();
    EXPECT_EQ(sheet().grids(), QList<CellRange>{range("A", 4, "E", 7)});
    EXPECT_EQ(sheet().usedRowCount(), 7);

    // Empties the ExportDBF entry of the Reports section. book is reset so that the later check
    // shows that this run, not the earlier one, made no book and only reported the missing path.
    settings->writeString(S("Reports"), S("ExportDBF"), QString());
    book.reset();
    runExport();
    EXPECT_EQ(ui.messages, QStringList{S("Не указан путь для выгрузки в настрйках программы!")});
    EXPECT_FALSE(book);
}

TEST_F(ExcelRegisters, ContractsPlainAndDetailed) {
    // Runs the plain (0) and detailed (1) contract registers. Messages are cleared each pass
    // because each successful run adds its own saved-file message.
    for (int detailed : {0, 1}) {
        SCOPED_TRACE(detailed);
        ui.messages.clear();
        auto l = plainLayout(detailed ? QStringLiteral("ppPril7Dop") : QStringLiteral("ppPril7"));
        addLabel(l->title(),
                 detailed ? QStringLiteral("ppPril7DopCaptionLabel") : QStringLiteral("ppPril7CaptionLabel"),
                 detailed ? S("Реестр договоров за период: 01.01.2023-31.12.2023")
                          : S("Реестр договоров за период"));
        use(contractRows(detailed), std::move(l));
        const QString path = runExport();
        // Both variants save to the same file name, Rep_DogReestr.xls, in the export folder.
        EXPECT_EQ(path, folder() + S("/Rep_DogReestr.xls"));
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_EQ(ui.messages, QStringList{S("Отчет был успешно сохранен в файле ") + path})
            << "says where the file went";
        EXPECT_EQ(ui.steps.last(), S("Обработано 2 из 2 записей"));
        MemoryExcelSheet& s = sheet();
        EXPECT_TRUE(s.isMerged(range("A", 1, "E", 1))) << "the caption spans A to E in both variants";
        EXPECT_TRUE(s.valueText(1, 1).startsWith(S("Реестр договоров за период")));
        // n is the last heading column, 5 plain and 7 detailed, and the cell just after it must be
        // empty.
        const int n = detailed ? 7 : 5;
        EXPECT_FALSE(s.valueText(3, n).isEmpty());
        EXPECT_TRUE(s.valueText(3, n + 1).isEmpty());
        EXPECT_EQ(s.font(3, 1).bold, true);
        // Column layout: plain is №, name, number, date, term (1 to 5); detailed inserts INN at 2
        // and the goods code at 4, shifting the name to 3 and the number, date and term to 5, 6
        // and 7.
        const int name = detailed ? 3 : 2, num = detailed ? 5 : 3, date = detailed ? 6 : 4,
                  srok = detailed ? 7 : 5;
        EXPECT_EQ(s.valueText(3, name), S("Название организации"));
        EXPECT_EQ(s.value(4, 1), QVariant(1.0));
        EXPECT_EQ(s.value(5, 1), QVariant(2.0));
        // The leading "=" comes back as literal text, so the name was not turned into a formula.
        EXPECT_EQ(s.valueText(4, name), S("=ООО \"Ромашка\"")) << "a name is never made a formula";
        EXPECT_EQ(s.valueText(4, num), S("0012"));
        EXPECT_EQ(s.horizontalAlignment(4, num), HorizontalAlignment::Right);
        // The contract date stays a date value, while the term is shown as dd.MM.yyyy text.
        EXPECT_EQ(s.value(4, date), QVariant(QDate(2023, 2, 1)));
        EXPECT_EQ(s.valueText(4, srok), S("31.12.2024"));
        EXPECT_TRUE(s.valueText(5, srok).isEmpty()) << "no term: empty";
        EXPECT_DOUBLE_EQ(*s.font(4, 1).size, 10);
        if (detailed) {
            EXPECT_EQ(s.valueText(3, 2), S("ИНН"));
            EXPECT_EQ(s.valueText(4, 2), S("0701234567"));
            EXPECT_EQ(s.valueText(4, 4), S("0102100000"));
        }
        EXPECT_TRUE(s.grids().isEmpty());
    }
}

// Two rows of one office. Totals in row 10 add the fields: count 2 + 1 = 3, OTSR 1500.5 + 100 =
// 1600.5, DOPLATA 0 + 250 = 250. Columns E and F stay empty in the data and totals rows, and the
// grid spans A4:G10.
TEST_F(ExcelRegisters, AnnualWithTotalsAndSignatures) {
    use(yearRows({{"10130000", "ИМ40", 2, "1500.5", "0"}, {"10130000", "ЭК10", 1, "100", "250"}}),
        yearLayout());
    const QString path = runExport();
    EXPECT_EQ(path, folder() + S("/Rep_Year.xls"));
    EXPECT_EQ(ui.messages, QStringList{S("Отчет был успешно сохранен в файле ") + path});
    MemoryExcelSheet& s = sheet();
    EXPECT_EQ(s.valueText(1, 1), S("Годовой отчет"));
    EXPECT_EQ(s.valueText(2, 1), S("за период: 01.01.2023 - 31.12.2023"));
    EXPECT_EQ(s.valueText(3, 1), S("ООО \"Брокер\""));
    EXPECT_EQ(s.valueText(4, 5), S("Сведения о делах о НТП"));
    EXPECT_EQ(s.valueText(5, 7), S("Сумма штрафных санкций тыс. руб."));
    EXPECT_TRUE(s.isMerged(range("G", 5, "G", 6)));
    EXPECT_EQ(s.valueText(4, 4), S("Сумма уплаченных ТП, Акциза, НДС"));
    // Data starts at row 8. Column A holds the regime, B the count, D the OTSR sum and G the
    // DOPLATA sum.
    EXPECT_EQ(s.valueText(8, 1), S("ИМ40"));
    EXPECT_EQ(s.value(8, 2), QVariant(2.0));
    EXPECT_EQ(s.value(8, 4), QVariant(1500.5));
    EXPECT_EQ(s.value(9, 7), QVariant(250.0));
    for (int r : {8, 9, 10}) {
        EXPECT_TRUE(s.valueText(r, 5).isEmpty());
        EXPECT_TRUE(s.valueText(r, 6).isEmpty());
    }
    EXPECT_EQ(s.valueText(10, 1), S("Итого"));
    EXPECT_EQ(s.value(10, 2), QVariant(3.0));
    EXPECT_EQ(s.value(10, 4), QVariant(1600.5));
    EXPECT_EQ(s.value(10, 7), QVariant(250.0));
    // The signatures start two rows below the totals, the director's in column B; E12:F12 is
    // merged.
    EXPECT_EQ(s.valueText(12, 2), S("Директор: Иванов И.И."));
    EXPECT_TRUE(s.isMerged(range("E", 12, "F", 12)));
    EXPECT_EQ(s.grids(), QList<CellRange>{range("A", 4, "G", 10)});
}

// Rows of two different offices still give one totals row at row 10, summing both: count 2 + 5 =
// 7, OTSR 100 + 50.25 = 150.25, DOPLATA 10 + 1 = 11.
TEST_F(ExcelRegisters, AnnualTotalsCoverEveryOffice) {
    use(yearRows({{"10130000", "ИМ40", 2, "100", "10"}, {"10216000", "ИМ40", 5, "50.25", "1"}}),
        yearLayout());
    ASSERT_FALSE(runExport().isEmpty());
    EXPECT_EQ(sheet().value(10, 2), QVariant(7.0));
    EXPECT_EQ(sheet().value(10, 4), QVariant(150.25));
    EXPECT_EQ(sheet().value(10, 7), QVariant(11.0));
}

// With no rows the totals move up into the first data row (8) with zero sums, and the director's
// signature follows two rows later, at row 10.
TEST_F(ExcelRegisters, EmptyAnnualHasTotalsAtRowEight) {
    use(yearRows({}), yearLayout());
    ASSERT_FALSE(runExport().isEmpty());
    EXPECT_EQ(sheet().valueText(8, 1), S("Итого"));
    EXPECT_EQ(sheet().value(8, 4), QVariant(0.0));
    EXPECT_EQ(sheet().valueText(10, 2), S("Директор: Иванов И.И."));
}
