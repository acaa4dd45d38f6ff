// The Order 392 statements: the rounding to thousands, the variants by declaration kind, what the
// procedures give per declaration and per group, and how the layouts follow the settings.

#include "ReportsFixture.h"

#include "reports/Order392Reports.h"
#include "reports/ReportDbfExport.h"

#include "platform/dbf/DbfReader.h"

#include <QFileInfo>

#include <algorithm>
#include <functional>

namespace orv::reports::test {
namespace {

using orv::report::ReportComponent;

// Both decimal separators give the same result (123456,78 and 123456.78 both give 123,46).
// Trailing zeros of the thousands are dropped (0,00 gives 0, 1000000 gives 1000). A negative
// amount keeps its sign and is rounded the same way as its magnitude.
TEST(Order392Texts, RubToThousandsRoundsOneDigitAtATime) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", "0"},           {"1235", "1,23"}, // the rouble digit 5 rounds down
        {"1236", "1,24"},    {"123456,78", "123,46"}, {"123456.78", "123,46"},
        {"1234,56", "1,23"}, // kopecks 6 -> 1234,6 -> 1235 -> 123 tens
        {"1249,99", "1,25"}, // 1250,0 -> 1250 -> 125 tens
        {"0,00", "0"},       {"-1236", "-1,24"},      {"1000000", "1000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RubToThousands(S(c.in)), S(c.out)) << c.in;
}

// With the cut on, the amount is truncated rather than rounded: 12349,99 gives 12,34, where
// RubToThousands would give 12,35. With the cut off, the text passes through unchanged.
TEST(Order392Texts, RoubleStatisticalCostIsCutToThousandsWhenAsked) {
    EXPECT_EQ(StatCostRubText(QStringLiteral("12345,67"), true), QStringLiteral("12,34"));
    EXPECT_EQ(StatCostRubText(QStringLiteral("12349,99"), true), QStringLiteral("12,34"));
    EXPECT_EQ(StatCostRubText(QStringLiteral("12345,67"), false), QStringLiteral("12345,67"));
    EXPECT_EQ(StatCostRubText(QString(), true), QString());
}

// Each variant number maps to the kinds printed in the heading and to the prefix of its stored
// procedures. Variants 0 and 7 both use the REP_ procedures, and 7 prints no kinds. Variant 6
// prints ТПО before ДКД while its prefix puts DKD_ first.
TEST(Order392Texts, VariantsNameTheirKindsAndProcedures) {
    const struct {
        int variant;
        const char* kinds;
        const char* prefix;
    } cases[] = {{0, "ГТД, ТПО, ДКД", "REP_"}, {1, "ГТД", "GTD_"},
                 {2, "ТПО", "TPO_"},           {3, "ДКД", "DKD_"},
                 {4, "ГТД, ТПО", "GTD_TPO_"},  {5, "ГТД, ДКД", "GTD_DKD_"},
                 {6, "ТПО, ДКД", "DKD_TPO_"},  {7, "", "REP_"}};
    for (const auto& c : cases) {
        EXPECT_EQ(docsTypeText(c.variant), S(c.kinds)) << c.variant;
        EXPECT_EQ(procedurePrefix(c.variant), QString::fromLatin1(c.prefix)) << c.variant;
    }
}

// A payment paid by the method УН or УР stands under "В том числе условно" however its goods
// row marks it: the newer layouts keep the conditional part in U_T_*, the older ULMEX layout and
// a final КТС (which empties U_T_*) only set the flag T_*_U on the whole T_* amount.
class ConditionalPayments : public ReportsDb {};

// Each case is one declaration with one goods item on its own day, so a procedure run from that
// day to that day sees only that case. Worked rows: flag 1 with no U_T_ value reports the whole
// 50.00; flag 0 with U_T_ 30 out of 100 reports 30.00; flag 0 with no U_T_ reports 0.00.
TEST_F(ConditionalPayments, StandInTheConditionalColumnsWhicheverWayTheGoodsMarkThem) {
    const struct {
        const char* how;
        const char* charged;
        int flag;
        const char* conditional; // U_T_*, nullptr for none
        const char* expected;
    } cases[] = {
        {"newer layout, the whole payment", "50.00", 1, "50.00", "50.00"},
        {"older layout or after a КТС", "50.00", 1, nullptr, "50.00"},
        {"newer layout, part of it", "100.00", 0, "30.00", "30.00"},
        {"not conditional", "70.00", 0, nullptr, "0.00"},
    };
    const int dog = addDogovor(addOrganiz(S("Альфа")));
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Each case on a day of its own, every kind of payment marked the same way.
        const QDate date(2024, 1, ++serial);
        const QString n =
            QStringLiteral("10130010/%1/000000%2").arg(date.toString(QStringLiteral("ddMMyy"))).arg(serial);
        addGtd(n, date, dog);
        setGtd(n, "GTD_TYPE", S("ИМ40"));
        QList<QPair<const char*, orv::fb::Value>> goods{{"T_TNVED", QStringLiteral("8458110000")},
                                                        {"T_TRANSPORT", QStringLiteral("30")}};
        // Each row names one payment kind's charged column, its conditional flag and its
        // conditional-part column, in that order.
        static const char* const kinds[][3] = {{"T_TAMPROC", "T_TAMPROC_U", "U_T_TAMPROC"},
                                               {"T_IMPPOSHL", "T_IMPPOSHL_U", "U_T_IMPPOSHL"},
                                               {"T_AKCIZ", "T_AKCIZ_U", "U_T_AKCIZ"},
                                               {"T_NDS", "T_NDS_U", "U_T_NDS"}};
        for (const auto& k : kinds) {
            goods.append({k[0], D(c.charged)});
            goods.append({k[1], c.flag});
            if (c.conditional) goods.append({k[2], D(c.conditional)});
        }
        addGoods(n, 1, goods);
        const orv::fb::Params p{{"D", date}};
        // Every procedure is called with the same day as both ends of the range and 1 as the third
        // argument, and each must agree on the conditional amounts.
        for (const char* proc : {"REP_PRIL_6", "REP_PRIL_8_1", "REP_PRIL_8_2", "REP_PRIL_8_3"}) {
            const auto r =
                att().query(QStringLiteral("SELECT R_U_TAMPROC, R_U_IMPPOSHL, R_U_AKCIZ, R_U_NDS FROM ") +
                                QString::fromLatin1(proc) + QStringLiteral("(:D, :D, 1)"),
                            p);
            // One declaration with one goods item must collapse to one row, whether the procedure
            // lists declarations or sums per procedure, goods group or transport.
            ASSERT_EQ(r.rowCount(), 1) << proc;
            for (int i = 0; i < 4; ++i)
                EXPECT_TRUE(r.value(0, i).toDecimal() == D(c.expected))
                    << proc << " column " << i << ": " << r.value(0, i).toString().toStdString();
        }
    }
}

// Four declarations of the first quarter: two ГТД at two offices, a ТПО and a ДКД; one more after
// the quarter. Their goods carry the charged amounts.
class Order392 : public ReportsDb {
protected:
    // The number's first part is the office code and the middle part the date. g1 to g4 fall in
    // the first quarter the period captions show; g5 falls after it and only enters the totals
    // test once the period moves.
    const QString g1 = QStringLiteral("10130010/150124/0000001");
    const QString g2 = QStringLiteral("10216100/200224/0000002");
    const QString g3 = QStringLiteral("10130010/100324/0000003");
    const QString g4 = QStringLiteral("10130010/050224/0000004");
    const QString g5 = QStringLiteral("10130010/010424/0000005");

