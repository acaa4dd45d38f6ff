// The invoice procedures: the candidate lines of a contract, issuing an invoice with its print
// lines, returning it, and the list of its declarations. The fixture is one client with one card
// carrying declarations, commission items and a storage service, plus a second contract whose
// records must never show up.

#include "DbFixture.h"

#include <QStringList>

namespace orv::dbtest {
namespace {

using orv::fb::ErrorCategory;
using orv::fb::Params;
using orv::fb::ResultSet;
using orv::fb::Value;

const QString kGtd1 = QStringLiteral("10130010/021224/0000001"); // a declaration with payments
const QString kTpo2 = QStringLiteral("10216100/011224/0000002"); // a receipt order, nothing paid
const QDate kInvoiceDate(2024, 12, 10);

class InvoiceProcTest : public DbFixture {
protected:
    void SetUp() override {
        addOrgContractCard(); // organisation 5, contract 7, card "1/24"
        exec("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (6, 'Лютик')");
        exec("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (8, 6, 'Д-8', '02')");
        exec("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES ('2/24', 8, DATE '2024-12-01')");

        exec(
            "INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (DATE '2024-12-02', '840', 100.5, 1)");
        exec("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (DATE '2024-12-10', '840', 101.6797, "
             "1)");

        // Declaration 1: the broker paid 1000 VAT and 50 penalty in roubles and 10 dollars of
        // fees; the client paid 300 himself.
        addDeclaration(kGtd1, QStringLiteral("2024-12-02"));
        exec("INSERT INTO VIEW_PAY_RUB (ID_GTD, R_WHOPAID, R_NDS, R_PENI) VALUES (:G, 0, 1000, 50)",
             {{"G", kGtd1}});
        exec("INSERT INTO VIEW_PAY_RUB (ID_GTD, R_WHOPAID, R_IMPPOSHL) VALUES (:G, 1, 300)", {{"G", kGtd1}});
        exec("INSERT INTO VIEW_PAY_VAL (ID_GTD, V_WHOPAID, V_TAMPROC) VALUES (:G, 0, 10)", {{"G", kGtd1}});
        // A receipt order without payments, dated before declaration 1.
        addDeclaration(kTpo2, QStringLiteral("2024-12-01"));
        exec("UPDATE GTD SET TPO = '1' WHERE ID_GTD = :G", {{"G", kTpo2}});
        // Already invoiced, and one of the other contract: never candidates.
        addDeclaration(QStringLiteral("10130010/031224/0000003"), QStringLiteral("2024-12-03"));
        exec("UPDATE GTD SET ID_STAT = 999 WHERE ID_GTD = '10130010/031224/0000003'");
        addDeclaration(QStringLiteral("10130010/041224/0000004"), QStringLiteral("2024-12-04"),
                       QStringLiteral("2/24"));
        exec("INSERT INTO VIEW_PAY_RUB (ID_GTD, R_WHOPAID, R_NDS) VALUES ('10130010/041224/0000004', 0, 77)");

        // Commission: a dollar-priced service and a rouble-priced one.
        exec("INSERT INTO COMISS_CATALOG (ID, PARENT, TEXT, ED_IZM, TARIF, ID_VAL) VALUES (1, 0, "
             "'Декларирование', 'шт', 50, '840')");
        exec("INSERT INTO COMISS_CATALOG (ID, PARENT, TEXT, ED_IZM, TARIF, ID_VAL) VALUES (2, 0, "
             "'Консультация', 'час', 1000, '643')");
        exec("INSERT INTO COMISSION (ID_COMISSION, ID_UCHCARD, ID, SUM_VAL, COL_USL) VALUES (1, '1/24', 1, "
             "100, '2')");
        exec("INSERT INTO COMISSION (ID_COMISSION, ID_UCHCARD, ID, SUM_VAL, COL_USL) VALUES (2, '1/24', 2, "
             "1500, '1,5')");
        exec("INSERT INTO COMISSION (ID_COMISSION, ID_UCHCARD, ID, SUM_VAL, COL_USL, ID_STAT) VALUES (3, "
             "'1/24', 2, 700, '1', 998)");
        exec("INSERT INTO COMISSION (ID_COMISSION, ID_UCHCARD, ID, SUM_VAL, COL_USL) VALUES (4, '2/24', 2, "
             "900, '1')");

        // A storage service linked to the card, and one linked to the other contract's card.
        exec("INSERT INTO STOR_ORGANIZ (ID_STOR_ORGANIZ, NAME_STOR_ORGANIZ) VALUES (3, 'СВХ Терминал')");
        exec("INSERT INTO POSSIB_USL (ID_POSSIB_USL, NAME_POSSIB_USL) VALUES (4, 'Хранение груза')");
        exec("INSERT INTO V_USL_STOR_ORG (ID_STOR_ORGANIZ, NUM_BF_STORG, DATE_BF_STORG, SUMMA_BF_STORG, "
             "ID_POSSIB_USL, ID_UCHCARD) "
             "VALUES (3, 'С-15', DATE '2024-12-03', 2360, 4, '1/24')");
        exec("INSERT INTO V_USL_STOR_ORG (ID_STOR_ORGANIZ, NUM_BF_STORG, DATE_BF_STORG, SUMMA_BF_STORG, "
             "ID_POSSIB_USL, ID_UCHCARD) "
             "VALUES (3, 'С-16', DATE '2024-12-03', 500, 4, '2/24')");
    }

