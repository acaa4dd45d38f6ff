// The annual report on settlements and the reconciliation with the customs office: their rows,
// the split by office, and the running numbers of the payments of temporary import and export.

#include "ReportsFixture.h"

#include "reports/AnnualReports.h"

#include "platform/data/MemoryDataset.h"
#include "platform/paradox/ParadoxTable.h"

#include <QDir>

namespace orv::reports::test {
namespace {

// Rows (declaration, type) numbered with `on` over the types "ИМ53", "ЭК23".
QStringList numbered(const QList<QPair<const char*, const char*>>& rows, bool on) {
    // ORDER_PLAT is only four characters wide, which is enough for the two-digit numbers the tests
    // expect.
    orv::data::MemoryDataset md;
    md.addField(QStringLiteral("ND"), orv::data::FieldType::Text, 26);
    md.addField(QStringLiteral("DECL_TYPE"), orv::data::FieldType::Text, 7);
    md.addField(QStringLiteral("ORDER_PLAT"), orv::data::FieldType::Text, 4);
    md.open();
    for (const auto& [nd, type] : rows) {
        md.append();
        md.setFieldValue(0, QString::fromUtf8(nd));
        md.setFieldValue(1, QString::fromUtf8(type));
        // Every row starts with a placeholder "x". Rows of other types come back as "", so
        // numberPayments clears the field on rows it does not number instead of leaving them
        // alone.
        md.setFieldValue(2, QStringLiteral("x"));
        md.post();
    }
    // Only the two listed types are numbered. The first case below expects lowercase "им53" to be
    // numbered too, so the type match does not depend on case.
    numberPayments(md, on, {S("ИМ53"), S("ЭК23")});
    QStringList out;
    for (int r = 0; r < md.recordCount(); ++r)
        out << md.value(r, 2).toString();
    return out;
}

// Trace of the first case: A, A, A give 01, 02, 03. B is a new declaration, so it restarts at 01.
// C is ИМ40 and gets "". D starts its own count at 01.
TEST(SverkaNumbers, PaymentsOfTemporaryTypesAreNumberedPerDeclaration) {
    // Three payments, then another such declaration, then one of another type in between.
    EXPECT_EQ(
        numbered({{"A", "ИМ53"}, {"A", "ИМ53"}, {"A", "ИМ53"}, {"B", "ЭК23"}, {"C", "ИМ40"}, {"D", "им53"}},
                 true),
        (QStringList{"01", "02", "03", "01", "", "01"}));
    // Another type between the payments of one declaration neither advances nor resets.
    EXPECT_EQ(numbered({{"A", "ИМ53"}, {"X", "ИМ40"}, {"A", "ИМ53"}}, true), (QStringList{"01", "", "02"}));
    // The first row of another type does not take the first number's place.
    EXPECT_EQ(numbered({{"X", "ИМ40"}, {"A", "ИМ53"}}, true), (QStringList{"", "01"}));
    // The tenth payment is "10".
    QList<QPair<const char*, const char*>> ten(10, {"A", "ИМ53"});
    // mid(8) keeps the ninth and tenth results, which shows the numbers are zero-padded to two
    // digits and do not overflow at ten.
    EXPECT_EQ(numbered(ten, true).mid(8), (QStringList{"09", "10"}));
    // Off: every number empty.
    EXPECT_EQ(numbered({{"A", "ИМ53"}, {"A", "ИМ53"}}, false), (QStringList{"", ""}));
}

// Three declarations for one organisation. Two belong to a named office and one to an office with
// no name. Between them they carry rouble, zero and currency payments plus the reference tables.
class AnnualReports : public ReportsDb {
protected:
    // The first segment of each number matches the office code passed to addGtd. The
    // reconciliation orders rows by this string, so g3 ("…/100324/…") sorts before g1
    // ("…/150124/…").
    const QString g1 = QStringLiteral("10130010/150124/0000001");
    const QString g2 = QStringLiteral("10216100/200224/0000002");
    const QString g3 = QStringLiteral("10130010/100324/0000003");

