// Remainders of payment orders and transfer applications follow the payments drawn on them;
// deleting a declaration takes its goods and payments along and frees its blanks; the
// virtual-account balance follows receipts, payments and invoices.

#include "DbFixture.h"

namespace orv::dbtest {
namespace {

const char* const kGtd = "10130010/311224/0000001";

class RemaindersTest : public DbFixture {
protected:
    void SetUp() override {
        addOrgContractCard();
        addDeclaration(QString::fromLatin1(kGtd), QStringLiteral("2024-12-31"));
        exec("INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA, KOD_TAM) VALUES ('11', DATE '2024-12-30', 1000, "
             "'10130010')");
        exec("INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA, KOD_TAM) VALUES ('12', DATE '2024-12-30', 500, "
             "'10130010')");
        exec("INSERT INTO ZP (ZP_NUMBER, ZP_DATE, SUMMA) VALUES ('21', DATE '2024-12-30', 300)");
    }
    QString ppRest(const char* number) {
        return text("SELECT OSTATOK_RUB FROM PP WHERE PP_NUMBER = :N", {{"N", QString::fromLatin1(number)}});
    }
    QString zpRest() { return text("SELECT OSTATOK_VAL FROM ZP WHERE ZP_NUMBER = '21'"); }
    QString orders() {
        return text(
            "SELECT LIST(X, ' ') FROM (SELECT PP_NUMBER || ':' || SUMMA || '/' || OSTATOK_RUB AS X FROM PP "
            "UNION ALL SELECT ZP_NUMBER || ':' || SUMMA || '/' || OSTATOK_VAL FROM ZP ORDER BY 1)");
    }
    QString balance() { return text("SELECT VIRT_SUMMA FROM V_ORGANIZ_VB WHERE ID_ORGANIZ = 5"); }
};

TEST_F(RemaindersTest, PaymentOrderRemainderFollowsItsPayments) {
    struct Step {
        const char* sql;
        const char* rest11;
        const char* rest12;
    };
    const Step steps[] = {
        {"SELECT 1 FROM RDB$DATABASE", "1000.00", "500.00"},
        // A broker's payment drawn on order 11: all nine amounts count.
        {"INSERT INTO VIEW_PAY_RUB (ID_GTD, ID_RPAY, PP_NUMBER, PP_DATE, R_WHOPAID, R_TAMPROC, R_IMPPOSHL, "
         "R_AKCIZ, R_NDS, R_SPECPOSHL, R_DOP3, R_PENI, R_DOPLATA, R_KTS) VALUES "
         "(:G, 1, '11', DATE '2024-12-30', 0, 1, 2, 3, 4, 5, 6, 7, 8, 9.99)",
         "954.01", "500.00"},
        {"UPDATE VIEW_PAY_RUB SET R_TAMPROC = 101 WHERE ID_RPAY = 1", "854.01", "500.00"},
        // The amount changed in the table itself, not through the view.
        {"UPDATE PAY_RUBLE SET R_KTS = 0 WHERE ID_RPAY = 1", "864.00", "500.00"},
        // The client pays himself: the order number stays but nothing is drawn on it.
        {"UPDATE VIEW_PAY_RUB SET R_WHOPAID = 1 WHERE ID_RPAY = 1", "1000.00", "500.00"},
        {"UPDATE VIEW_PAY_RUB SET R_WHOPAID = 0 WHERE ID_RPAY = 1", "864.00", "500.00"},
        // Moved to the other order.
        {"UPDATE VIEW_PAY_RUB SET PP_NUMBER = '12' WHERE ID_RPAY = 1", "1000.00", "364.00"},
        // A second payment, more than the order holds: the remainder goes below zero.
        {"INSERT INTO VIEW_PAY_RUB (ID_GTD, ID_RPAY, PP_NUMBER, PP_DATE, R_WHOPAID, R_NDS) VALUES "
         "(:G, 2, '12', DATE '2024-12-30', 0, 400)",
         "1000.00", "-36.00"},
        // The order's sum is corrected.
        {"UPDATE PP SET SUMMA = 600 WHERE PP_NUMBER = '12'", "1000.00", "64.00"},
        {"DELETE FROM VIEW_PAY_RUB WHERE ID_RPAY = 1", "1000.00", "200.00"},
        {"DELETE FROM PAY_RUBLE WHERE ID_RPAY = 2", "1000.00", "600.00"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.sql);
        const QString sql = QString::fromLatin1(s.sql);
        if (sql.startsWith(QLatin1String("SELECT")))
            query(sql);
        else if (sql.contains(QLatin1String(":G")))
            exec(sql, {{"G", QString::fromLatin1(kGtd)}});
        else
            exec(sql);
        EXPECT_EQ(ppRest("11"), QString::fromLatin1(s.rest11));
        EXPECT_EQ(ppRest("12"), QString::fromLatin1(s.rest12));
    }
    // Only orders with a remainder above 0.009 are offered.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PP WHERE OSTATOK_RUB > 0.009").toInt(), 2);
}

// A payment order renamed or redated keeps its payments and its remainder.
TEST_F(RemaindersTest, RenamedOrderKeepsItsPayments) {
    exec("INSERT INTO VIEW_PAY_RUB (ID_GTD, ID_RPAY, PP_NUMBER, PP_DATE, R_WHOPAID, R_NDS) VALUES "
         "(:G, 1, '11', DATE '2024-12-30', 0, 250)",
         {{"G", QString::fromLatin1(kGtd)}});
    exec("UPDATE PP SET PP_NUMBER = '13', PP_DATE = DATE '2024-12-29' WHERE PP_NUMBER = '11'");
    EXPECT_EQ(ppRest("13"), QStringLiteral("750.00"));
    EXPECT_EQ(text("SELECT PP_NUMBER || ' ' || PP_DATE FROM VIEW_PAY_RUB WHERE ID_RPAY = 1"),
              QStringLiteral("13 2024-12-29"));
    // An order that payments are drawn on cannot be deleted.
    EXPECT_EQ(errorOf("DELETE FROM PP WHERE PP_NUMBER = '13'"),
              orv::fb::ErrorCategory::ForeignKeyChildrenPresent);
}

TEST_F(RemaindersTest, TransferApplicationRemainderFollowsItsPayments) {
    exec("INSERT INTO VIEW_PAY_VAL (ID_GTD, ID_VPAY, ZP_NUMBER, ZP_DATE, V_WHOPAID, V_TAMPROC, V_IMPPOSHL, "
         "V_AKCIZ, "
         "V_NDS, V_SPECPOSHL, V_DOP3, V_PENI, V_DOPLATA) VALUES (:G, 1, '21', DATE '2024-12-30', 0, 1, 2, 3, "
         "4, 5, 6, 7, 8)",
         {{"G", QString::fromLatin1(kGtd)}});
    EXPECT_EQ(zpRest(), QStringLiteral("264.00"));
    exec("UPDATE VIEW_PAY_VAL SET V_NDS = 104 WHERE ID_VPAY = 1");
    EXPECT_EQ(zpRest(), QStringLiteral("164.00"));
    exec("UPDATE VIEW_PAY_VAL SET V_WHOPAID = 1 WHERE ID_VPAY = 1");
    EXPECT_EQ(zpRest(), QStringLiteral("300.00"));
    exec("UPDATE VIEW_PAY_VAL SET V_WHOPAID = 0 WHERE ID_VPAY = 1");
    exec("DELETE FROM VIEW_PAY_VAL WHERE ID_VPAY = 1");
    EXPECT_EQ(zpRest(), QStringLiteral("300.00"));
}

TEST_F(RemaindersTest, RecalcProceduresRepairAStoredRemainder) {
    exec("INSERT INTO VIEW_PAY_RUB (ID_GTD, ID_RPAY, PP_NUMBER, PP_DATE, R_WHOPAID, R_NDS) VALUES "
         "(:G, 1, '11', DATE '2024-12-30', 0, 250)",
         {{"G", QString::fromLatin1(kGtd)}});
    exec("EXECUTE PROCEDURE RecalcPP(:N, :D)", {{"N", QStringLiteral("11")}, {"D", QDate(2024, 12, 30)}});
    EXPECT_EQ(ppRest("11"), QStringLiteral("750.00"));
    exec("EXECUTE PROCEDURE RecalcZP(:N, :D)", {{"N", QStringLiteral("21")}, {"D", QDate(2024, 12, 30)}});
    EXPECT_EQ(zpRest(), QStringLiteral("300.00"));
}

TEST_F(RemaindersTest, DeletingADeclarationRemovesItsGoodsAndPaymentsAndFreesItsBlanks) {
    const QString g = QString::fromLatin1(kGtd);
    exec("INSERT INTO GTD_TOV (ID_GTD, ID_TOV, NAME_TOV) VALUES (:G, 1, 'Товар')", {{"G", g}});
    exec("INSERT INTO VIEW_PAY_RUB (ID_GTD, ID_RPAY, PP_NUMBER, PP_DATE, R_WHOPAID, R_NDS) VALUES "
         "(:G, 1, '11', DATE '2024-12-30', 0, 250)",
         {{"G", g}});
    exec("INSERT INTO VIEW_PAY_VAL (ID_GTD, ID_VPAY, ZP_NUMBER, ZP_DATE, V_WHOPAID, V_NDS) VALUES "
         "(:G, 1, '21', DATE '2024-12-30', 0, 30)",
         {{"G", g}});
    exec("UPDATE OR INSERT INTO BLANK_TYPES (ID_BLANK, BLANK_NAME) VALUES (1, 'ГТД') MATCHING (ID_BLANK)");
    exec("INSERT INTO BLANKS (NUM_BLANK, ID_BLANK, ID_GTD) VALUES ('0001', 1, :G)", {{"G", g}});
    EXPECT_EQ(ppRest("11"), QStringLiteral("750.00"));

    exec("DELETE FROM GTD WHERE ID_GTD = :G", {{"G", g}});

    for (const char* t : {"GTD_TOV", "PAY_RUBLE", "RUB_PO_PP", "PAY_VALUTE", "VAL_PO_ZP"})
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(t)).toInt(), 0) << t;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BLANKS WHERE ID_GTD IS NULL AND BAD_BLANK IS NULL").toInt(), 1);
    EXPECT_EQ(ppRest("11"), QStringLiteral("1000.00"));
    EXPECT_EQ(zpRest(), QStringLiteral("300.00"));
    EXPECT_EQ(balance(), QStringLiteral("0.00"));
}

