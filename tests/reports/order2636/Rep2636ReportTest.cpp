// The rows of the Order 2636 report computed from a real database: reference lists, payer,
// declarant and kind rules, numbering and the lines of the document export.

#include "Order2636Fixture.h"

#include "platform/data/MemoryDataset.h"
#include "platform/fb/ResultSet.h"
#include "platform/office/OfficeInstance.h"
#include "platform/paradox/ParadoxTable.h"
#include "reports/order2636/Rep2636Document.h"
#include "reports/order2636/Rep2636Report.h"

#include <QDir>
#include <QTemporaryDir>

using namespace orv::order2636;
using namespace orv::order2636::test;
using orv::Decimal;

namespace {

// Joins the ten compared fields with '|' so a whole row is checked as one string, and a mismatch
// prints the full row.
QString joinRow(const Rep2636Row& r) {
    return QStringList{QString::number(r.NPP), r.CustCode, r.CustName, r.G07, r.CustProc, r.OrgName,
                       r.DogNumDate,           r.OrgPay,   r.G312,     r.G33}
        .join(QLatin1Char('|'));
}

class Rep2636Rows : public Order2636Db {
protected:
    // Seeds five declarations. g1 and g2 have no kind, g3 is kind "1", g4 is kind "2", and g5
    // falls in February, outside the January period.
    void SetUp() override {
        const int alfa = addOrganiz(S("ООО Альфа"), QStringLiteral("7701000001"));
        const int beta = addOrganiz(S("ИП Бета"));
        const int dogA = addDogovor(alfa, S("Д-1"), QDate(2023, 2, 1));
        const int dogB = addDogovor(beta, S("Д-2"));

        // The procedure code "4000000" shows up in the rows as "40 00", and the "\r\n" in the
        // goods name below becomes a single space.
        addGtd(g1, QDate(2024, 1, 15), dogA, QStringLiteral("4000000"));
        addGoods(g1, 1, S("Станок\r\nтокарный"),
                 {{"T_TNVED", "8458110000"},
                  {"T_CUSTCOST", Decimal::parse("1000.50")},
                  {"T_NETTO", Decimal::parse("12.5")},
                  {"T_TAMPROC", Decimal::parse("100")},
                  {"T_NDS", Decimal::parse("200.25")}});
        addGoods(g1, 2, S("Фреза"),
                 {{"T_IMPPOSHL", Decimal::parse("5")}, {"T_PENI", Decimal::parse("0.10")}});
        setGtd(g1, "DECL_FIO", S("Иванов"));
        setGtd(g1, "AKT_NUM", S("А-17"));
        setGtd(g1, "AKT_DAT", QDate(2024, 1, 20));
        // Only the first payment row of a declaration names its payer. Here it gives g1=1, which
        // the rows show as the organisation, while g2's payer 0 shows the broker name passed to
        // buildRows.
        addPayRub(g1, 1);
        addPayRub(g1, 0);

        addGtd(g2, QDate(2024, 1, 16), dogB, QStringLiteral("1000000"));
        addGoods(g2, 1, S("Бумага"));
        setGtd(g2, "DECL_FIO", S("Петров"));
        setGtd(g2, "DECL_I", S("Илья"));
        setGtd(g2, "DECL_O", S("Ильич"));
        setGtd(g2, "DECL_DUL_SER", S("4502"));
        setGtd(g2, "DECL_DUL_NUM", S("654321"));
        setGtd(g2, "DECL_ATT_NUM", S("77"));
        setGtd(g2, "DECL_ATT_DAT", QDate(2021, 1, 1));
        addPayRub(g2, 0);

        // With no payment rows, g3's payer column falls back to its own organisation, "ИП Бета".
        addGtd(g3, QDate(2024, 1, 17), dogB, QStringLiteral("4000000"), "1"); // ТПО, no payments
        addGoods(g3, 1, S("Ткань"));
        addGtd(g4, QDate(2024, 1, 18), dogA, QStringLiteral("4000000"), "2"); // ДКД
        addGoods(g4, 1, S("Обувь"));
        addGtd(g5, QDate(2024, 2, 1), dogA); // after the period
        addGoods(g5, 1, S("Мебель"));

        // Two reference declarants share a surname in different case. loadDeclarants keeps only
        // the first, stored upper-cased.
        addDeclarant(S("Иванов"), S("Петр"), S("Сергеевич"), S("4501"), S("123456"), S("0123"),
                     QDate(2020, 3, 10));
        addDeclarant(S("ИВАНОВ"), S("Олег"), S("Олегович"), S("9999"), S("000000"), S("999"));
        // Only 10702030 has a customs name. Rows of 10216100 show the bare code as their name.
        lists.CustomsNames = {S("10702030=Владивостокская таможня")};
    }