    void SetUp() override {
        ReportsDb::SetUp();
        addOffice(QStringLiteral("10130010"), S("Московская"));
        const int dog = addDogovor(addOrganiz(S("Альфа")));
        addGtd(g1, QDate(2024, 1, 15), dog, QStringLiteral("10130010"));
        // 10216100 is never added with addOffice, so its CUSTOMS_NAME comes back null.
        addGtd(g2, QDate(2024, 2, 20), dog, QStringLiteral("10216100")); // an office without a name
        addGtd(g3, QDate(2024, 3, 10), dog, QStringLiteral("10130010"));
        // The type is stored with a space. The reconciliation is still expected to show ИМ53 for
        // g1, so that declaration is numbered.
        setGtd(g1, "GTD_TYPE", S("ИМ 53"));
        setGtd(g2, "GTD_TYPE", S("ИМ40"));
        setGtd(g3, "GTD_TYPE", S("ИМ53"));
        // Accrued totals: 1000 + 50 + 7 = 1057. Paid totals: 900 + 7 = 907, because g2 has no
        // GBSUM.
        setGtd(g1, "G47SUM", D("1000"));
        setGtd(g1, "GBSUM", D("900"));
        setGtd(g2, "G47SUM", D("50"));
        setGtd(g3, "G47SUM", D("7"));
        setGtd(g3, "GBSUM", D("7"));
        // The two amounts make one payment of 30.00, which becomes PAY_ORDER 1 of g1.
        addPayRub(g1, 1, {"10", "20"});
        // This becomes g1's second payment, 5.00.
        addPayRub(g1, 0, {"0", "0", "0", "5"});
        addPayRub(g1, 1, {"0"}); // a payment of nothing is left out
        addZP(QStringLiteral("ZP1"), QDate(2024, 1, 20), "100");
        // A currency payment of 3 tied to ZP1. It is listed under code 840 as g1's third payment.
        addPayVal(g1, 0, {"3"}, QStringLiteral("ZP1"), QDate(2024, 1, 20));
        addPayRub(g2, 1, {"1"});
        addPayRub(g3, 1, {"2"});
        writeNsi();
        // The session reads Types.db and PTypes.db from the folder writeNsi just filled.
        session->nsiFolder = dir.filePath(QStringLiteral("NSI"));
    }

    // Types.db and PTypes.db: 53 (ИМ53) and 23 (ЭК23) of condition 3, 40 (ИМ40) of 1, and a
    // type of condition 3 without a row in Types.db.
    void writeNsi() {
        const QString nsi = dir.filePath(QStringLiteral("NSI"));
        QDir().mkpath(nsi);
        orv::ParadoxWriteOptions opt;
        // The first column of each table is its key.
        opt.primaryKeyFields = 1;
        orv::ParadoxTable::write(QDir(nsi).filePath(QStringLiteral("Types.db")),
                                 {{QStringLiteral("Type"), orv::ParadoxFieldType::Alpha, 4},
                                  {QStringLiteral("ABBR"), orv::ParadoxFieldType::Alpha, 10}},
                                 {{QStringLiteral("23"), S("ЭК23")},
                                  {QStringLiteral("40"), S("ИМ40")},
                                  {QStringLiteral("53"), S("ИМ53")}},
                                 opt);
        // Type 99 has condition 3 but no row in Types.db. temporaryImportTypes must skip it rather
        // than return an empty abbreviation.
        orv::ParadoxTable::write(QDir(nsi).filePath(QStringLiteral("PTypes.db")),
                                 {{QStringLiteral("TYPE"), orv::ParadoxFieldType::Alpha, 4},
                                  {QStringLiteral("IDCOND"), orv::ParadoxFieldType::Short, 0}},
                                 {{QStringLiteral("23"), qint64(3)},
                                  {QStringLiteral("40"), qint64(1)},
                                  {QStringLiteral("53"), qint64(3)},
                                  {QStringLiteral("99"), qint64(3)}},
                                 opt);
    }