TEST_F(RemaindersTest, RenumberedDeclarationKeepsItsBlanksAndPayments) {
    const QString g = QString::fromLatin1(kGtd);
    exec("UPDATE OR INSERT INTO BLANK_TYPES (ID_BLANK, BLANK_NAME) VALUES (1, 'ГТД') MATCHING (ID_BLANK)");
    exec("INSERT INTO BLANKS (NUM_BLANK, ID_BLANK, ID_GTD) VALUES ('0001', 1, :G)", {{"G", g}});
    exec("INSERT INTO VIEW_PAY_RUB (ID_GTD, ID_RPAY, R_WHOPAID, R_NDS) VALUES (:G, 1, 1, 5)", {{"G", g}});
    exec("UPDATE GTD SET ID_GTD = '10130010/311224/0000009' WHERE ID_GTD = :G", {{"G", g}});
    EXPECT_EQ(text("SELECT ID_GTD FROM BLANKS"), QStringLiteral("10130010/311224/0000009"));
    EXPECT_EQ(text("SELECT ID_GTD FROM PAY_RUBLE"), QStringLiteral("10130010/311224/0000009"));
}

TEST_F(RemaindersTest, DefaultsOfSumsAndArchiveFlag) {
    EXPECT_EQ(
        text("SELECT GBSUM || '|' || G47SUM FROM GTD WHERE ID_GTD = :G", {{"G", QString::fromLatin1(kGtd)}}),
        QStringLiteral("0.00|0.00"));
    EXPECT_EQ(errorOf("UPDATE GTD SET GBSUM = NULL"), orv::fb::ErrorCategory::NotNull);
    EXPECT_EQ(text("SELECT ARCHIVED FROM UCHCARD WHERE ID_UCHCARD = '1/24'"), QStringLiteral("0"));
    // The card filter "current cards" finds a card made without the flag.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM UCHCARD WHERE (ID_DOG = 7) AND (ARCHIVED=0)").toInt(), 1);
}