    // Runs the same steps as the report, in order: payers, then declarants, then the query
    // filtered by kind, then rows numbered from `start`.
    QList<Rep2636Row> build(bool gtd, bool tpo, bool dkd, int start = 1) {
        lists.Payers = loadPayers(att(), beg, end);
        loadDeclarants(att(), lists);
        const auto rs = runReportQuery(att(), getKindFilter(gtd, tpo, dkd), beg, end);
        return buildRows(rs, start, lists, S("Брокер из окна"));
    }

    // The part before the first '/' is what the rows show as the customs code.
    const QString g1 = QStringLiteral("10702030/150124/0000001");
    const QString g2 = QStringLiteral("10702030/160124/0000002");
    const QString g3 = QStringLiteral("10216100/170124/0000003");
    const QString g4 = QStringLiteral("10216100/180124/0000004");
    const QString g5 = QStringLiteral("10216100/010224/0000005");
    const QDate beg{2024, 1, 1};
    const QDate end{2024, 1, 31};
    Rep2636Lists lists;
};

} // namespace

// The lookup compares only the part before the first '=' and ignores case, and the first matching
// line wins. The value is everything after that '=', so "Сидоров=А=Б" yields "А=Б". A whole line
// passed as the name is not found.
TEST(Rep2636Lookup, NamePartComparedWithoutCaseFirstLineWins) {
    const QStringList lines{S("ИВАНОВ=ПЕТР"), S("иванов=ОЛЕГ"), S("Сидоров=А=Б"), S("Пустой")};
    EXPECT_EQ(nameValue(lines, S("Иванов")), S("ПЕТР"));
    EXPECT_EQ(nameValue(lines, S("сидоров")), S("А=Б"));
    EXPECT_EQ(nameValue(lines, S("Пустой")), QString());
    EXPECT_FALSE(nameValue(lines, S("Петров")).has_value());
    EXPECT_FALSE(nameValue(lines, S("ИВАНОВ=ПЕТР")).has_value());
}

// Each chosen kind adds one condition, joined with " or ". Choosing all three gives an empty
// filter and no condition line.
TEST(Rep2636Statement, KindFilterAndItsConditionLine) {
    struct Case {
        bool gtd, tpo, dkd;
        const char* filter;
    } cases[] = {
        {true, false, false, "(GTD.TPO is null)"},
        {false, true, false, "(GTD.TPO = '1')"},
        {false, false, true, "(GTD.TPO = '2')"},
        {true, false, true, "(GTD.TPO is null) or (GTD.TPO = '2')"},
        {false, true, true, "(GTD.TPO = '1') or (GTD.TPO = '2')"},
        {true, true, true, ""},
    };
    for (const auto& c : cases) {
        const QString filter = getKindFilter(c.gtd, c.tpo, c.dkd);
        EXPECT_EQ(filter, QString::fromLatin1(c.filter));
        // A non-empty filter adds one line at index 7, " and (filter)", which makes 9 lines
        // instead of 8. The ordering line stays last.
        const QStringList lines = reportSqlLines(filter);
        EXPECT_EQ(lines.last(), QStringLiteral("order by gtd_date, tov.id_gtd, id_tov"));
        if (filter.isEmpty()) {
            EXPECT_EQ(lines.size(), 8);
        } else {
            ASSERT_EQ(lines.size(), 9);
            EXPECT_EQ(lines.at(7), QStringLiteral(" and (") + filter + QLatin1Char(')'));
        }
    }
}

// Numbering starts at 100, so five goods give 100..104, ordered by declaration date, then
// declaration, then goods id.
TEST_F(Rep2636Rows, OneRowPerGoodsItemNumberedFromTheStartNumber) {
    const auto rows = build(true, true, true, 100);
    QStringList got;
    for (const auto& r : rows)
        got << joinRow(r);
    // A known customs name gives "code, name". A contract with a date reads "Д-1 от 01.02.2023"
    // and one without reads just "Д-2". The organisation's INN follows a comma when set.
    EXPECT_EQ(
        got,
        (QStringList{
            S("100|10702030|10702030, Владивостокская таможня|10702030/150124/0000001|40 00|ООО "
              "Альфа,7701000001|"
              "Д-1 от 01.02.2023|ООО Альфа|Станок токарный|8458110000"),
            S("101|10702030|10702030, Владивостокская таможня|10702030/150124/0000001|40 00|ООО "
              "Альфа,7701000001|"
              "Д-1 от 01.02.2023|ООО Альфа|Фреза|"),
            S("102|10702030|10702030, Владивостокская таможня|10702030/160124/0000002|10 00|ИП Бета|Д-2|"
              "Брокер из окна|Бумага|"),
            S("103|10216100|10216100|10216100/170124/0000003|40 00|ИП Бета|Д-2|ИП Бета|Ткань|"),
            S("104|10216100|10216100|10216100/180124/0000004|40 00|ООО Альфа,7701000001|Д-1 от 01.02.2023|"
              "ООО Альфа|Обувь|"),
        }));
}

