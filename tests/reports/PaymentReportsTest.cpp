// The money reports: their rows from the database, their captions, groups and totals.

#include "ReportsFixture.h"

#include "reports/PaymentReports.h"

#include "platform/fb/Error.h"

namespace orv::reports::test {
namespace {

// Test fixture for the payment reports. SetUp adds three organisations: gamma gets no contract, so
// it never has any movement. It adds contracts 01 for alfa and 02 for beta, and two customs
// offices. The office names are what the split reports print as headings. paymentOrders() is an
// optional second step that tests call after SetUp to get a shared set of orders, declarations and
// payments.
class PaymentReports : public ReportsDb {
protected:
    // The base SetUp must run first, because addOrganiz and addDogovor write through the database
    // it prepares.
    void SetUp() override {
        ReportsDb::SetUp();
        alfa = addOrganiz(S("Альфа"));
        beta = addOrganiz(S("Бета"));
        gamma = addOrganiz(S("Гамма"));
        dogAlfa = addDogovor(alfa, QStringLiteral("01"));
        dogBeta = addDogovor(beta, QStringLiteral("02"));
        // ZZTAM is the list of offices the split reports look names up in. Only these two codes
        // are known here, so codes such as "10130" or "99999999" are absent from the list.
        exec(QStringLiteral("INSERT INTO ZZTAM (KOD, NAME) VALUES ('10130010', :N)"),
             {{"N", S("Кировский таможенный пост")}});
        exec(QStringLiteral("INSERT INTO ZZTAM (KOD, NAME) VALUES ('10216100', :N)"),
             {{"N", S("Балтийская таможня")}});
    }

    // Payment orders of two offices used by declarations in and out of the period.
    void paymentOrders() {
        // Order 11 (1000.00) names office 10216100 and order 12 (500.00) names 10130010. Both are
        // dated inside the period 01.01.2024 - 31.03.2024 that the captions show.
        addPP(QStringLiteral("11"), QDate(2024, 1, 5), "1000.00", QStringLiteral("10216100"));
        // Order 12 pays both declarations of office 10130010: the January one (300.00) and the
        // April one (10.00). Only the January payment falls in the period, yet both lower the
        // order's remainder: 500 - 300 - 10 = 190.
        addPP(QStringLiteral("12"), QDate(2024, 1, 6), "500.00", QStringLiteral("10130010"));
        addGtd(QStringLiteral("10216100/100124/0000001"), QDate(2024, 1, 10), dogAlfa,
               QStringLiteral("10216100"));
        addGtd(QStringLiteral("10130010/120124/0000002"), QDate(2024, 1, 12), dogBeta,
               QStringLiteral("10130010"));
        // Dated 05.04.2024, after the period, so neither the summary nor the detail lists this
        // declaration.
        addGtd(QStringLiteral("10130010/050424/0000003"), QDate(2024, 4, 5), dogBeta,
               QStringLiteral("10130010"));
        // Two broker's payments of one declaration from order 11; a client's payment is left out.
        addPayRub(QStringLiteral("10216100/100124/0000001"), 0, {"100.00", "50.50", "0", "19.50"},
                  QStringLiteral("11"), QDate(2024, 1, 5));
        // The amounts are positional. The first call fills TAMPROC 100, IMPPOSHL 50.50, AKCIZ 0
        // and NDS 19.50, which is 170.00. This call fills PENI 7.25 and DOPLATA 2.75, which is
        // 10.00. Together order 11 spends 180.00 on this declaration.
        addPayRub(QStringLiteral("10216100/100124/0000001"), 0,
                  {"0", "0", "0", "0", "0", "0", "7.25", "2.75"}, QStringLiteral("11"), QDate(2024, 1, 5));
        // The second argument 1 marks this 900.00 as a client's payment. It has no order, and none
        // of the order-use reports count it.
        addPayRub(QStringLiteral("10216100/100124/0000001"), 1, {"900.00"});
        // NDS 300.00 from order 12, the only in-period spending of that order.
        addPayRub(QStringLiteral("10130010/120124/0000002"), 0, {"0", "0", "0", "300.00"},
                  QStringLiteral("12"), QDate(2024, 1, 6));
        // After the period.
        addPayRub(QStringLiteral("10130010/050424/0000003"), 0, {"10.00"}, QStringLiteral("12"),
                  QDate(2024, 1, 6));
    }