    // The Pril6 variant test shows the kinds that the TPO column drives: no TPO is a ГТД (g1, g2),
    // TPO 1 is a ТПО (g3) and TPO 2 is a ДКД (g4).
    void SetUp() override {
        ReportsDb::SetUp();
        addOffice(QStringLiteral("10130010"), S("Московская"));
        addOffice(QStringLiteral("10216100"), S("Балтийская"));
        exec(S("UPDATE ORGANIZ SET NAME_ORGANIZ = 'ООО Брокер' WHERE ID_ORGANIZ = 0"));
        const int dog = addDogovor(addOrganiz(S("Альфа")));
        addGtd(g1, QDate(2024, 1, 15), dog);
        addGtd(g2, QDate(2024, 2, 20), dog);
        addGtd(g3, QDate(2024, 3, 10), dog);
        addGtd(g4, QDate(2024, 2, 5), dog);
        addGtd(g5, QDate(2024, 4, 1), dog);
        for (const QString& g : {g1, g2, g3, g4, g5})
            setGtd(g, "GTD_TYPE", S("ИМ40"));
        // Every declaration is first an import, then g2 alone is switched to export, giving Pril
        // 8-1 two procedures.
        setGtd(g2, "GTD_TYPE", S("ЭК10"));
        setGtd(g3, "TPO", "1");
        setGtd(g4, "TPO", "2");
        // GBSUM is what the annual report shows as R_OTSR: 130000 on g1 plus 700 on g4 gives the
        // 130700.00 of ИМ40.
        setGtd(g1, "GBSUM", D("130000"));
        setGtd(g4, "GBSUM", D("700"));
        // g1 has two goods items, so its Pril6 row is their sum: cost 1000 + 500 = 1500.00 and VAT
        // 500 + 100 = 600.00.
        addGoods(g1, 1,
                 {{"T_STATCOST", D("1000")},
                  {"T_TAMPROC", D("1235")},
                  {"T_IMPPOSHL", D("123456.78")},
                  {"T_NDS", D("500")},
                  {"T_TNVED", "8471300000"},
                  {"T_TRANSPORT", "30"}});
        // The second item alone carries a conditional VAT part of 50 and an extra payment of 20.
        // These surface as R_U_NDS 50.00 and R_DOPLATA 20.00 on g1's row.
        addGoods(g1, 2,
                 {{"T_STATCOST", D("500")},
                  {"T_NDS", D("100")},
                  {"U_T_NDS", D("50")},
                  {"T_DOPLATA", D("20")},
                  {"T_TNVED", "8528720000"},
                  {"T_TRANSPORT", "30"}});
        addGoods(g2, 1,
                 {{"T_STATCOST", D("2000")},
                  {"T_IMPPOSHL", D("3000")},
                  {"T_TNVED", "2709000000"},
                  {"T_TRANSPORT", "10"}});
        addGoods(g3, 1,
                 {{"T_STATCOST", D("100")},
                  {"T_TAMPROC", D("500")},
                  {"T_TNVED", "8471000000"},
                  {"T_TRANSPORT", "30"}});
        addGoods(g4, 1,
                 {{"T_STATCOST", D("300")},
                  {"T_NDS", D("700")},
                  {"T_TNVED", "8471000000"},
                  {"T_TRANSPORT", "30"}});
        // g5 has no goods code or transport. It only appears once a test moves the period onto its
        // date.
        addGoods(g5, 1, {{"T_STATCOST", D("999")}, {"T_NDS", D("999")}});
        // Rouble cost uses the rate in force on the declaration's date: g1 in January gives 1500 ×
        // 90 = 135000. g2 in February gives 2000 × 91.5 = 183000.
        addRate(QStringLiteral("840"), QDate(2024, 1, 1), "90");
        addRate(QStringLiteral("840"), QDate(2024, 2, 1), "91.5");
    }