// Only kind-less declarations are built: g1's two goods and g2's one.
TEST_F(Rep2636Rows, AmountsSumTheDutiesWithNullsAsZero) {
    const auto rows = build(true, false, false);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].TovCost, Decimal::parse("1000.50"));
    EXPECT_EQ(rows[0].TovNetto, Decimal::parse("12.5"));
    // The duties add up with nulls as zero: 200.25 + 100 = 300.25. The second row's 5 + 0.10 =
    // 5.10, and g2 with no duties gives zero. Missing cost and weight stay empty.
    EXPECT_EQ(rows[0].TovPlats, Decimal::parse("300.25"));
    EXPECT_FALSE(rows[1].TovCost.has_value());
    EXPECT_FALSE(rows[1].TovNetto.has_value());
    EXPECT_EQ(rows[1].TovPlats, Decimal::parse("5.10"));
    EXPECT_EQ(rows[2].TovPlats, Decimal());
    EXPECT_EQ(rows[0].AktNumDate, S("А-17 от 20.01.2024"));
    EXPECT_EQ(rows[2].AktNumDate, QString());
}

// g1 has only a surname, so its first name, patronymic, document and attestation come from the
// first reference record with that surname, regardless of case.
TEST_F(Rep2636Rows, DeclarantFromTheDeclarationOrFromTheFirstReferenceRecord) {
    const auto rows = build(true, false, false);
    ASSERT_EQ(rows.size(), 3);
    // Without its own first name the declaration takes the first "Иванов" of the reference table.
    EXPECT_EQ(rows[0].DeclFIO, S("Иванов ПЕТР СЕРГЕЕВИЧ"));
    EXPECT_EQ(rows[0].DeclDUL, S("ПасРФ 4501 №123456"));
    EXPECT_EQ(rows[0].DeclAttestat, S("0123 от 10.03.2020"));
    // Its own names, document and attestation win over the reference table.
    EXPECT_EQ(rows[2].DeclFIO, S("Петров Илья Ильич"));
    EXPECT_EQ(rows[2].DeclDUL, S("ПасРФ 4502 №654321"));
    EXPECT_EQ(rows[2].DeclAttestat, S("77 от 01.01.2021"));

    EXPECT_EQ(lists.DeclarantNames, QStringList{S("ИВАНОВ=ПЕТР СЕРГЕЕВИЧ")});
    EXPECT_EQ(lists.DeclarantAttestats, QStringList{S("ИВАНОВ=0123 от 10.03.2020")});
}

// The period drops g5 in both runs. The kind-less run lists g1 twice, once per goods line.
TEST_F(Rep2636Rows, KindsAndPeriodChooseTheDeclarations) {
    QStringList ids;
    for (const auto& r : build(false, true, true))
        ids << r.G07;
    EXPECT_EQ(ids, (QStringList{g3, g4}));
    ids.clear();
    for (const auto& r : build(true, false, false))
        ids << r.G07;
    EXPECT_EQ(ids, (QStringList{g1, g1, g2}));
}

// Each declaration maps to the flag of its first payment row. A period with no declarations gives
// an empty list.
TEST_F(Rep2636Rows, FirstPaymentRowOfADeclarationNamesThePayer) {
    EXPECT_EQ(loadPayers(att(), beg, end),
              (QStringList{g1 + QStringLiteral("=1"), g2 + QStringLiteral("=0")}));
    EXPECT_TRUE(loadPayers(att(), QDate(2024, 3, 1), QDate(2024, 3, 31)).isEmpty());
}

// The stop callback returns true on its first call and false on its second. Two rows come back, so
// the row built before the stopping call is kept, and numbering is unchanged.
TEST_F(Rep2636Rows, StoppedBuildKeepsTheRowsMadeSoFar) {
    lists.Payers = loadPayers(att(), beg, end);
    const auto rs = runReportQuery(att(), QString(), beg, end);
    int calls = 0;
    const auto rows = buildRows(rs, 1, lists, QString(), [&] { return ++calls < 2; });
    EXPECT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.last().NPP, 2);
}