    // Ids returned by addOrganiz and addDogovor in SetUp. The tests pass them on to receipts,
    // declarations and invoices.
    int alfa = 0, beta = 0, gamma = 0, dogAlfa = 0, dogBeta = 0;
};

// Balances are receipts minus payments. Альфа has 500, Бета has 100 - 150 = -50, Гамма has 0. Mode
// 0 lists all three, mode 1 keeps only the negative balance and mode 2 only the positive one. So
// Гамма's zero shows only when nothing is filtered out.
TEST_F(PaymentReports, VirtualAccountModesLeaveOutZeroBalancesOnlyWhenFiltering) {
    addReceipt(alfa, QStringLiteral("1"), QDate(2024, 1, 3), "500.00", "0", QStringLiteral("П/П 1"));
    addReceipt(beta, QStringLiteral("2"), QDate(2024, 1, 3), "100.00", "0", QStringLiteral("П/П 2"));
    // The declaration gets no office code here, and its payment names no order. It only lowers
    // Бета's balance.
    addGtd(QStringLiteral("10130010/120124/0000002"), QDate(2024, 1, 12), dogBeta);
    addPayRub(QStringLiteral("10130010/120124/0000002"), 0, {"150.00"});
    const struct {
        int mode;
        QList<QVariantList> expected;
    } cases[] = {
        {0, {{S("Альфа"), "500.00"}, {S("Бета"), "-50.00"}, {S("Гамма"), "0.00"}}},
        {1, {{S("Бета"), "-50.00"}}},
        {2, {{S("Альфа"), "500.00"}}},
    };
    // The same session is prepared again for each mode. Each call must replace the query and the
    // caption, which is why the caption is checked inside the loop.
    for (const auto& c : cases) {
        PrepareVBSums(*session, c.mode);
        QList<QVariantList> got = rows(session->qReport(), {"NAME_ORGANIZ", "VIRT_SUMMA"});
        // Organisation 0 (the brokerage itself) and any seed rows: only the test's own count.
        got.erase(std::remove_if(
                      got.begin(), got.end(),
                      [](const QVariantList& r) {
                          // Rows are matched by name, so whatever else V_ORGANIZ_VB holds cannot
                          // change the comparison.
                          return !QStringList{S("Альфа"), S("Бета"), S("Гамма")}.contains(r[0].toString());
                      }),
                  got.end());
        EXPECT_EQ(got, c.expected) << "mode " << c.mode;
        EXPECT_EQ(session->layout()->component(QStringLiteral("ppVBSumsCaptionLabel"))->text,
                  S("Состояние виртуальных счетов организаций"));
    }
    // After the loop the session holds mode 2. The printed text uses a decimal comma, so 500.00 in
    // the data prints as "500,00".
    EXPECT_TRUE(texts(session->generate()).contains(QStringLiteral("500,00")));
}

// Worked numbers: order 11 has 1000 - 180 = 820 left, and order 12 has 500 - 300 - 10 = 190.
// SUM_GTD_BR counts only the broker's payments in the period: 170 + 10 for order 11, and 300 for
// order 12.
TEST_F(PaymentReports, PaymentOrderUseSumsTheBrokersPaymentsPerOrderAndDeclaration) {
    paymentOrders();
    // The true argument selects payment orders (П/П). The false form, used for transfer
    // applications (З/П), appears further down.
    PreparePPZPUse(*session, true);
    EXPECT_EQ(rows(session->qReport(), {"NUM", "DAT", "SUMMA", "OSTATOK", "NAME_ORGANIZ", "ID_GTD",
                                        "SUM_GTD_BR", "CUSTOMS_CODE"}),
              (QList<QVariantList>{{"11", "05.01.2024", "1000.00", "820.00", S("Альфа"),
                                    "10216100/100124/0000001", "180.00", "10216100"},
                                   {"12", "06.01.2024", "500.00", "190.00", S("Бета"),
                                    "10130010/120124/0000002", "300.00", "10130010"}}));
    // The caption wording depends on the order kind. Its dates are the fixture's period.
    EXPECT_EQ(session->layout()->component(QStringLiteral("ppPPZPUseCaptionLabel"))->text,
              S("Использование П/П за период: 01.01.2024 - 31.03.2024"));
    // Unsplit: one list, no office heading, no group.
    EXPECT_EQ(session->layout()->component(QStringLiteral("ppPPZPUseTamLabel")), nullptr);
    // With no group, everything is laid out in one flow, so the page count below comes out as 1.
    EXPECT_TRUE(session->layout()->groups().empty());
    const auto g = session->generate();
    EXPECT_EQ(g.pages.size(), 1u);
    EXPECT_FALSE(texts(g).contains(S("Таможня: ")));
}

// The PrilChopCust setting set to 1 splits the summary by office. Rows then come ordered by
// CUSTOMS_CODE, 10130010 before 10216100, and each office group starts a new page. So two offices
// give two pages.
TEST_F(PaymentReports, PaymentOrderUseSplitByOfficeStartsEachOfficeOnItsOwnPage) {
    paymentOrders();
    settings->writeInteger(QStringLiteral("Reports"), QStringLiteral("PrilChopCust"), 1);
    PreparePPZPUse(*session, true);
    EXPECT_EQ(rows(session->qReport(), {"CUSTOMS_CODE", "NUM"}),
              (QList<QVariantList>{{"10130010", "12"}, {"10216100", "11"}}));
    const auto g = session->generate();
    ASSERT_EQ(g.pages.size(), 2u);
    const QStringList first = pageTexts(g.pages[0]), second = pageTexts(g.pages[1]);
    EXPECT_TRUE(first.contains(S("Таможня: ")));
    EXPECT_TRUE(first.contains(S("Кировский таможенный пост")));
    EXPECT_TRUE(first.contains(QStringLiteral("10130010/120124/0000002")));
    EXPECT_TRUE(second.contains(S("Балтийская таможня")));
    EXPECT_TRUE(second.contains(QStringLiteral("10216100/100124/0000001")));
    // Each office's page must hold only its own rows and heading. This guards against a group
    // running over onto the next page.
    EXPECT_FALSE(second.contains(S("Кировский таможенный пост")));
}

// Whatever lowers an order's remainder is listed as spent on it, the КТС surcharge of the
// penalties dialog included: sum = spent + remainder in each report of the order's use.
TEST_F(PaymentReports, OrderUseListsEverythingTheRemainderCounts) {
    // Order 20 has 1000.00 on office 10130010. Below, a payment of 100 and the procedure call each
    // take 100 off it.
    addPP(QStringLiteral("20"), QDate(2024, 1, 5), "1000.00", QStringLiteral("10130010"));
    const QString n = QStringLiteral("10130010/120124/0000002");
    addGtd(n, QDate(2024, 1, 12), dogBeta, QStringLiteral("10130010"));
    addPayRub(n, 0, {"100.00"}, QStringLiteral("20"), QDate(2024, 1, 5));
    // GTD_DOPLATA writes a surcharge of 100 against order 20 as a side effect. The ASSERT then
    // checks that the remainder is 1000 - 100 - 100 = 800 before any report runs.
    exec(QStringLiteral(
             "EXECUTE PROCEDURE GTD_DOPLATA(0, :N, 0, 0, 100, 0, '20', '2024-01-05', NULL, NULL, 0, 0)"),
         {{"N", n}});
    ASSERT_EQ(att().scalar(QStringLiteral("SELECT OSTATOK_RUB FROM PP WHERE PP_NUMBER = '20'")).toDecimal(),
              D("800"));
    const struct {
        int split;
        bool detail;
        const char* amount;
    } cases[] = {
        {0, false, "SUM_GTD_BR"}, {1, false, "SUM_GTD_BR"}, {0, true, "GTD_SUMMA"}, {1, true, "GTD_SUMMA"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.amount) + (c.split ? " split" : ""));
        // The setting is rewritten before each prepare, because the builders read it when they
        // run.
        settings->writeInteger(QStringLiteral("Reports"), QStringLiteral("PrilChopCust"), c.split);
        if (c.detail)
            PreparePPZPUseDetail(*session, true);
        else
            PreparePPZPUse(*session, true);
        orv::Decimal spent;
        for (const QVariantList& r : rows(session->qReport(), {c.amount}))
            spent += D(r[0].toString().toLatin1().constData());
        EXPECT_EQ(spent, D("200"));
    }
}

// Split by office, a customs-card order (its KOD_TAM the first five characters of a declaration
// number, no office) stands under the office of the declarations it paid; an order that names
// an office stays under it, whatever office its declaration belongs to.
TEST_F(PaymentReports, SplitOrderUsePutsCustomsCardOrdersUnderTheirDeclarationsOffice) {
    // The five-character code is not in ZZTAM, so the split report cannot head this order by its
    // own office. It takes the office of declaration moscow, 10130010.
    addPP(QStringLiteral("ТК-0000001"), QDate(2024, 1, 5), "300.00", QStringLiteral("10130"));
    addPP(QStringLiteral("11"), QDate(2024, 1, 6), "500.00", QStringLiteral("10216100"));
    const QString moscow = QStringLiteral("10130010/120124/0000002"),
                  baltic = QStringLiteral("10216100/100124/0000001");
    addGtd(moscow, QDate(2024, 1, 12), dogBeta, QStringLiteral("10130010"));
    addGtd(baltic, QDate(2024, 1, 10), dogAlfa, QStringLiteral("10216100"));
    addPayRub(moscow, 0, {"300.00"}, QStringLiteral("ТК-0000001"), QDate(2024, 1, 5));
    // Order 11 names a known office, 10216100. This row stays under it even though its
    // declaration, moscow, belongs to 10130010.
    addPayRub(moscow, 0, {"40.00"}, QStringLiteral("11"), QDate(2024, 1, 6));
    addPayRub(baltic, 0, {"60.00"}, QStringLiteral("11"), QDate(2024, 1, 6));
    settings->writeInteger(QStringLiteral("Reports"), QStringLiteral("PrilChopCust"), 1);
    PreparePPZPUse(*session, true);
    // The expected rows follow from the cases above: two rows under 10216100 from order 11, one
    // for each declaration, and the customs-card order alone under 10130010.
    EXPECT_EQ(rows(session->qReport(), {"CUSTOMS_CODE", "NUM", "ID_GTD"}),
              (QList<QVariantList>{{"10130010", S("ТК-0000001"), moscow},
                                   {"10216100", "11", moscow},
                                   {"10216100", "11", baltic}}));
    const auto g = session->generate();
    ASSERT_EQ(g.pages.size(), 2u);
    EXPECT_TRUE(pageTexts(g.pages[0]).contains(S("Кировский таможенный пост")));
    EXPECT_TRUE(pageTexts(g.pages[0]).contains(S("ТК-0000001")));
    EXPECT_TRUE(pageTexts(g.pages[1]).contains(S("Балтийская таможня")));
    // The order keeps its code as stored.
    EXPECT_EQ(
        att()
            .scalar(QStringLiteral("SELECT KOD_TAM FROM PP WHERE PP_NUMBER = :N"), {{"N", S("ТК-0000001")}})
            .toString(),
        QStringLiteral("10130"));
}

TEST_F(PaymentReports, TransferApplicationUseReadsTheCurrencyPayments) {
    // A transfer application (З/П) of 2000.00. Its spending comes from addPayVal, the currency
    // payments, not from the ruble ones.
    addZP(QStringLiteral("7"), QDate(2024, 2, 1), "2000.00");
    addGtd(QStringLiteral("10130010/020224/0000009"), QDate(2024, 2, 2), dogAlfa);
    // The amounts are 10 + 20 + 0 + 70 = 100. That gives SUM_GTD_BR 100.00 and a remainder of 2000
    // - 100 = 1900.00.
    addPayVal(QStringLiteral("10130010/020224/0000009"), 0, {"10.00", "20.00", "0", "70.00"},
              QStringLiteral("7"), QDate(2024, 2, 1));
    settings->writeInteger(QStringLiteral("Reports"), QStringLiteral("PrilChopCust"), 1); // not for З/П
    PreparePPZPUse(*session, false);
    EXPECT_EQ(rows(session->qReport(), {"NUM", "SUMMA", "OSTATOK", "NAME_ORGANIZ", "SUM_GTD_BR"}),
              (QList<QVariantList>{{"7", "2000.00", "1900.00", S("Альфа"), "100.00"}}));
    EXPECT_EQ(session->layout()->component(QStringLiteral("ppPPZPUseCaptionLabel"))->text,
              S("Использование З/П за период: 01.01.2024 - 31.03.2024"));
    EXPECT_TRUE(session->layout()->groups().empty());
}

// The detail has one row per broker's payment. GTD_SUMMA is the sum of that row's kinds: 100 +
// 50.50 + 19.50 = 170, and 7.25 + 2.75 = 10.
TEST_F(PaymentReports, DetailListsEachBrokersPaymentWithBlankZeroKinds) {
    paymentOrders();
    PreparePPZPUseDetail(*session, true);
    EXPECT_EQ(rows(session->qReport(), {"ID_GTD", "NUM", "TAMPROC", "PENI", "DOPLATA", "GTD_SUMMA"}),
              (QList<QVariantList>{{"10130010/120124/0000002", "12", "0.00", "0.00", "0.00", "300.00"},
                                   {"10216100/100124/0000001", "11", "100.00", "0.00", "0.00", "170.00"},
                                   {"10216100/100124/0000001", "11", "0.00", "7.25", "2.75", "10.00"}}));
    const auto g = session->generate();
    const QStringList t = texts(g);
    // lastIndexOf finds the final total. Everything before it belongs to the rows, where zero
    // kinds must print as nothing. Zero amounts print as "0,00" only in the totals.
    const qsizetype total = t.lastIndexOf(S("Итого:"));
    ASSERT_GE(total, 0);
    EXPECT_FALSE(t.mid(0, total).contains(QStringLiteral("0,00"))); // zero kinds print blank
    EXPECT_TRUE(t.contains(QStringLiteral("06.01.2024")));          // the date under the number
    // Totals once, after the last row: the eight kinds, the КТС surcharge and the declarations' sum.
    ASSERT_EQ(g.groupFooters.size(), 0u);
    // Column totals: TAMPROC 100, IMPPOSHL 50.50, AKCIZ 0, NDS 19.50 + 300 = 319.50, SPECPOSHL 0,
    // DOP3 0, PENI 7.25, DOPLATA 2.75, KTS 0. The declarations' sum is 170 + 10 + 300 = 480.
    EXPECT_EQ(t.mid(total), (QStringList{S("Итого:"), "100,00", "50,50", "0,00", "319,50", "0,00", "0,00",
                                         "7,25", "2,75", "0,00", "480,00"}));
}

// In the detail the office comes from the declaration number, in the COD column. Rows are ordered
// by it, so 10130010 comes first.
TEST_F(PaymentReports, DetailSplitGroupsByTheOfficeOfTheDeclarationNumber) {
    paymentOrders();
    settings->writeInteger(QStringLiteral("Reports"), QStringLiteral("PrilChopCust"), 1);
    PreparePPZPUseDetail(*session, true);
    EXPECT_EQ(rows(session->qReport(), {"COD", "ID_GTD"}),
              (QList<QVariantList>{{"10130010", "10130010/120124/0000002"},
                                   {"10216100", "10216100/100124/0000001"},
                                   {"10216100", "10216100/100124/0000001"}}));
    const auto g = session->generate();
    ASSERT_EQ(g.pages.size(), 2u);
    EXPECT_TRUE(pageTexts(g.pages[0]).contains(S("Кировский таможенный пост")));
    EXPECT_TRUE(pageTexts(g.pages[1]).contains(S("Балтийская таможня")));
    // One footer per office group. The first is 300.00 and the second 170 + 10 = 180.00. The
    // second is printed on page 2, the Балтийская таможня page.
    ASSERT_EQ(g.groupFooters.size(), 2u);
    EXPECT_EQ(g.groupFooters[0].values.value(QStringLiteral("sumGTD_SUMMA")).text, QStringLiteral("300,00"));
    EXPECT_EQ(g.groupFooters[1].values.value(QStringLiteral("sumGTD_SUMMA")).text, QStringLiteral("180,00"));
    EXPECT_EQ(g.groupFooters[1].page, 2);
}

// A payment with a КТС surcharge and a payment with amounts left empty: each row's "Сумма по
// ГТД" is the sum of the kinds it prints, and each footer the sum of its rows, split or not.
TEST_F(PaymentReports, DetailRowsAndTotalsAddUpWithTheKtsSurcharge) {
    paymentOrders();
    const QString n = QStringLiteral("10130010/120124/0000002");
    // The same procedure as above adds a КТС surcharge of 100 on order 12 to the January
    // declaration.
    exec(QStringLiteral(
             "EXECUTE PROCEDURE GTD_DOPLATA(0, :N, 0, 0, 100, 0, '12', '2024-01-06', NULL, NULL, 0, 0)"),
         {{"N", n}});
    // A second ruble payment of 5.00 in TAMPROC. Its PENI, KTS and NDS are then set to NULL, so
    // the report must treat empty amounts as zero, both in the row sum and in the totals.
    const int empty = addPayRub(n, 0, {"5.00"}, QStringLiteral("12"), QDate(2024, 1, 6));
    exec(QStringLiteral("UPDATE PAY_RUBLE SET R_PENI = NULL, R_KTS = NULL, R_NDS = NULL WHERE ID_RPAY = :I"),
         {{"I", empty}});
    const QStringList kinds{"TAMPROC", "IMPPOSHL", "AKCIZ",   "NDS", "SPECPOSHL",
                            "DOP3",    "PENI",     "DOPLATA", "KTS"};
    // Both layouts are checked in one run, and each one prepares the session again after the
    // setting changes.
    for (const int split : {0, 1}) {
        SCOPED_TRACE(split ? "split" : "one list");
        settings->writeInteger(QStringLiteral("Reports"), QStringLiteral("PrilChopCust"), split);
        PreparePPZPUseDetail(*session, true);
        QStringList fields = kinds;
        fields << QStringLiteral("GTD_SUMMA");
        orv::Decimal kts, all;
        for (const QVariantList& r : rows(session->qReport(), fields)) {
            orv::Decimal sum;
            for (int i = 0; i < kinds.size(); ++i)
                if (!r[i].toString().isEmpty()) sum += D(r[i].toString().toLatin1().constData());
            EXPECT_TRUE(sum == D(r.last().toString().toLatin1().constData()))
                << sum.toPlainString().toStdString() << " printed as " << r.last().toString().toStdString();
            // Index 8 is KTS, the last of the kinds. Only the surcharge row has it, so kts must
            // come to 100.
            if (!r[8].toString().isEmpty()) kts += D(r[8].toString().toLatin1().constData());
            all += D(r.last().toString().toLatin1().constData());
        }
        EXPECT_EQ(kts, D("100"));
        // The expected total is 480 from paymentOrders, plus the 100 surcharge, plus the 5.00
        // payment, which gives 585.
        EXPECT_EQ(all, D("585"));
        // The КТС column is printed beside the other kinds, and the totals add up the same way.
        ASSERT_NE(session->layout()->component(QStringLiteral("dbKTS")), nullptr);
        const auto g = session->generate();
        EXPECT_TRUE(texts(g).contains(S("КТС")));
        orv::Decimal footers;
        if (split) {
            for (const auto& f : g.groupFooters) {
                orv::Decimal kindsSum;
                for (const QString& k : kinds)
                    kindsSum += D(f.values.value(QStringLiteral("sum") + k)
                                      .text.remove(QLatin1Char(' '))
                                      .replace(QLatin1Char(','), QLatin1Char('.'))
                                      .toLatin1()
                                      .constData());
                const QString total = f.values.value(QStringLiteral("sumGTD_SUMMA")).text;
                const orv::Decimal printed =
                    D(QString(total).replace(QLatin1Char(','), QLatin1Char('.')).toLatin1().constData());
                EXPECT_TRUE(kindsSum == printed) << total.toStdString();
                footers += printed;
            }
            // The split footers together must give the same 585 as the rows.
            EXPECT_EQ(footers, all);
        } else {
            const QStringList t = texts(g);
            // TAMPROC is now 100 + 5 = 105 and KTS 100. The other kinds are as in the unsplit
            // detail test.
            EXPECT_EQ(t.mid(t.lastIndexOf(S("Итого:"))),
                      (QStringList{S("Итого:"), "105,00", "50,50", "0,00", "319,50", "0,00", "0,00", "7,25",
                                   "2,75", "100,00", "585,00"}));
        }
    }
}

// Split by office, the summary and the detail file every write-off of an order under the same
// office: the order's when the office list knows it, else its declaration's.
TEST_F(PaymentReports, SplitSummaryAndDetailFileAnOrderUnderOneOffice) {
    const QString moscow = QStringLiteral("10130010/120124/0000002"),
                  baltic = QStringLiteral("10216100/100124/0000001");
    addGtd(moscow, QDate(2024, 1, 12), dogBeta, QStringLiteral("10130010"));
    addGtd(baltic, QDate(2024, 1, 10), dogAlfa, QStringLiteral("10216100"));
    // Each case adds one order with its own KOD_TAM and one 40.00 payment on the given
    // declaration. office is where both reports must file that order.
    const struct {
        const char* order;
        const char* kodTam;
        const QString* gtd;
        const char* office;
    } cases[] = {
        {"11", "10130010", &baltic, "10130010"},      // a known office other than the declaration's
        {"12", "10216100", &baltic, "10216100"},      // the same as the declaration's
        {"ТК-0000001", "10130", &moscow, "10130010"}, // a customs-card order
        {"13", "99999999", &moscow, "10130010"},      // an office the list does not know
    };
    for (const auto& c : cases) {
        // The strings go through S like the Russian literals, so the customs-card number keeps its
        // Cyrillic letters.
        addPP(S(c.order), QDate(2024, 1, 5), "500.00", S(c.kodTam));
        addPayRub(*c.gtd, 0, {"40.00"}, S(c.order), QDate(2024, 1, 5));
    }
    settings->writeInteger(QStringLiteral("Reports"), QStringLiteral("PrilChopCust"), 1);
    PreparePPZPUse(*session, true);
    // The maps are keyed by order number. If an order produced rows under two offices, the later
    // row would overwrite the earlier one, and a case could then fail in one report only.
    QMap<QString, QString> summary;
    for (const QVariantList& r : rows(session->qReport(), {"NUM", "CUSTOMS_CODE"}))
        summary[r[0].toString()] = r[1].toString();
    PreparePPZPUseDetail(*session, true);
    QMap<QString, QString> detail;
    for (const QVariantList& r : rows(session->qReport(), {"NUM", "COD"}))
        detail[r[0].toString()] = r[1].toString();
    for (const auto& c : cases) {
        EXPECT_EQ(summary.value(S(c.order)), S(c.office)) << c.order;
        EXPECT_EQ(detail.value(S(c.order)), S(c.office)) << c.order;
    }
}

TEST_F(PaymentReports, DetailOfTransferApplications) {
    addZP(QStringLiteral("7"), QDate(2024, 2, 1), "2000.00");
    addGtd(QStringLiteral("10130010/020224/0000009"), QDate(2024, 2, 2), dogAlfa);
    addPayVal(QStringLiteral("10130010/020224/0000009"), 0, {"10.00", "20.00"}, QStringLiteral("7"),
              QDate(2024, 2, 1));
    addPayVal(QStringLiteral("10130010/020224/0000009"), 1, {"99.00"}, QStringLiteral("7"),
              QDate(2024, 2, 1));
    // The false argument selects transfer applications. Only the broker's currency payments count:
    // 10 + 20 = 30.00. The client's 99.00 is left out.
    PreparePPZPUseDetail(*session, false);
    EXPECT_EQ(rows(session->qReport(), {"ID_GTD", "NAME_ORGANIZ", "NUM", "DAT", "GTD_SUMMA"}),
              (QList<QVariantList>{{"10130010/020224/0000009", S("Альфа"), "7", "01.02.2024", "30.00"}}));
}

// SUMMA is the receipt minus its reversal: receipt 2 gives 250 - 250 = 0.00. Receipt 4, dated
// April, falls after the period. Rows group by organisation, then follow in date order.
TEST_F(PaymentReports, DebitTotalsPerOrganisationAndOverall) {
    addReceipt(beta, QStringLiteral("3"), QDate(2024, 2, 1), "300.00", "0", QStringLiteral("П/П 3"));
    addReceipt(alfa, QStringLiteral("1"), QDate(2024, 1, 10), "1000.00", "0", QStringLiteral("П/П 1"));
    addReceipt(alfa, QStringLiteral("2"), QDate(2024, 1, 20), "250.00", "250.00", QStringLiteral("П/П 2"));
    addReceipt(alfa, QStringLiteral("4"), QDate(2024, 4, 1), "77.00", "0", QStringLiteral("П/П 4"));
    PrepareDebit(*session);
    EXPECT_EQ(rows(session->qReport(), {"NAME_ORGANIZ", "DOC_OPER", "DATE_PP_PKO", "SUMMA"}),
              (QList<QVariantList>{{S("Альфа"), S("П/П 1"), "10.01.2024", "1000.00"},
                                   {S("Альфа"), S("П/П 2"), "20.01.2024", "0.00"},
                                   {S("Бета"), S("П/П 3"), "01.02.2024", "300.00"}}));
    EXPECT_EQ(session->layout()->component(QStringLiteral("ppDebitCaptionLabel"))->text,
              S("Дебит за период: 01.01.2024 - 31.03.2024"));
    const auto g = session->generate();
    // One footer per organisation: Альфа 1000 + 0 = 1000,00 and Бета 300,00. The overall line adds
    // them to 1300,00.
    ASSERT_EQ(g.groupFooters.size(), 2u);
    EXPECT_EQ(g.groupFooters[0].values.value(QStringLiteral("sumOrg")).text, QStringLiteral("1000,00"));
    EXPECT_EQ(g.groupFooters[1].values.value(QStringLiteral("sumOrg")).text, QStringLiteral("300,00"));
    const QStringList t = texts(g);
    // The zero row still prints its amount, unlike the blank zero kinds of the payment detail.
    EXPECT_TRUE(t.contains(QStringLiteral("0,00")));
    EXPECT_EQ(t.mid(t.indexOf(S("Итого по всем организациям:"))),
              (QStringList{S("Итого по всем организациям:"), "1300,00"}));
}

// A receipt whose reversal was cleared counts whole, as in the virtual account; a receipt
// without a sum counts 0 there and here.
TEST_F(PaymentReports, DebitAgreesWithTheBalanceOverClearedReversals) {
    addReceipt(alfa, QStringLiteral("1"), QDate(2024, 1, 10), "100.00", "0", QStringLiteral("П/П 1"));
    addReceipt(alfa, QStringLiteral("2"), QDate(2024, 1, 20), "250.00", "30.00", QStringLiteral("П/П 2"));
    addReceipt(alfa, QStringLiteral("3"), QDate(2024, 1, 21), "0", "0", QStringLiteral("П/П 3"));
    // A NULL reversal must count as no reversal, so receipt 2 counts its full 250.
    exec(QStringLiteral("UPDATE OPER_IN SET STORNO = NULL WHERE NUM_PP_PKO = '2'"));
    // A NULL sum must count as 0. The total stays 100 + 250 + 0 = 350, the same figure the virtual
    // account view reports for alfa.
    exec(QStringLiteral("UPDATE OPER_IN SET SUMMA_PP_PKO = NULL WHERE NUM_PP_PKO = '3'"));
    PrepareDebit(*session);
    EXPECT_EQ(rows(session->qReport(), {"DOC_OPER", "SUMMA"}),
              (QList<QVariantList>{{S("П/П 1"), "100.00"}, {S("П/П 2"), "250.00"}, {S("П/П 3"), "0.00"}}));
    const auto g = session->generate();
    ASSERT_EQ(g.groupFooters.size(), 1u);
    EXPECT_EQ(g.groupFooters[0].values.value(QStringLiteral("sumOrg")).text, QStringLiteral("350,00"));
    const QStringList t = texts(g);
    EXPECT_EQ(t.mid(t.indexOf(S("Итого по всем организациям:"))),
              (QStringList{S("Итого по всем организациям:"), "350,00"}));
    EXPECT_EQ(att()
                  .scalar(QStringLiteral("SELECT VIRT_SUMMA FROM V_ORGANIZ_VB WHERE ID_ORGANIZ = :O"),
                          {{"O", alfa}})
                  .toDecimal(),
              D("350"));
}

// Invoice 5 is from November 2023, before the period, and is still listed. Only the invoices added
// with state 1 appear. Those with 2 and 0 do not, and DATE_CLIENT is null where none was given.
TEST_F(PaymentReports, UnpaidInvoicesIgnoreThePeriod) {
    addInvoice(QStringLiteral("5"), QDate(2023, 11, 2), dogBeta, 1, "120.00", QDate(2023, 11, 5));
    addInvoice(QStringLiteral("6"), QDate(2024, 2, 2), dogAlfa, 1, "80.00");
    addInvoice(QStringLiteral("7"), QDate(2024, 2, 3), dogAlfa, 2, "99.00");
    addInvoice(QStringLiteral("8"), QDate(2024, 2, 4), dogAlfa, 0, "99.00");
    PrepareUnpayedBF(*session);
    EXPECT_EQ(rows(session->qReport(), {"NAME_ORGANIZ", "NUM_BF", "DATE_BF", "SUM_FACT", "DATE_CLIENT"}),
              (QList<QVariantList>{{S("Бета"), "5", "02.11.2023", "120.00", "05.11.2023"},
                                   {S("Альфа"), "6", "02.02.2024", "80.00", QVariant()}}));
    // The caption carries a single date, not the period, because this report ignores it.
    EXPECT_EQ(session->layout()->component(QStringLiteral("ppUnpayedBFCaptionLabel"))->text,
              S("Неоплаченные счета-фактуры на 17.05.2024"));
}

// Lines in states 3 and 100 always count: Альфа 100 + 10 = 110, Бета 1. Listing contract type 01
// adds Альфа's 1000.00 line, and listing 02 adds Бета's 40.00 line. The 5000.00 line never counts.
// Invoice 3 (state 0) and invoice 4 (April) are left out.
TEST_F(PaymentReports, SalesCountStates3And100AndTheSettingsContractTypes) {
    addInvoice(QStringLiteral("1"), QDate(2024, 2, 1), dogAlfa, 1, "0"); // contract type 01
    addInvoiceLine(QStringLiteral("1"), QDate(2024, 2, 1), 3, "100.00");
    addInvoiceLine(QStringLiteral("1"), QDate(2024, 2, 1), 100, "10.00");
    addInvoiceLine(QStringLiteral("1"), QDate(2024, 2, 1), 1, "1000.00");
    addInvoiceLine(QStringLiteral("1"), QDate(2024, 2, 1), 2, "5000.00");
    addInvoice(QStringLiteral("2"), QDate(2024, 2, 2), dogBeta, 2, "0"); // contract type 02
    addInvoiceLine(QStringLiteral("2"), QDate(2024, 2, 2), 4, "40.00");
    addInvoiceLine(QStringLiteral("2"), QDate(2024, 2, 2), 3, "1.00");
    addInvoice(QStringLiteral("3"), QDate(2024, 2, 3), dogBeta, 0, "0"); // not issued
    addInvoiceLine(QStringLiteral("3"), QDate(2024, 2, 3), 3, "700.00");
    addInvoice(QStringLiteral("4"), QDate(2024, 4, 3), dogBeta, 1, "0"); // after the period
    addInvoiceLine(QStringLiteral("4"), QDate(2024, 4, 3), 3, "800.00");
    const struct {
        const char* setting;
        QList<QVariantList> expected;
    } cases[] = {
        {"", {{S("Альфа"), "110.00"}, {S("Бета"), "1.00"}}},
        {"01", {{S("Альфа"), "1110.00"}, {S("Бета"), "1.00"}}},
        {"1, '02'", {{S("Альфа"), "1110.00"}, {S("Бета"), "41.00"}}},
    };
    for (const auto& c : cases) {
        settings->writeString(QStringLiteral("Reports"), QStringLiteral("IncludeRealiz"),
                              QString::fromLatin1(c.setting));
        PrepareOrgRealiz(*session);
        EXPECT_EQ(rows(session->qReport(), {"NAME_ORGANIZ", "REALIZ"}), c.expected) << c.setting;
    }
    // A text that is no list of types reaches the statement only as a compared value, which the
    // database refuses (no contract type is that long): the builder ends with its error.
    settings->writeString(QStringLiteral("Reports"), QStringLiteral("IncludeRealiz"),
                          QStringLiteral("0) OR (1=1"));
    EXPECT_THROW(PrepareOrgRealiz(*session), orv::fb::Error);
    // The setting goes back to empty before the caption and the printed total are checked. The
    // total is then 110 + 1 = 111.
    settings->writeString(QStringLiteral("Reports"), QStringLiteral("IncludeRealiz"), QString());
    PrepareOrgRealiz(*session);
    EXPECT_EQ(session->layout()->component(QStringLiteral("ppOrgRealizCaptionLabel"))->text,
              S("Реализация по организациям за период: 01.01.2024 - 31.03.2024"));
    const QStringList t = texts(session->generate());
    EXPECT_EQ(t.mid(t.lastIndexOf(S("Итого"))), (QStringList{S("Итого"), "111,00"}));
}

// Items are split at commas, trimmed and stripped of single or double quotes, and empty items are
// dropped. A one-character item is followed by its zero-padded form: "1, 4" gives 1, 01, 4, 04. In
// "01, 1" the padded form of 1 is already listed, so no second "01" is added.
TEST(RealizContractTypes, ItemsOfTheSetting) {
    const struct {
        const char* setting;
        QStringList expected;
    } cases[] = {
        {"", {}},
        {" , ", {}},
        {"01,02", {"01", "02"}},
        {"'01', \"04\"", {"01", "04"}},
        {"1, 4", {"1", "01", "4", "04"}},
        {"01, 1", {"01", "1"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(realizContractTypes(QString::fromLatin1(c.setting)), c.expected) << c.setting;
}

} // namespace
} // namespace orv::reports::test