    void setReports(const char* name, int value) {
        settings->writeInteger(QStringLiteral("Reports"), QString::fromLatin1(name), value);
    }

    ReportComponent* component(const char* name) {
        return session->layout()->component(QString::fromLatin1(name));
    }

    // The numbers of the row-number column (the first column, 0.5 mm into it) of a page.
    QStringList rowNumbers(const orv::report::ReportPage& page) const {
        QStringList out;
        const double x = session->layout()->margins.left() + 0.5;
        for (const auto& it : page.items)
            if (it.kind == orv::report::PageItem::Kind::Text && qAbs(it.rect.left() - x) < 0.01 &&
                it.text.toInt() > 0)
                out << it.text;
        return out;
    }

    // The footer values of the generated report, by component name, per group.
    static QList<QHash<QString, QString>> footers(const orv::report::GeneratedReport& g) {
        QList<QHash<QString, QString>> out;
        for (const auto& f : g.groupFooters) {
            QHash<QString, QString> values;
            for (auto it = f.values.begin(); it != f.values.end(); ++it)
                values.insert(it.key(), it.value().text);
            out << values;
        }
        return out;
    }
};

// Rows come in declaration date order: g1, g4, g2, g3. g5 is never listed because it falls outside
// the period. Each variant keeps only its kinds from that order.
TEST_F(Order392, Pril6TakesTheDeclarationsOfItsVariantsKinds) {
    const struct {
        int variant;
        QStringList gtds;
    } cases[] = {{0, {g1, g4, g2, g3}}, {1, {g1, g2}},     {2, {g3}},    {3, {g4}},
                 {4, {g1, g2, g3}},     {5, {g1, g4, g2}}, {6, {g4, g3}}};
    for (const auto& c : cases) {
        PreparePril6(*session, c.variant);
        QStringList got;
        for (const auto& r : rows(session->qReport(), {"R_IDGTD"}))
            got << r[0].toString();
        EXPECT_EQ(got, c.gtds) << c.variant;
        // The heading label always shows the same kinds text that docsTypeText gives for the
        // variant.
        EXPECT_EQ(component("ppPril6DocTypeLabel")->text, docsTypeText(c.variant));
    }
}

// Variant 1 keeps only ГТД, so the first row is g1. With neither the split nor rouble cost on, the
// office code and rouble cost come back null.
TEST_F(Order392, Pril6RowSumsTheGoodsOfEachDeclaration) {
    PreparePril6(*session, 1);
    const QVariantList first =
        rows(session->qReport(), {"R_TAMORG", "R_REZIM", "R_STATCOST", "R_TAMPROC", "R_IMPPOSHL", "R_NDS",
                                  "R_U_NDS", "R_DOPLATA", "R_CUSTOMS_CODE", "R_STATCOST_RUB"})
            .first();
    EXPECT_EQ(first, (QVariantList{"10130010", S("ИМ40"), "1500.00", "1235.00", "123456.78", "600.00",
                                   "50.00", "20.00", QVariant(), QVariant()}));
    EXPECT_TRUE(session->qReport()
                    .record(0)
                    .value(QStringLiteral("R_NAME"))
                    .toString()
                    .startsWith(S("Альфа, договор № Д-")));
    // The order of the Excel export's positions: the sort key first, the office code and the
    // rouble cost last.
    QStringList names;
    // Reads the field names in query order, which sets the column order of exported positions.
    for (const auto* f : session->qReport().fields())
        names << f->name();
    EXPECT_EQ(names, (QStringList{"R_DATESTRING", "R_TAMORG", "R_NAME", "R_IDGTD", "R_REZIM", "R_STATCOST",
                                  "R_TAMPROC", "R_IMPPOSHL", "R_AKCIZ", "R_NDS", "R_OTSR", "R_PENI",
                                  "R_DOPLATA", "R_U_TAMPROC", "R_U_IMPPOSHL", "R_U_AKCIZ", "R_U_NDS",
                                  "R_CUSTOMS_CODE", "R_STATCOST_RUB"}));
}

// g1 and g2 are the ГТД of variant 1. Their rouble costs are traced at the rate setup above.
TEST_F(Order392, StatisticalCostInRoublesAtTheDollarRateOfTheDeclarationsDate) {
    setReports("StatCostRub", 1);
    PreparePril6(*session, 1);
    EXPECT_EQ(rows(session->qReport(), {"R_IDGTD", "R_STATCOST_RUB"}),
              (QList<QVariantList>{{g1, "135000.00"}, {g2, "183000.00"}}));
    EXPECT_TRUE(component("ppRubStatCost6")->visible);
    EXPECT_EQ(component("lbR_STATCOST")->text, S("Статист ическая стоимость (USD/RUB)"));
    // Printed in thousands, cut: 135000 -> "135", 183000 -> "183".
    const QStringList t = texts(session->generate());
    EXPECT_TRUE(t.contains(QStringLiteral("135"))) << t.join(u'|').toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("183")));
    // Turning the thousands cut off prints the full rouble amount with a comma separator.
    setReports("StatCostRubDiv1000", 0);
    PreparePril6(*session, 1);
    EXPECT_TRUE(texts(session->generate()).contains(QStringLiteral("135000,00")));
}