// The expected name is the one the fixture's database supplies for the broker lookup.
TEST_F(Rep2636Rows, BrokerIsOrganisationZero) {
    EXPECT_EQ(getBrokerName(att()), S("Таможенный брокер"));
}

// The table sits in an "NSI" subfolder and ktamPath resolves the file inside it. A missing table
// throws OutsideTableError rather than returning an empty list.
TEST(Rep2636Reference, CustomsNamesFromTheParadoxTableFoundInAnyCase) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("NSI")));
    const QString file = dir.filePath(QStringLiteral("NSI/KTAM.db"));
    orv::ParadoxTable::write(file,
                             {{QStringLiteral("CODE"), orv::ParadoxFieldType::Alpha, 8},
                              {QStringLiteral("NAMT"), orv::ParadoxFieldType::Alpha, 50}},
                             {{QStringLiteral("10702030"), S("Владивостокская таможня")},
                              {QStringLiteral("10216100"), S("Балтийская таможня")}});
    EXPECT_EQ(ktamPath(dir.path()), file);
    EXPECT_EQ(loadCustomsNames(ktamPath(dir.path())),
              (QStringList{S("10702030=Владивостокская таможня"), S("10216100=Балтийская таможня")}));
    EXPECT_THROW(loadCustomsNames(dir.filePath(QStringLiteral("none.db"))), orv::OutsideTableError);
}

// Each table record becomes one tab-separated line of 17 cells; the hidden CustCode field is left
// out. A tab inside a value becomes a space, decimals use a comma without trailing zeros (1000,5),
// zero prints "0", and an empty value is a single blank.
TEST(Rep2636Table, DocumentLinesHoldSeventeenCellsWithoutTheCustomsCode) {
    orv::data::MemoryDataset table;
    declareTamPredstFields(table);
    table.open();
    Rep2636Row r;
    r.NPP = 7;
    r.CustCode = QStringLiteral("10702030");
    r.CustName = QStringLiteral("10702030");
    r.G07 = QStringLiteral("10702030/150124/0000001");
    r.CustProc = QStringLiteral("40 00");
    r.OrgName = S("Альфа\tплюс");
    r.G312 = S("Станок");
    r.TovCost = Decimal::parse("1000.50");
    r.TovPlats = Decimal::parse("0");
    appendTamPredstRow(table, r);

    const QStringList lines = documentLines(table);
    ASSERT_EQ(lines.size(), 1);
    const QStringList cells = lines.first().split(QLatin1Char('\t'));
    ASSERT_EQ(cells.size(), 17);
    EXPECT_EQ(cells.at(0), QStringLiteral("7"));
    EXPECT_EQ(cells.at(1), QStringLiteral("10702030"));
    EXPECT_EQ(cells.at(4), S("Альфа плюс"));
    EXPECT_EQ(cells.at(9), QStringLiteral("1000,5"));
    EXPECT_EQ(cells.at(10), QStringLiteral(" ")); // no weight
    EXPECT_EQ(cells.at(11), QStringLiteral("0"));
    EXPECT_EQ(cells.at(16), QStringLiteral(" ")); // the note is never filled
    EXPECT_EQ(table.fieldByName(QStringLiteral("CustCode")).visible(), false);
}

// Pointing ORV_SOFFICE at a file that does not exist makes every name unregistered.
TEST(Rep2636Offices, LibreOfficePlaysWordExcelAndOpenOffice) {
    QTemporaryDir dir;
    const QByteArray old = qgetenv("ORV_SOFFICE");
    qputenv("ORV_SOFFICE", dir.filePath(QStringLiteral("no-soffice")).toLocal8Bit());
    for (const char* name : {"MSWord", "MSExcel", "OpenOffice", "Other"})
        EXPECT_FALSE(IsOfficeAppRegistered(QString::fromLatin1(name))) << name;
    // The variable is restored before the second half, so the check against
    // OfficeInstance::isInstalled sees the real setting. "Word.Application" is never accepted.
    if (old.isEmpty())
        qunsetenv("ORV_SOFFICE");
    else
        qputenv("ORV_SOFFICE", old);
    const bool installed = orv::office::OfficeInstance::isInstalled();
    for (const char* name : {"MSWord", "MSExcel", "OpenOffice"})
        EXPECT_EQ(IsOfficeAppRegistered(QString::fromLatin1(name)), installed) << name;
    EXPECT_FALSE(IsOfficeAppRegistered(QStringLiteral("Word.Application")));
}