// Balance = receipts - reversals - broker's payments (currency at the dollar rate of the
// declaration's date) - issued invoice lines other than customs payments.
TEST_F(RemaindersTest, VirtualAccountBalance) {
    const QString g = QString::fromLatin1(kGtd);
    struct Step {
        const char* sql;
        const char* balance;
    };
    const Step steps[] = {
        {"INSERT INTO OPER_IN (NUM_PP_PKO, DATE_PP_PKO, ID_ORGANIZ, SUMMA_PP_PKO, ATTR_PP_PKO) "
         "VALUES ('1', DATE '2024-12-01', 5, 5000, 'П/П')",
         "5000.00"},
        {"UPDATE OPER_IN SET STORNO = 100 WHERE NUM_PP_PKO = '1'", "4900.00"},
        {"INSERT INTO VIEW_PAY_RUB (ID_GTD, ID_RPAY, PP_NUMBER, PP_DATE, R_WHOPAID, R_NDS, R_PENI) "
         "VALUES (:G, 1, '11', DATE '2024-12-30', 0, 1000, 0.5)",
         "3899.50"},
        // The client's own payments do not touch the account.
        {"INSERT INTO VIEW_PAY_RUB (ID_GTD, ID_RPAY, R_WHOPAID, R_NDS) VALUES (:G, 2, 1, 777)", "3899.50"},
        // A currency payment without a dollar rate is not counted yet ...
        {"INSERT INTO VIEW_PAY_VAL (ID_GTD, ID_VPAY, V_WHOPAID, V_NDS) VALUES (:G, 1, 0, 10)", "3899.50"},
        // ... and is once the rate is there.
        {"INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (DATE '2024-12-28', '840', 100.5, 1)",
         "2894.50"},
        {"EXECUTE PROCEDURE RECALCVB(5)", "2894.50"},
        // An issued invoice: its service lines count, its customs-payment lines do not.
        {"INSERT INTO BF (NUM_BF, DATE_BF, ID_DOG, CLOSED) VALUES ('1', DATE '2025-01-10', 7, 0)", "2894.50"},
        {"INSERT INTO BF_SOSTAV (NUM_BF, DATE_BF, STATIA, SUM_RUB, STATUS, ID_STAT) "
         "VALUES ('1', DATE '2025-01-10', 'Оформление', 300, 3, 1)",
         "2894.50"},
        {"INSERT INTO BF_SOSTAV (NUM_BF, DATE_BF, STATIA, SUM_RUB, STATUS, ID_STAT) "
         "VALUES ('1', DATE '2025-01-10', 'Платежи', 1000.5, 1, 2)",
         "2894.50"},
        {"UPDATE BF SET CLOSED = 1", "2594.50"},
        {"DELETE FROM BF", "2894.50"},
        {"DELETE FROM OPER_IN", "-2005.50"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.sql);
        const QString sql = QString::fromUtf8(s.sql);
        if (sql.contains(QLatin1String(":G")))
            exec(sql, {{"G", g}});
        else
            exec(sql);
        EXPECT_EQ(balance(), QString::fromLatin1(s.balance));
    }
    // A stored balance that went wrong is put right by the recalculation.
    exec("UPDATE ORGANIZ_VB SET VIRT_SUMMA = 0 WHERE ID_ORGANIZ = 5");
    exec("EXECUTE PROCEDURE RECALCVB(:ID_Org)", {{"ID_Org", 5}});
    EXPECT_EQ(balance(), QStringLiteral("-2005.50"));
    // Debtors are found by the report's condition.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM V_ORGANIZ_VB WHERE VIRT_SUMMA < 0").toInt(), 1);
}