// The mode is PrilChopCust plus twice StatCostRub: 1 + 2 × 1 = 3, and 0 with both unset.
TEST_F(Order392, ModeIsTheSplitPlusTwiceTheRoubleCost) {
    EXPECT_EQ(reportMode(*settings), 0);
    setReports("PrilChopCust", 1);
    setReports("StatCostRub", 1);
    EXPECT_EQ(reportMode(*settings), 3);
}

// Rows are ordered by office code, then by date: Moscow g1, g4, g3, then Baltic g2. The period
// moves from the hidden title into the page header so that every office page repeats it.
TEST_F(Order392, SplitByOfficeGroupsNumbersAndTitlesEachOfficeOnItsOwnPage) {
    setReports("PrilChopCust", 1);
    PreparePril6(*session, 0);
    EXPECT_EQ(rows(session->qReport(), {"R_CUSTOMS_CODE", "R_IDGTD"}),
              (QList<QVariantList>{{"10130010", g1}, {"10130010", g4}, {"10130010", g3}, {"10216100", g2}}));
    EXPECT_FALSE(session->layout()->title().visible);
    EXPECT_TRUE(session->layout()->pageHeader().visible);
    EXPECT_EQ(component("ppPril6HeaderLabel")->text,
              S("Форма учета операций по таможенному оформлению за период: 01.01.2024 - 31.03.2024"));
    const orv::report::GeneratedReport g = session->generate();
    ASSERT_EQ(g.pages.size(), 2u);
    const QStringList p1 = pageTexts(g.pages[0]), p2 = pageTexts(g.pages[1]);
    EXPECT_TRUE(p1.contains(S("Московская таможня")));
    EXPECT_TRUE(p2.contains(S("Балтийская таможня")));
    EXPECT_TRUE(p1.contains(S("ООО Брокер")));
    // Row numbers start again for each office.
    EXPECT_EQ(rowNumbers(g.pages[0]), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(rowNumbers(g.pages[1]), (QStringList{"1"}));
}

// Without the split the whole period is one group, so exactly one footer is generated.
TEST_F(Order392, WithoutTheSplitTheTitlePrintsAndTheReportIsOneGroup) {
    PreparePril6(*session, 0);
    EXPECT_TRUE(session->layout()->title().visible);
    EXPECT_FALSE(session->layout()->pageHeader().visible);
    EXPECT_EQ(component("ppPril6CaptionLabel")->text, S("за период: 01.01.2024 - 31.03.2024"));
    EXPECT_EQ(session->generate().groupFooters.size(), 1u);
}

// Turning Pril6Sum on grows the footer from 5 to 16.776 mm and moves the signatures down by 7 mm,
// from 5.277 to 12.277. The director's name is read from BF/Manager.
TEST_F(Order392, GroupTotalsAndTheTotalLineFollowPril6Sum) {
    // Off: the totals are hidden, the footer is 5 mm and the signatures stand at 5.277 mm.
    PreparePril6(*session, 0);
    auto* footer = session->layout()->groups().front().footer.get();
    EXPECT_DOUBLE_EQ(footer->height, 5);
    EXPECT_DOUBLE_EQ(component("ppPril6ChiefLabel")->rect.top(), 5.277);
    EXPECT_FALSE(component("ppPril6DBCalc2")->visible);
    EXPECT_FALSE(component("ppPril6Label43")->visible);
    EXPECT_EQ(component("ppPril6ChiefLabel")->text, S("Директор: "));
    EXPECT_EQ(component("ppPril6AccounterLabel")->text, S("Бухгалтер: "));

    setReports("Pril6Sum", 1);
    settings->writeString(QStringLiteral("BF"), QStringLiteral("Manager"), S("Петров"));
    PreparePril6(*session, 0);
    footer = session->layout()->groups().front().footer.get();
    EXPECT_DOUBLE_EQ(footer->height, 16.776);
    EXPECT_DOUBLE_EQ(component("ppPril6ChiefLabel")->rect.top(), 12.277);
    EXPECT_EQ(component("ppPril6ChiefLabel")->text, S("Директор: Петров"));
    const auto f = footers(session->generate());
    ASSERT_EQ(f.size(), 1);
    // Totals in thousands: fees 1235 + 500, duties 123456.78 + 3000, VAT 600 + 700.
    EXPECT_EQ(f[0].value(QStringLiteral("ppPril6DBCalc2")), QStringLiteral("1,73"));
    EXPECT_EQ(f[0].value(QStringLiteral("ppPril6DBCalc3")), QStringLiteral("126,46"));
    EXPECT_EQ(f[0].value(QStringLiteral("ppPril6DBCalc5")), QStringLiteral("1,3"));
    // The conditional VAT total of 50 roubles shows as 0,05.
    EXPECT_EQ(f[0].value(QStringLiteral("ppPril6DBCalc14")), QStringLiteral("0,05"));
    // The statistical cost total is printed unscaled: 1500 + 2000 + 100 + 300 = 3900.
    EXPECT_EQ(f[0].value(QStringLiteral("ppPril6DBCalc1")), QStringLiteral("3900,00"));
    // 1735 + 126456.78 + 1300 + 20 - 50 = 129461.78 -> 129461 roubles.
    EXPECT_EQ(f[0].value(QStringLiteral("ppPril6Label43")), S("Итого платежей по ГТД: 129,46 тыс.руб."));
}

// The totals are the money of their lines, shown in thousands, and the total line is the money
// of the totals cut to roubles: fees of 1235 roubles on two declarations total 2,47 (their lines
// print 1,23 each); fees 2875 and VAT 2705 roubles print as 2,87 and 2,7 (each rounded down on
// its rouble digit 5) and the line reads the 5,58 of 5580 roubles.
TEST_F(Order392, Pril6TotalsAreTheMoneyOfTheirLines) {
    // The cases run in order on the same data. In the first, g1 and g3 both carry 1235 in fees:
    // 2470 prints as 2,47. The line becomes 2470 + 126456.78 + 1300 + 20 − 50 = 130196.78, which
    // reads 130,20. The second case moves the period onto g5 alone.
    setReports("Pril6Sum", 1);
    const struct {
        const char* what;
        const char* from;
        const char* to;
        const char* update;
        QString declaration;
        const char* fees;
        const char* vat;
        const char* line;
    } cases[] = {
        {"two fees of 1235", "01.01.2024", "31.03.2024",
         "UPDATE GTD_TOV SET T_TAMPROC = 1235 WHERE ID_GTD = :G", g3, "2,47", "1,3",
         "Итого платежей по ГТД: 130,20 тыс.руб."},
        {"fees 2875, VAT 2705", "01.04.2024", "30.04.2024",
         "UPDATE GTD_TOV SET T_TAMPROC = 2875, T_NDS = 2705 WHERE ID_GTD = :G", g5, "2,87", "2,7",
         "Итого платежей по ГТД: 5,58 тыс.руб."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setPeriod(QString::fromLatin1(c.from), QString::fromLatin1(c.to));
        exec(QString::fromLatin1(c.update), {{"G", c.declaration}});
        PreparePril6(*session, 0);
        const auto f = footers(session->generate());
        ASSERT_EQ(f.size(), 1);
        EXPECT_EQ(f[0].value(QStringLiteral("ppPril6DBCalc2")), QString::fromUtf8(c.fees));
        EXPECT_EQ(f[0].value(QStringLiteral("ppPril6DBCalc5")), QString::fromUtf8(c.vat));
        EXPECT_EQ(f[0].value(QStringLiteral("ppPril6Label43")), QString::fromUtf8(c.line));
    }
}

// Only 8-1 in a kind variant (variant 3 here) returns R_TPO. Every layout and variant returns the
// office code as its first field. The document name is checked after the last case, so it is
// 8-3's.
TEST_F(Order392, Pril8SelectsTheKindColumnOnlyForTheKindVariantsOf81) {
    const struct {
        void (*build)(ReportSession&, int);
        int variant;
        bool hasTpo;
        const char* layout;
    } cases[] = {{PreparePril81, 0, false, "ppPril81"},
                 {PreparePril81, 3, true, "ppPril81"},
                 {PreparePril82, 3, false, "ppPril82"},
                 {PreparePril83, 5, false, "ppPril83"}};
    for (const auto& c : cases) {
        c.build(*session, c.variant);
        EXPECT_EQ(session->layoutName(), QString::fromLatin1(c.layout));
        EXPECT_EQ(session->qReport().fieldIndex(QStringLiteral("R_TPO")) >= 0, c.hasTpo)
            << c.layout << c.variant;
        EXPECT_EQ(session->qReport().field(0)->name(), QStringLiteral("R_CUSTOMS_CODE"));
    }
    EXPECT_EQ(session->layout()->documentName, S("\"Приложение 8-3\""));
}

// 8-1 over ИМ40 (g1, g3, g4): cost 1500 + 100 + 300 = 1900, fees 1235 + 500 = 1735, VAT 600 + 700
// = 1300. 8-2 groups by the first two goods code digits: group 84 is 1000 + 100 + 300 over three
// rows. 8-3 with variant 1 keeps the ГТД g1 and g2 by transport.
TEST_F(Order392, Pril8SumsPerProcedureGoodsGroupAndTransport) {
    PreparePril81(*session, 0);
    EXPECT_EQ(rows(session->qReport(), {"R_REZIM", "R_COUNT", "R_STATCOST", "R_TAMPROC", "R_NDS"}),
              (QList<QVariantList>{{S("ИМ40"), "3", "1900.00", "1735.00", "1300.00"},
                                   {S("ЭК10"), "1", "2000.00", "0.00", "0.00"}}));
    PreparePril82(*session, 0);
    EXPECT_EQ(rows(session->qReport(), {"R_TNVED", "R_COUNT", "R_STATCOST"}),
              (QList<QVariantList>{{"27", "1", "2000.00"}, {"84", "3", "1400.00"}, {"85", "1", "500.00"}}));
    PreparePril83(*session, 1);
    EXPECT_EQ(rows(session->qReport(), {"R_TRANSPORT", "R_COUNT", "R_IMPPOSHL"}),
              (QList<QVariantList>{{"10", "1", "3000.00"}, {"30", "1", "123456.78"}}));
    EXPECT_EQ(component("ppLDocsTypePril3")->text, S("ГТД"));
}

// The split gives two groups, Moscow then Baltic, each with its own footer. The Baltic total line
// is g2's 3000 duties alone, shown as 3,00.
TEST_F(Order392, Pril8TotalLineAddsTheTotalsAsPrinted) {
    setReports("Pril6Sum", 1);
    setReports("PrilChopCust", 1);
    PreparePril81(*session, 0);
    EXPECT_TRUE(session->layout()->pageHeader().visible);
    const orv::report::GeneratedReport g = session->generate();
    const auto f = footers(g);
    ASSERT_EQ(f.size(), 2);
    // Moscow: fees 1,73; duties 123,46; VAT 1,3; fines 0,02; conditional VAT 0,05.
    EXPECT_EQ(f[0].value(QStringLiteral("ppPril81DBCalc4")), QStringLiteral("1,73"));
    EXPECT_EQ(f[0].value(QStringLiteral("ppPril81DBCalc3")), QStringLiteral("3"));
    EXPECT_EQ(f[0].value(QStringLiteral("ppPril81Label37")), S("Итого платежей: 126,46 тыс.руб."));
    EXPECT_EQ(f[1].value(QStringLiteral("ppPril81Label37")), S("Итого платежей: 3,00 тыс.руб."));
    EXPECT_TRUE(pageTexts(g.pages[1]).contains(S("Балтийская таможня")));
    // 8-2 has no count total.
    PreparePril82(*session, 0);
    // The 8-2 layout has no count total component, so the lookup returns null.
    EXPECT_EQ(component("ppPril82DBCalc3"), nullptr);
}

// ИМ40 rouble cost: g1 135000 + g3 100 × 91.5 + g4 300 × 91.5 = 171600. With ЭК10's 183000, the
// footer total is 354600,00 over a count of 4.
TEST_F(Order392, AnnualReportCountsAndSumsPerProcedureInRoubles) {
    setReports("StatCostRub", 1);
    setReports("Pril6Sum", 1);
    PrepareYear(*session);
    EXPECT_EQ(rows(session->qReport(),
                   {"R_REZIM", "R_COUNT", "R_STATCOST", "R_STATCOST_RUB", "R_OTSR", "R_DOPLATA"}),
              (QList<QVariantList>{{S("ИМ40"), "3", "1900.00", "171600.00", "130700.00", "20.00"},
                                   {S("ЭК10"), "1", "2000.00", "183000.00", "0.00", "0.00"}}));
    EXPECT_EQ(component("lbR_STATCOST")->text, S("Статистическая стоимость (USD/RUB)"));
    EXPECT_EQ(component("ppYearCaptionLabel")->text, S("за период: 01.01.2024 - 31.03.2024"));
    EXPECT_FALSE(session->layout()->pageHeader().visible);
    const auto f = footers(session->generate());
    ASSERT_EQ(f.size(), 1);
    EXPECT_EQ(f[0].value(QStringLiteral("ppYearDBCalc3")), QStringLiteral("4"));
    EXPECT_EQ(f[0].value(QStringLiteral("ppYearDBCalc5")), QStringLiteral("130700,00"));
    EXPECT_EQ(f[0].value(QStringLiteral("ppRubStatCostSumYear")), QStringLiteral("354600,00"));
}

// Every field a layout prints is a column its procedure returns; the annual report's columns on
// cases of customs offences ("Количество", "Статья") are heads over empty cells.
TEST_F(Order392, LayoutsPrintOnlyColumnsTheirProceduresReturn) {
    // Each builder prepares its layout. Every component bound to a field must then find that field
    // in the query. After the loop the session holds ppYear, so the header check below looks at
    // the annual layout.
    const std::pair<const char*, std::function<void()>> builders[] = {
        {"ppPril6", [&] { PreparePril6(*session, 0); }},   {"ppPril81", [&] { PreparePril81(*session, 1); }},
        {"ppPril82", [&] { PreparePril82(*session, 0); }}, {"ppPril83", [&] { PreparePril83(*session, 0); }},
        {"ppYear", [&] { PrepareYear(*session); }},
    };
    for (const auto& [name, build] : builders) {
        SCOPED_TRACE(name);
        build();
        for (const orv::report::ReportBand* band : session->layout()->bands())
            for (const auto& c : band->components())
                if (!c->field.isEmpty()) {
                    EXPECT_NE(session->qReport().findField(c->field), nullptr)
                        << c->name().toStdString() << " " << c->field.toStdString();
                }
    }
    for (const char* head : {"Количество", "Статья"}) {
        const auto found = std::find_if(session->layout()->groups().front().header->components().begin(),
                                        session->layout()->groups().front().header->components().end(),
                                        [&](const auto& c) { return c->text == S(head); });
        EXPECT_NE(found, session->layout()->groups().front().header->components().end()) << head;
    }
}

// A period with no declarations and a period left empty both give empty queries. Generating still
// produces one page.
TEST_F(Order392, PeriodWithoutDataOrLeftEmptyGivesNoRows) {
    for (const auto& [d1, d2] : {std::pair{"01.01.2020", "31.12.2020"}, std::pair{"", ""}}) {
        setPeriod(QString::fromLatin1(d1), QString::fromLatin1(d2));
        PreparePril6(*session, 0);
        EXPECT_TRUE(session->qReport().isEmpty()) << d1;
        PreparePril81(*session, 0);
        EXPECT_TRUE(session->qReport().isEmpty()) << d1;
        EXPECT_EQ(session->generate().pages.size(), 1u);
        PrepareYear(*session);
        EXPECT_TRUE(session->qReport().isEmpty()) << d1;
    }
}

// The file is named after the layout. It holds the four first-quarter rows with all 19 query
// fields. Both cost columns share the R_STATCOS prefix under the ten-character limit; row 0 (g1)
// reads 1500 then 135000.
TEST_F(Order392, DbfExportKeepsEveryColumnOfPril6UnderDistinctNames) {
    setReports("StatCostRub", 1);
    PreparePril6(*session, 0);
    const QString file = ReportDbfExport::run(*session, dir.path(), dir.path());
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("ppPril6.dbf"));
    const OutsideTable t = DbfReader::read(file);
    ASSERT_EQ(t.rowCount(), 4);
    EXPECT_EQ(t.fieldCount(), 19);
    // R_STATCOST and R_STATCOST_RUB both survive the ten-character names.
    QList<orv::Decimal> costs;
    for (const auto& f : t.fields())
        if (f.name.startsWith(QStringLiteral("R_STATCOS"))) costs << *t.row(0).decimal(f.name);
    EXPECT_EQ(costs, (QList<orv::Decimal>{D("1500"), D("135000")}));
}

} // namespace
} // namespace orv::reports::test