    void setReports(const char* name, int value) {
        settings->writeInteger(QStringLiteral("Reports"), QString::fromLatin1(name), value);
    }
    // Looks up a component in the layout of the last Prepare call. The layout is null after a
    // failed Prepare, so this must not be called then.
    orv::report::ReportComponent* component(const char* name) {
        return session->layout()->component(QString::fromLatin1(name));
    }
};

TEST_F(AnnualReports, TemporaryTypesComeFromTheReferenceTables) {
    // The types come in code order, 23 before 53, and only condition 3 with an abbreviation
    // counts.
    EXPECT_EQ(temporaryImportTypes(session->nsiFolder), (QStringList{S("ЭК23"), S("ИМ53")}));
    EXPECT_ANY_THROW(temporaryImportTypes(dir.filePath(QStringLiteral("missing"))));
}

TEST_F(AnnualReports, SettlementsOfThePeriodInOneGroupOrPerOffice) {
    // With default settings everything falls into one group with a null office code: 3
    // declarations, 1057.00 and 907.00.
    PrepareSZTUYear(*session);
    EXPECT_EQ(rows(session->qReport(), {"GTD_COUNT", "GTD_NACHSL", "GTD_UPLACH", "R_CUSTOMS_CODE"}),
              (QList<QVariantList>{{"3", "1057.00", "907.00", QVariant()}}));
    EXPECT_FALSE(component("ppSZTUYearTamLabel")->visible);
    EXPECT_EQ(session->generate().pages.size(), 1u);

    // PrilChopCust splits the report by office. 10130010 holds g1 and g3, giving 2 declarations
    // and 1000 + 7 = 1007.00.
    setReports("PrilChopCust", 1);
    settings->writeString(QStringLiteral("BF"), QStringLiteral("Accounter"), S("Сидорова"));
    PrepareSZTUYear(*session);
    EXPECT_EQ(rows(session->qReport(), {"R_CUSTOMS_CODE", "GTD_COUNT", "GTD_NACHSL", "CUSTOMS_NAME"}),
              (QList<QVariantList>{{"10130010", "2", "1007.00", S("Московская")},
                                   {"10216100", "1", "50.00", QVariant()}}));
    EXPECT_TRUE(component("ppSZTUYearTamLabel")->visible);
    const orv::report::GeneratedReport g = session->generate();
    // One page for each office group.
    ASSERT_EQ(g.pages.size(), 2u);
    EXPECT_TRUE(pageTexts(g.pages[0]).contains(S("с таможней Московская")));
    // An office without a name leaves the line empty.
    for (const QString& t : pageTexts(g.pages[1]))
        EXPECT_FALSE(t.startsWith(S("с таможней"))) << t.toStdString();
    // The accountant's name from BF/Accounter prints on the last page as well.
    EXPECT_TRUE(pageTexts(g.pages[1]).contains(S("Бухгалтер: Сидорова")));

    // The procedure gives the same figures.
    settings->writeBool(QStringLiteral("Reports"), QStringLiteral("SZTUYear"), true);
    PrepareSZTUYear(*session);
    EXPECT_EQ(
        rows(session->qReport(), {"R_CUSTOMS_CODE", "GTD_COUNT", "GTD_NACHSL", "GTD_UPLACH"}),
        (QList<QVariantList>{{"10130010", "2", "1007.00", "907.00"}, {"10216100", "1", "50.00", "0.00"}}));
}

TEST_F(AnnualReports, ReconciliationListsThePaymentsAndNumbersThemInMemory) {
    // Turns on the numbering of temporary-type payments.
    setReports("PrilVremVVNum", 1);
    // The expected rows show g1's zero payment missing and PAY_ORDER counting 1, 2, 3 within g1
    // across rouble and currency payments. ORDER_PLAT stays null in the query itself.
    PrepareSverka(*session);
    // The procedure's rows by declaration number: rouble payments under the rouble code 810,
    // currency ones under 840.
    EXPECT_EQ(
        rows(session->qReport(), {"ND", "DECL_TYPE", "PAY_ORDER", "KVAL", "SUMMA", "NOTE", "ORDER_PLAT"}),
        (QList<QVariantList>{{g3, S("ИМ53"), "1", "810", "2.00", S("ГТД"), QVariant()},
                             {g1, S("ИМ53"), "1", "810", "30.00", S("ГТД"), QVariant()},
                             {g1, S("ИМ53"), "2", "810", "5.00", S("ГТД"), QVariant()},
                             {g1, S("ИМ53"), "3", "840", "3.00", S("ГТД"), QVariant()},
                             {g2, S("ИМ40"), "1", "810", "1.00", S("ГТД"), QVariant()}}));
    // The report reads the numbered copy.
    EXPECT_TRUE(session->reportOnSverka());
    // The numbers appear only in the in-memory copy. g3 and g1 are ИМ53 and are numbered
    // separately; g2 is ИМ40 and keeps null.
    EXPECT_EQ(rows(session->mdSverka(), {"ND", "ORDER_PLAT"}),
              (QList<QVariantList>{{g3, "01"}, {g1, "01"}, {g1, "02"}, {g1, "03"}, {g2, QVariant()}}));
    // Row 3 is g1's third payment, so the report reads its number, "03", from the copy.
    EXPECT_EQ(session->pipeReport().value(3, QStringLiteral("ORDER_PLAT")).variant().toString(),
              QStringLiteral("03"));
    const QStringList t = texts(session->generate());
    EXPECT_TRUE(t.contains(QStringLiteral("03")));
    EXPECT_TRUE(t.contains(S("Отчет по платежам для сверки с таможней")));
    // The number column shows only with numbering on, and the office label only with the split.
    EXPECT_TRUE(component("ppSverkaDBText1")->visible);
    EXPECT_FALSE(component("ppTamLabel")->visible);
}

TEST_F(AnnualReports, ReconciliationSettings) {
    // With PrilRubCode810 set to 0, rouble payments are listed under 643 instead of 810.
    setReports("PrilRubCode810", 0);
    setReports("PrilINNVisible", 0);
    setReports("PrilChopCust", 1);
    PrepareSverka(*session);
    EXPECT_EQ(rows(session->qReport(), {"R_CUSTOMS_CODE", "ND", "KVAL"}).first(),
              (QVariantList{"10130010", g3, "643"}));
    // Rows are grouped by office first, so the unnamed office's rows come last.
    EXPECT_EQ(rows(session->qReport(), {"R_CUSTOMS_CODE"}).last(), (QVariantList{"10216100"}));
    // Numbering is off by default, so even g3's payment stays null.
    EXPECT_EQ(rows(session->mdSverka(), {"ORDER_PLAT"}).first(), (QVariantList{QVariant()}));
    EXPECT_FALSE(component("ppSverkaDBText1")->visible);
    EXPECT_FALSE(component("lbINN")->visible);
    EXPECT_TRUE(component("ppTamLabel")->visible);
    const orv::report::GeneratedReport g = session->generate();
    // One page for each of the two offices.
    ASSERT_EQ(g.pages.size(), 2u);
    EXPECT_TRUE(pageTexts(g.pages[0]).contains(S("Московская")));
    // With lbINN hidden, this number, built from the fixture's nextKey, must not be printed.
    EXPECT_FALSE(pageTexts(g.pages[0]).contains(QString::number(7800000000LL + nextKey - 1)));
}

TEST_F(AnnualReports, MissingReferenceTablesStopTheReconciliation) {
    session->nsiFolder = dir.filePath(QStringLiteral("nowhere"));
    // Without the reference tables the temporary types cannot be read, so PrepareSverka throws.
    EXPECT_ANY_THROW(PrepareSverka(*session));
    // No layout is left behind after the throw.
    EXPECT_EQ(session->layout(), nullptr);
}

} // namespace
} // namespace orv::reports::test