// An order's or application's sum may not fall below what is drawn on it, whatever statement
// changes it; the refusal names the order, the sum drawn and the declarations.
TEST_F(RemaindersTest, OrderSumMayNotFallBelowWhatIsDrawnOnIt) {
    const QString g1 = QString::fromLatin1(kGtd);
    const QString g2 = QStringLiteral("10130010/311224/0000002");
    addDeclaration(g2, QStringLiteral("2024-12-31"));
    const char* const pay =
        "INSERT INTO VIEW_PAY_RUB (ID_GTD, ID_RPAY, PP_NUMBER, PP_DATE, R_WHOPAID, R_NDS, R_KTS) VALUES "
        "(:G, :ID, '11', DATE '2024-12-30', :W, :S, 0.25)";
    exec(pay, {{"G", g1}, {"ID", 1}, {"W", 0}, {"S", dec("30000")}});
    exec(pay, {{"G", g2}, {"ID", 2}, {"W", 0}, {"S", dec("500")}});
    // The client's own payment draws nothing.
    exec(pay, {{"G", g2}, {"ID", 3}, {"W", 1}, {"S", dec("90000")}});
    exec("UPDATE PP SET SUMMA = 150000.50 WHERE PP_NUMBER = '11'");
    exec("INSERT INTO VIEW_PAY_VAL (ID_GTD, ID_VPAY, ZP_NUMBER, ZP_DATE, V_WHOPAID, V_NDS) VALUES "
         "(:G, 1, '21', DATE '2024-12-30', 0, 250)",
         {{"G", g2}});

    struct Case {
        const char* sql;
        const char* message; // empty: accepted
    };
    const Case cases[] = {
        {"UPDATE PP SET SUMMA = 100 WHERE PP_NUMBER = '11'",
         "Сумма на П/П № 11 от 30.12.2024 не может быть меньше списанной с него суммы 30 500,50 (ГТД: "
         "10130010/311224/0000001, 10130010/311224/0000002)."},
        {"UPDATE PP SET SUMMA = NULL WHERE PP_NUMBER = '11'", "30 500,50"},
        {"UPDATE PP SET SUMMA = 30500.49, PRIM = 'x' WHERE PP_NUMBER = '11'", "30 500,50"},
        {"UPDATE PP SET SUMMA = 30500.50 WHERE PP_NUMBER = '11'", ""},
        {"UPDATE ZP SET SUMMA = 249.99 WHERE ZP_NUMBER = '21'",
         "Сумма на З/П № 21 от 30.12.2024 не может быть меньше списанной с него суммы 250,00 (ГТД: "
         "10130010/311224/0000002)."},
        {"UPDATE ZP SET SUMMA = 250 WHERE ZP_NUMBER = '21'", ""},
        // An order with nothing drawn takes any sum.
        {"UPDATE PP SET SUMMA = 0 WHERE PP_NUMBER = '12'", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const QString expected = QString::fromUtf8(c.message);
        const QString before = orders();
        try {
            exec(QString::fromUtf8(c.sql));
            EXPECT_TRUE(expected.isEmpty()) << "accepted";
        } catch (const orv::fb::Error& e) {
            EXPECT_EQ(e.category(), orv::fb::ErrorCategory::UserException);
            EXPECT_FALSE(expected.isEmpty()) << e.message().toStdString();
            EXPECT_TRUE(e.exceptionText().contains(expected)) << e.exceptionText().toStdString();
            EXPECT_EQ(orders(), before);
        }
    }
    EXPECT_EQ(ppRest("11"), QStringLiteral("0.00"));
    EXPECT_EQ(zpRest(), QStringLiteral("0.00"));

    // Payments drawn beyond the sum still recompute the remainder (the sum is not what changed),
    // and a later cut of such an order is refused; raising it to what is drawn is not.
    exec("INSERT INTO VIEW_PAY_RUB (ID_GTD, ID_RPAY, PP_NUMBER, PP_DATE, R_WHOPAID, R_NDS) VALUES "
         "(:G, 4, '11', DATE '2024-12-30', 0, 10)",
         {{"G", g1}});
    EXPECT_EQ(ppRest("11"), QStringLiteral("-10.00"));
    exec("EXECUTE PROCEDURE RecalcPP(:N, :D)", {{"N", QStringLiteral("11")}, {"D", QDate(2024, 12, 30)}});
    EXPECT_EQ(errorOf("UPDATE PP SET SUMMA = 30500 WHERE PP_NUMBER = '11'"),
              orv::fb::ErrorCategory::UserException);
    exec("UPDATE PP SET SUMMA = 30510.50 WHERE PP_NUMBER = '11'");
    EXPECT_EQ(ppRest("11"), QStringLiteral("0.00"));
}

TEST_F(RemaindersTest, MoneyTextOfMessages) {
    const std::pair<const char*, const char*> cases[] = {
        {"0", "0,00"},           {"0.5", "0,50"},          {"999.99", "999,99"},
        {"1000", "1 000,00"},    {"30500.5", "30 500,50"}, {"-1234567.89", "-1 234 567,89"},
        {"100000", "100 000,00"}};
    for (const auto& [value, shown] : cases)
        EXPECT_EQ(text("SELECT MONEY_TEXT(:V) FROM RDB$DATABASE", {{"V", dec(value)}}),
                  QString::fromUtf8(shown))
            << value;
}

// An empty reversal is stored as 0, so every sum over receipts agrees with the balance.
TEST_F(RemaindersTest, ClearedReversalIsStoredAsZero) {
    exec("INSERT INTO OPER_IN (NUM_PP_PKO, DATE_PP_PKO, ID_ORGANIZ, SUMMA_PP_PKO, STORNO) "
         "VALUES ('1', DATE '2024-12-01', 5, 100, NULL)");
    exec("INSERT INTO OPER_IN (NUM_PP_PKO, DATE_PP_PKO, ID_ORGANIZ, SUMMA_PP_PKO, STORNO) "
         "VALUES ('2', DATE '2024-12-02', 5, 250, 50)");
    exec("UPDATE OPER_IN SET STORNO = NULL WHERE NUM_PP_PKO = '2'");
    EXPECT_EQ(text("SELECT LIST(STORNO, '|') FROM OPER_IN"), QStringLiteral("0.00|0.00"));
    EXPECT_EQ(text("SELECT SUM(SUMMA_PP_PKO - STORNO) FROM OPER_IN"), balance());
    EXPECT_EQ(balance(), QStringLiteral("350.00"));
}

} // namespace
} // namespace orv::dbtest