    // The rows of a result as "a|b|c" lines; nulls as "NULL".
    static QStringList lines(const ResultSet& rs, const QStringList& columns = {}) {
        QStringList out;
        for (int r = 0; r < rs.rowCount(); ++r) {
            QStringList cells;
            if (columns.isEmpty()) {
                for (const Value& v : rs.row(r))
                    cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            } else {
                for (const QString& c : columns) {
                    const Value& v = rs.value(r, c);
                    cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
                }
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    static QStringList columnNames(const ResultSet& rs) {
        QStringList out;
        for (const auto& c : rs.columns())
            out << c.name;
        return out;
    }

    ResultSet candidates(const Value& date, const Value& beznal, int separate) {
        return query("SELECT * FROM GET_DATA_FOR_BF(:ID_Dog, :Dat, :Beznal, :Separate_Dopplat)",
                     {{"ID_Dog", 7}, {"Dat", date}, {"Beznal", beznal}, {"Separate_Dopplat", separate}});
    }

    void addInvoice(const QString& num, const QDate& date = kInvoiceDate, int contract = 7) {
        exec("INSERT INTO BF (NUM_BF, NUM_BF20, DATE_BF, ID_DOG, CLOSED, BEZNAL, SUM_FACT) VALUES (:N, :N, "
             ":D, :DOG, 0, 1.5, 0)",
             {{"N", num}, {"D", date}, {"DOG", contract}});
    }

    // Moves every candidate into the invoice the way the invoice dialog does: a new line key,
    // the line, then the mark on its source row.
    void moveAllCandidates(const QString& num, int separate, const QDate& date = kInvoiceDate) {
        const ResultSet rs = candidates(date, orv::Decimal::parse(QStringLiteral("1.5")), separate);
        ASSERT_FALSE(rs.isEmpty());
        for (int r = 0; r < rs.rowCount(); ++r) {
            const int key = query("EXECUTE PROCEDURE GENERATE_ID('BF_SOSTAV')").value(0, 0).toInt();
            exec("INSERT INTO BF_SOSTAV (NUM_BF, DATE_BF, STATIA, SUM_RUB, STATUS, ID_STAT, ID_COMISSION, "
                 "NUM_BF_STORG, DATE_BF_STORG, ID_STORG, ID_GTD) VALUES (:N, :D, :STATIA, :SUM, :STATUS, :K, "
                 ":COM, :SN, :SD, :SO, :GTD)",
                 {{"N", num},
                  {"D", date},
                  {"STATIA", rs.value(r, "STATIA")},
                  {"SUM", rs.value(r, "SUM_RUB")},
                  {"STATUS", rs.value(r, "STATUS")},
                  {"K", key},
                  {"COM", rs.value(r, "ID_COMISSION")},
                  {"SN", rs.value(r, "NUM_BF_STORG")},
                  {"SD", rs.value(r, "DATE_BF_STORG")},
                  {"SO", rs.value(r, "ID_STORG")},
                  {"GTD", rs.value(r, "ID_GTD")}});
            if (!rs.value(r, "ID_GTD").isNull())
                exec("UPDATE GTD SET ID_STAT = :K WHERE ID_GTD = :G",
                     {{"K", key}, {"G", rs.value(r, "ID_GTD")}});
            else if (!rs.value(r, "ID_COMISSION").isNull())
                exec("UPDATE COMISSION SET ID_STAT = :K WHERE ID_COMISSION = :C",
                     {{"K", key}, {"C", rs.value(r, "ID_COMISSION")}});
            else
                exec(
                    "UPDATE OKAZALA_USLUGU SET ID_STAT = :K WHERE NUM_BF_STORG = :SN AND DATE_BF_STORG = :SD "
                    "AND ID_STOR_ORGANIZ = :SO",
                    {{"K", key},
                     {"SN", rs.value(r, "NUM_BF_STORG")},
                     {"SD", rs.value(r, "DATE_BF_STORG")},
                     {"SO", rs.value(r, "ID_STORG")}});
        }
    }

    // Issues the invoice in a read-write transaction of its own, as the issue command does.
    ResultSet issue(const QString& num, int tamNds, int storgNds, int comissNds, int fullBf,
                    const char* percent, const QDate& date = kInvoiceDate) {
        auto tx = db().begin();
        ResultSet rs = db().query(tx,
                                  "SELECT * FROM DO_BF(:Num_BF, :Date_BF, :Tam_NDS, :Storg_NDS, :Comiss_NDS, "
                                  ":Full_BF, :Use_Procent)",
                                  {{"Num_BF", num},
                                   {"Date_BF", date},
                                   {"Tam_NDS", tamNds},
                                   {"Storg_NDS", storgNds},
                                   {"Comiss_NDS", comissNds},
                                   {"Full_BF", fullBf},
                                   {"Use_Procent", orv::Decimal::parse(QString::fromLatin1(percent))}});
        tx.commit();
        return rs;
    }
    void undo(const QString& num, int clearDate, const QDate& date = kInvoiceDate) {
        exec("EXECUTE PROCEDURE UNDO_BF(:NUM_BF, :DATE_BF, :CLEAR_DATE)",
             {{"NUM_BF", num}, {"DATE_BF", date}, {"CLEAR_DATE", clearDate}});
    }
    QString invoiceState(const QString& num, const QDate& date = kInvoiceDate) {
        const ResultSet rs =
            query("SELECT CLOSED, SUM_FACT, DATE_CLIENT FROM BF WHERE NUM_BF = :N AND DATE_BF = :D",
                  {{"N", num}, {"D", date}});
        return lines(rs).value(0);
    }
    QString balance() { return text("SELECT VIRT_SUMMA FROM V_ORGANIZ_VB WHERE ID_ORGANIZ = 5"); }
    int lineCount(const QString& num, const char* where = "1 = 1") {
        return scalar(
                   QStringLiteral("SELECT COUNT(*) FROM BF_SOSTAV WHERE NUM_BF = :N AND DATE_BF = :D AND %1")
                       .arg(QLatin1String(where)),
                   {{"N", num}, {"D", kInvoiceDate}})
            .toInt();
    }
    // The error text of a statement that must be refused with E_ORV.
    QString refusal(const QString& sql, const Params& params = {}) {
        try {
            auto tx = db().begin();
            db().query(tx, sql, params);
            tx.commit();
        } catch (const orv::fb::Error& e) {
            EXPECT_EQ(e.category(), ErrorCategory::UserException) << e.message().toStdString();
            EXPECT_EQ(e.exceptionName(), QStringLiteral("E_ORV"));
            return e.exceptionText();
        }
        ADD_FAILURE() << "not refused: " << sql.toStdString();
        return {};
    }
};

const QStringList kPrintColumns = {"NAME_TOV", "OKDPKOD",     "ED_IZM",   "COL",       "TARIF", "TARIF_AKCIZ",
                                   "SUMMA",    "SUMMA_AKCIZ", "NDS_STAV", "SUMMA_NDS", "ITOGO"};

// The candidates of the contract, by wording, in both ways of billing penalties: the broker's
// payments only, dollars at the declaration date's rate, commission in dollars at the invoice
// date's rate raised by the non-cash percent (101.6797 * 1.015 = 103.2049), commission in
// roubles as it stands.
TEST_F(InvoiceProcTest, CandidatesOfAContract) {
    struct Case {
        int separate;
        QStringList expected;
    };
    const Case cases[] = {
        {1,
         {"NULL|NULL|NULL|Декларирование, УК № 1/24|10320.49|3|1|NULL|NULL|NULL|NULL",
          "NULL|NULL|NULL|Консультация, УК № 1/24|1500.00|3|2|NULL|NULL|NULL|NULL",
          "NULL|NULL|NULL|Пени и доплата по ГТД " + kGtd1 + "|50.00|4|NULL|NULL|NULL|NULL|" + kGtd1,
          "NULL|NULL|NULL|Таможенные платежи по ГТД " + kGtd1 + "|2005.00|1|NULL|NULL|NULL|NULL|" + kGtd1,
          "NULL|NULL|NULL|Таможенные платежи по ТПО " + kTpo2 + "|0.00|1|NULL|NULL|NULL|NULL|" + kTpo2,
          "NULL|NULL|NULL|Хранение груза (СВХ Терминал, счет № С-15 от "
          "03.12.2024)|2360.00|2|NULL|С-15|2024-12-03|3|NULL"}},
        {0,
         {"NULL|NULL|NULL|Декларирование, УК № 1/24|10320.49|3|1|NULL|NULL|NULL|NULL",
          "NULL|NULL|NULL|Консультация, УК № 1/24|1500.00|3|2|NULL|NULL|NULL|NULL",
          "NULL|NULL|NULL|Таможенные платежи по ГТД " + kGtd1 + "|2055.00|1|NULL|NULL|NULL|NULL|" + kGtd1,
          "NULL|NULL|NULL|Таможенные платежи по ТПО " + kTpo2 + "|0.00|1|NULL|NULL|NULL|NULL|" + kTpo2,
          "NULL|NULL|NULL|Хранение груза (СВХ Терминал, счет № С-15 от "
          "03.12.2024)|2360.00|2|NULL|С-15|2024-12-03|3|NULL"}},
    };
    for (const Case& c : cases) {
        const ResultSet rs = candidates(kInvoiceDate, orv::Decimal::parse(QStringLiteral("1.5")), c.separate);
        EXPECT_EQ(columnNames(rs),
                  QStringList({"ID_STAT", "NUM_BF", "DATE_BF", "STATIA", "SUM_RUB", "STATUS", "ID_COMISSION",
                               "NUM_BF_STORG", "DATE_BF_STORG", "ID_STORG", "ID_GTD"}));
        EXPECT_EQ(lines(rs), c.expected) << "Separate_Dopplat " << c.separate;
    }
    // Without the non-cash percent the dollar item goes at the plain rate.
    EXPECT_EQ(candidates(kInvoiceDate, 0, 0).value(0, "SUM_RUB").toDecimal(), dec("10167.97"));

    // Billed rows are no longer candidates.
    addInvoice(QStringLiteral("15"));
    moveAllCandidates(QStringLiteral("15"), 1);
    EXPECT_TRUE(candidates(kInvoiceDate, 0, 1).isEmpty());
}

// A commission currency without a rate on the invoice date itself is refused (the dialog then
// checks the rates and asks again); an empty date means today. A broker's dollar payment
// without any dollar rate by the declaration's date is refused as well.
TEST_F(InvoiceProcTest, CandidatesNeedTheRatesOfTheirDates) {
    const QString sql =
        QStringLiteral("SELECT * FROM GET_DATA_FOR_BF(:ID_Dog, :Dat, :Beznal, :Separate_Dopplat)");
    EXPECT_EQ(
        refusal(sql, {{"ID_Dog", 7}, {"Dat", QDate(2024, 12, 11)}, {"Beznal", 0}, {"Separate_Dopplat", 0}}),
        QStringLiteral("Не найден курс валюты 840 на 11.12.2024"));
    exec("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (DATE '2024-12-11', '840', 102, 1)");
    EXPECT_EQ(candidates(QDate(2024, 12, 11), 0, 0).value(0, "SUM_RUB").toDecimal(), dec("10200.00"));

    const QDate today = scalar("SELECT CURRENT_DATE FROM RDB$DATABASE").toDate();
    if (today != QDate(2024, 12, 11)) {
        EXPECT_EQ(refusal(sql, {{"ID_Dog", 7}, {"Dat", Value()}, {"Beznal", 0}, {"Separate_Dopplat", 0}}),
                  "Не найден курс валюты 840 на " + today.toString(QStringLiteral("dd.MM.yyyy")));
        exec("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (CURRENT_DATE, '840', 90, 1)");
        EXPECT_EQ(candidates(Value(), 0, 0).value(0, "SUM_RUB").toDecimal(), dec("9000.00"));
    }

    // Units per rate: 100 yen for 60 roubles.
    exec("INSERT INTO VALUTA (ID_VAL, NAME_VAL) VALUES ('392', 'Иена')");
    exec(
        "INSERT INTO COMISS_CATALOG (ID, PARENT, TEXT, ED_IZM, ID_VAL) VALUES (5, 0, 'Выезд', 'раз', '392')");
    exec("INSERT INTO COMISSION (ID_COMISSION, ID_UCHCARD, ID, SUM_VAL, COL_USL) VALUES (5, '1/24', 5, 1000, "
         "'1')");
    exec("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (DATE '2024-12-10', '392', 60, 100)");
    const ResultSet rs = candidates(kInvoiceDate, 0, 0);
    EXPECT_EQ(lines(rs, {"STATIA", "SUM_RUB"}).filter(QStringLiteral("Выезд")),
              QStringList({"Выезд, УК № 1/24|600.00"}));

    exec("DELETE FROM KURS WHERE ID_VAL = '840' AND DATE_KURS <= DATE '2024-12-02'");
    EXPECT_EQ(refusal(sql, {{"ID_Dog", 7}, {"Dat", kInvoiceDate}, {"Beznal", 0}, {"Separate_Dopplat", 0}}),
              "Не найден курс доллара на 02.12.2024 для платежей по " + kGtd1);
}

// Issuing prints every line (full invoice) or only the broker's own services (short invoice),
// adds the charge for the use of funds, and writes the issued state.
TEST_F(InvoiceProcTest, IssueGivesThePrintLines) {
    addInvoice(QStringLiteral("15"));
    moveAllCandidates(QStringLiteral("15"), 1);

    const QString storage = QStringLiteral("Хранение груза (СВХ Терминал, счет № С-15 от 03.12.2024)");
    const QString charge =
        QStringLiteral("Плата за использование денежных средств (1,5% от суммы таможенных платежей)");
    const QStringList own = {
        "Декларирование, УК № 1/24|NULL|шт|2|4300.21|NULL|8600.41|NULL|20|1720.08|10320.49",
        "Консультация, УК № 1/24|NULL|час|1,5|833.33|NULL|1250.00|NULL|20|250.00|1500.00",
        charge + "|NULL|NULL|NULL|NULL|NULL|25.69|NULL|20|5.14|30.83",
    };
    QStringList full = {
        "Таможенные платежи по ГТД " + kGtd1 + "|NULL|NULL|NULL|NULL|NULL|2005.00|NULL|NULL|NULL|2005.00",
        "Пени и доплата по ГТД " + kGtd1 + "|NULL|NULL|NULL|NULL|NULL|50.00|NULL|NULL|NULL|50.00",
        "Таможенные платежи по ТПО " + kTpo2 + "|NULL|NULL|NULL|NULL|NULL|0.00|NULL|NULL|NULL|0.00",
        storage + "|NULL|NULL|NULL|NULL|NULL|2145.45|NULL|10|214.55|2360.00",
    };
    full += own;

    struct Case {
        int fullBf;
        QStringList expected;
    };
    const Case cases[] = {{0, full}, {1, own}};
    for (const Case& c : cases) {
        const ResultSet rs = issue(QStringLiteral("15"), 0, 10, 20, c.fullBf, "1.5");
        EXPECT_EQ(columnNames(rs), kPrintColumns);
        EXPECT_EQ(lines(rs), c.expected) << "Full_BF " << c.fullBf;
        // 2005 + 50 + 0 + 2360 + 10320.49 + 1500 + 30.83, whatever is printed.
        EXPECT_EQ(invoiceState(QStringLiteral("15")), QStringLiteral("1|16266.32|NULL"));
        EXPECT_EQ(lineCount(QStringLiteral("15"), "STATUS = 100"), 1);
    }
}

// VAT is the part of a line's amount at its rate, rounded half up to kopecks once per line.
TEST_F(InvoiceProcTest, VatOfOneLine) {
    struct Case {
        const char* amount;
        int rate;
        const char* summa;
        const char* nds;
    };
    const Case cases[] = {
        {"6.03", 20, "5.02", "1.01"}, // 1.005: half up, not to the even kopeck
        {"118.00", 18, "100.00", "18.00"}, {"100.00", 18, "84.75", "15.25"},
        {"100.00", 10, "90.91", "9.09"},   {"10.50", 5, "10.00", "0.50"},
        {"0.05", 20, "0.04", "0.01"},      {"-118.00", 18, "-100.00", "-18.00"}, // a correction line
        {"250.00", 0, "250.00", nullptr},                                        // no VAT
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString num = QStringLiteral("V%1").arg(++n);
        addInvoice(num);
        exec("INSERT INTO BF_SOSTAV (NUM_BF, DATE_BF, STATIA, SUM_RUB, STATUS, ID_STAT) VALUES (:N, :D, "
             "'Услуга', :S, 3, :K)",
             {{"N", num},
              {"D", kInvoiceDate},
              {"S", orv::Decimal::parse(QString::fromLatin1(c.amount))},
              {"K", 500 + n}});
        const ResultSet rs = issue(num, 0, 0, c.rate, 0, "0");
        ASSERT_EQ(rs.rowCount(), 1) << c.amount;
        EXPECT_EQ(rs.value(0, "SUMMA").toDecimal(), dec(c.summa)) << c.amount << " at " << c.rate;
        if (c.nds) {
            EXPECT_EQ(rs.value(0, "SUMMA_NDS").toDecimal(), dec(c.nds)) << c.amount << " at " << c.rate;
            EXPECT_EQ(rs.value(0, "NDS_STAV").toInt(), c.rate);
        } else {
            EXPECT_TRUE(rs.value(0, "SUMMA_NDS").isNull());
            EXPECT_TRUE(rs.value(0, "NDS_STAV").isNull());
        }
        EXPECT_EQ(rs.value(0, "ITOGO").toDecimal(), dec(c.amount));
        EXPECT_TRUE(rs.value(0, "SUMMA_AKCIZ").isNull());
    }
}

// Issue, print again, pay, return: the invoice's state, its charge line, its stored copy and the
// client's virtual account at each step.
TEST_F(InvoiceProcTest, IssueAndReturn) {
    addInvoice(QStringLiteral("15"));
    moveAllCandidates(QStringLiteral("15"), 1);
    exec("UPDATE BF SET DATE_CLIENT = DATE '2024-12-12' WHERE NUM_BF = '15'");
    // The broker's payments: 1000 + 50 + 10 dollars at 100.5.
    EXPECT_EQ(balance(), QStringLiteral("-2055.00"));
    EXPECT_EQ(invoiceState(QStringLiteral("15")), QStringLiteral("0|0.00|2024-12-12"));

    const QStringList first = lines(issue(QStringLiteral("15"), 0, 20, 20, 0, "1.5"));
    EXPECT_EQ(invoiceState(QStringLiteral("15")), QStringLiteral("1|16266.32|2024-12-12"));
    // The lines other than customs payments reach the account: 2360 + 10320.49 + 1500 + 30.83.
    EXPECT_EQ(balance(), QStringLiteral("-16266.32"));
    EXPECT_EQ(text("SELECT COUNT(*) FROM BF_REPORT WHERE NUM_BF = '15' AND REPORT IS NULL"),
              QStringLiteral("1"));

    // Printing stores the copy and generates the report again: same lines, one charge line,
    // the copy kept.
    exec("UPDATE BF_REPORT SET REPORT = :R WHERE NUM_BF = '15'", {{"R", QByteArray("stored copy")}});
    EXPECT_EQ(lines(issue(QStringLiteral("15"), 0, 20, 20, 0, "1.5")), first);
    EXPECT_EQ(lineCount(QStringLiteral("15"), "STATUS = 100"), 1);
    EXPECT_EQ(text("SELECT OCTET_LENGTH(REPORT) FROM BF_REPORT WHERE NUM_BF = '15'"), QStringLiteral("11"));
    EXPECT_EQ(balance(), QStringLiteral("-16266.32"));

    // Issued again without the charge: its line goes.
    issue(QStringLiteral("15"), 0, 20, 20, 0, "0");
    EXPECT_EQ(lineCount(QStringLiteral("15"), "STATUS = 100"), 0);
    EXPECT_EQ(invoiceState(QStringLiteral("15")), QStringLiteral("1|16235.49|2024-12-12"));
    EXPECT_EQ(balance(), QStringLiteral("-16235.49"));

    // A paid invoice stays paid when issued again.
    exec("UPDATE BF SET CLOSED = 2 WHERE NUM_BF = '15'");
    issue(QStringLiteral("15"), 0, 20, 20, 0, "2");
    EXPECT_EQ(invoiceState(QStringLiteral("15")), QStringLiteral("2|16276.59|2024-12-12"));

    // Returning keeps the date the client got it unless asked, then clears it.
    undo(QStringLiteral("15"), 0);
    EXPECT_EQ(invoiceState(QStringLiteral("15")), QStringLiteral("0|16235.49|2024-12-12"));
    undo(QStringLiteral("15"), 1);
    EXPECT_EQ(invoiceState(QStringLiteral("15")), QStringLiteral("0|16235.49|NULL"));
    EXPECT_EQ(lineCount(QStringLiteral("15")), 6);
    EXPECT_EQ(lineCount(QStringLiteral("15"), "STATUS = 100"), 0);
    EXPECT_EQ(text("SELECT COUNT(*) FROM BF_REPORT WHERE NUM_BF = '15'"), QStringLiteral("0"));
    EXPECT_EQ(balance(), QStringLiteral("-2055.00"));
    // The sources stay billed by the composed invoice.
    EXPECT_TRUE(candidates(kInvoiceDate, 0, 1).isEmpty());

    // And it can be issued again.
    EXPECT_EQ(lines(issue(QStringLiteral("15"), 0, 20, 20, 0, "1.5")), first);
    EXPECT_EQ(balance(), QStringLiteral("-16266.32"));
}

TEST_F(InvoiceProcTest, Refusals) {
    addInvoice(QStringLiteral("15"));
    addInvoice(QStringLiteral("16"));
    moveAllCandidates(QStringLiteral("15"), 0);
    const QString doBf = QStringLiteral("SELECT * FROM DO_BF(:N, :D, :T, :S, :C, 0, :P)");
    struct Case {
        const char* num;
        int tam;
        int storg;
        int comiss;
        const char* percent;
        const char* text;
    };
    const Case cases[] = {
        {"99", 0, 0, 0, "0", "Не найден счет-фактура 99 от 10.12.2024"},
        {"16", 0, 0, 0, "0", "Счет-фактура 16 от 10.12.2024 не содержит ни одной строки"},
        {"15", 100, 0, 0, "0", "Ставка НДС должна быть от 0 до 99 процентов"},
        {"15", 0, -1, 0, "0", "Ставка НДС должна быть от 0 до 99 процентов"},
        {"15", 0, 0, 120, "0", "Ставка НДС должна быть от 0 до 99 процентов"},
        {"15", 0, 0, 0, "100", "Процент за использование средств должен быть от 0 до 99,9"},
        {"15", 0, 0, 0, "-1", "Процент за использование средств должен быть от 0 до 99,9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal(doBf, {{"N", c.num},
                                 {"D", kInvoiceDate},
                                 {"T", c.tam},
                                 {"S", c.storg},
                                 {"C", c.comiss},
                                 {"P", orv::Decimal::parse(QString::fromLatin1(c.percent))}}),
                  QString::fromUtf8(c.text))
            << c.num;
    // Nothing was issued.
    EXPECT_EQ(invoiceState(QStringLiteral("15")), QStringLiteral("0|0.00|NULL"));
    EXPECT_EQ(text("SELECT COUNT(*) FROM BF_REPORT"), QStringLiteral("0"));

    EXPECT_EQ(refusal("EXECUTE PROCEDURE UNDO_BF('99', DATE '2024-12-10', 1)"),
              QStringLiteral("Не найден счет-фактура 99 от 10.12.2024"));
}

// The declarations of an invoice, by declaration date: the list printed in its header.
TEST_F(InvoiceProcTest, DeclarationListOfAnInvoice) {
    addInvoice(QStringLiteral("15"));
    addInvoice(QStringLiteral("16"));
    moveAllCandidates(QStringLiteral("15"), 1);
    const auto list = [this](const char* num) {
        const ResultSet rs = query("SELECT * FROM GET_GTD_LIST(:N, :D)",
                                   {{"N", QString::fromLatin1(num)}, {"D", kInvoiceDate}});
        EXPECT_EQ(columnNames(rs), QStringList({"GTD_LIST"}));
        EXPECT_EQ(rs.rowCount(), 1);
        return rs.isEmpty() ? QStringLiteral("no row") : rs.value(0, 0).toString();
    };
    // Declaration 1 has two lines and appears once.
    EXPECT_EQ(list("15"), kTpo2 + ", " + kGtd1);
    EXPECT_EQ(list("16"), QString());
    EXPECT_EQ(list("99"), QString());
}

// The statements of the program's data module and invoice windows prepare, with the
// parameters and columns they use; dates and numbers may come as text.
TEST_F(InvoiceProcTest, CallersStatementsPrepare) {
    auto tx = db().begin();
    auto doBf = db().prepare(
        tx,
        "SELECT * FROM DO_BF(:Num_BF, :Date_BF, :Tam_NDS, :Storg_NDS, :Comiss_NDS, :Full_BF, :Use_Procent)");
    EXPECT_EQ(doBf.parameterNames(), QStringList({"NUM_BF", "DATE_BF", "TAM_NDS", "STORG_NDS", "COMISS_NDS",
                                                  "FULL_BF", "USE_PROCENT"}));
    QStringList names;
    for (const auto& c : doBf.columns())
        names << c.name;
    EXPECT_EQ(names, kPrintColumns);

    auto cand = db().prepare(
        tx, "SELECT * FROM GET_DATA_FOR_BF(:ID_Dog, :Dat, :Beznal, :Separate_Dopplat) ORDER BY STATIA");
    EXPECT_EQ(cand.parameterNames(), QStringList({"ID_DOG", "DAT", "BEZNAL", "SEPARATE_DOPPLAT"}));
    auto undoBf = db().prepare(tx, "EXECUTE PROCEDURE UNDO_BF(:NUM_BF, :DATE_BF, :CLEAR_DATE)");
    EXPECT_EQ(undoBf.parameterNames(), QStringList({"NUM_BF", "DATE_BF", "CLEAR_DATE"}));
    tx.rollback();

    addInvoice(QStringLiteral("15"));
    moveAllCandidates(QStringLiteral("15"), 0);
    auto tx2 = db().begin();
    auto st = db().prepare(
        tx2,
        "SELECT * FROM DO_BF(:Num_BF, :Date_BF, :Tam_NDS, :Storg_NDS, :Comiss_NDS, :Full_BF, :Use_Procent)");
    const ResultSet rs = st.execute(tx2, {{"Num_BF", QStringLiteral("15")},
                                          {"Date_BF", QStringLiteral("10.12.2024")},
                                          {"Tam_NDS", 0},
                                          {"Storg_NDS", 20},
                                          {"Comiss_NDS", 20},
                                          {"Full_BF", 1},
                                          {"Use_Procent", QStringLiteral("1,5")}});
    tx2.commit();
    EXPECT_EQ(rs.rowCount(), 3);
    EXPECT_EQ(invoiceState(QStringLiteral("15")), QStringLiteral("1|16266.32|NULL"));
    EXPECT_EQ(scalar("SELECT GTD_LIST FROM GET_GTD_LIST('15', '10.12.2024')").toString(),
              kTpo2 + ", " + kGtd1);
}

} // namespace
} // namespace orv::dbtest
