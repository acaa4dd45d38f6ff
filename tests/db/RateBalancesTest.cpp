// The virtual-account balances follow the US-dollar rate: after adding, changing, moving and
// deleting a rate every balance read equals a recomputation, and only the balances that price
// currency payments at it change.

#include "DbFixture.h"

#include <QMap>

namespace orv::dbtest {
namespace {

const QString kG1 = QStringLiteral("10130010/050124/0000001"); // org 5, 05.01.2024
const QString kG2 = QStringLiteral("10130010/150124/0000002"); // org 5, 15.01.2024
const QString kG3 = QStringLiteral("10130010/250124/0000003"); // org 5, 25.01.2024
const QString kG4 = QStringLiteral("10130010/120124/0000004"); // org 6, 12.01.2024
const QString kG5 = QStringLiteral("10130010/220124/0000005"); // org 8, 22.01.2024

class RateBalancesTest : public DbFixture {
protected:
    void SetUp() override {
        addOrgContractCard();
        exec("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (6, 'Лютик')");
        exec("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (8, 6, 'Д-8', '02')");
        exec("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES ('2/24', 8, DATE '2024-01-01')");
        exec("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (8, 'Василек')");
        exec("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (9, 8, 'Д-9', '02')");
        exec("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES ('3/24', 9, DATE '2024-01-01')");
        addDeclaration(kG1, QStringLiteral("2024-01-05"));
        addDeclaration(kG2, QStringLiteral("2024-01-15"));
        addDeclaration(kG3, QStringLiteral("2024-01-25"));
        addDeclaration(kG4, QStringLiteral("2024-01-12"), QStringLiteral("2/24"));
        addDeclaration(kG5, QStringLiteral("2024-01-22"), QStringLiteral("3/24"));
        for (const auto& [org, sum] : {std::pair{5, 100000}, {6, 5000}, {8, 1000}})
            exec("INSERT INTO OPER_IN (NUM_PP_PKO, DATE_PP_PKO, ID_ORGANIZ, SUMMA_PP_PKO) "
                 "VALUES ('1', DATE '2024-01-02', :ORG, :S)",
                 {{"ORG", org}, {"S", sum}});
        // The broker's currency payments on G1 and G2, the client's own on G3 (not counted),
        // a rouble payment of the broker on G4.
        currencyPayment(1, kG1, 0, 100);
        currencyPayment(2, kG2, 0, 200);
        currencyPayment(3, kG3, 1, 50);
        exec("INSERT INTO PAY_RUBLE (ID_RPAY, ID_GTD, R_WHOPAID, R_NDS) VALUES (1, :G, 0, 1000)",
             {{"G", kG4}});
        rate("2024-01-01", "840", "30", 1);
        rate("2024-01-10", "840", "3200", 100);
        rate("2024-01-20", "840", "35", 1);
        rate("2024-01-01", "978", "40", 1);
    }

    void currencyPayment(int id, const QString& gtd, int whoPaid, int sum) {
        exec("INSERT INTO PAY_VALUTE (ID_VPAY, ID_GTD, V_WHOPAID, V_NDS) VALUES (:ID, :G, :W, :S)",
             {{"ID", id}, {"G", gtd}, {"W", whoPaid}, {"S", sum}});
    }
    void rate(const char* date, const char* code, const char* kurs, int units) {
        exec("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (:D, :V, :K, :E)",
             {{"D", QDate::fromString(QString::fromLatin1(date), Qt::ISODate)},
              {"V", QString::fromLatin1(code)},
              {"K", dec(kurs)},
              {"E", units}});
    }

    // Every balance as read, by organisation.
    QMap<int, QString> storedBalances() {
        const orv::fb::ResultSet rows = query("SELECT ID_ORGANIZ, VIRT_SUMMA FROM V_ORGANIZ_VB");
        QMap<int, QString> out;
        for (const auto& row : rows.rows())
            out[row[0].toInt()] = row[1].toString();
        return out;
    }
    // Every balance as RECALCVB computes it now, in a transaction that is rolled back.
    QMap<int, QString> recomputedBalances() {
        orv::fb::Transaction tx = db().begin();
        const orv::fb::ResultSet orgs = db().query(tx, QStringLiteral("SELECT ID_ORGANIZ FROM ORGANIZ"));
        for (const auto& row : orgs.rows())
            db().exec(tx, QStringLiteral("EXECUTE PROCEDURE RECALCVB(:ID)"), {{"ID", row[0].toInt()}});
        const orv::fb::ResultSet rows =
            db().query(tx, QStringLiteral("SELECT ID_ORGANIZ, VIRT_SUMMA FROM V_ORGANIZ_VB"));
        QMap<int, QString> out;
        for (const auto& row : rows.rows())
            out[row[0].toInt()] = row[1].toString();
        tx.rollback();
        return out;
    }
    QString balanceOf(int org) {
        return text("SELECT VIRT_SUMMA FROM V_ORGANIZ_VB WHERE ID_ORGANIZ = :ORG", {{"ORG", org}});
    }
};

TEST_F(RateBalancesTest, EveryRateChangeLeavesTheStoredBalancesRight) {
    // Organisation 5: 100 000 received, 100 USD on 05.01 and 200 USD on 15.01 paid by the broker;
    // organisation 8: 1 000 received, nothing paid yet; organisation 6 pays only roubles.
    ASSERT_EQ(balanceOf(5), QStringLiteral("90600.00")); // 100000 - 100*30 - 200*32
    ASSERT_EQ(balanceOf(6), QStringLiteral("4000.00"));
    currencyPayment(4, kG5, 0, 10);
    ASSERT_EQ(balanceOf(8), QStringLiteral("650.00")); // 1000 - 10*35
    // A balance that no rate prices is never touched by a rate change: a wrong figure planted in
    // it stays.
    exec("EXECUTE PROCEDURE RECALCVB(6)");
    exec("UPDATE ORGANIZ_VB SET VIRT_SUMMA = 1 WHERE ID_ORGANIZ = 6");

    struct Step {
        const char* sql;
        const char* org5;
        const char* org8;
    };
    const Step steps[] = {
        // The statement: the rate of the first days changes.
        {"UPDATE KURS SET KURS = 31 WHERE ID_VAL = '840' AND DATE_KURS = '2024-01-01'", "90500.00", "650.00"},
        // A new rate splits the days of 10.01: 15.01 and later take it.
        {"INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2024-01-15', '840', 33, 1)", "90300.00",
         "650.00"},
        // Rate and units change together: 34 per unit.
        {"UPDATE KURS SET KURS = 3400, EDINIC = 100 WHERE ID_VAL = '840' AND DATE_KURS = '2024-01-15'",
         "90100.00", "650.00"},
        // Units alone: 3 400 per 1 000 units is 3,40 per unit.
        {"UPDATE KURS SET EDINIC = 1000 WHERE ID_VAL = '840' AND DATE_KURS = '2024-01-15'", "96220.00",
         "650.00"},
        {"UPDATE KURS SET EDINIC = 100 WHERE ID_VAL = '840' AND DATE_KURS = '2024-01-15'", "90100.00",
         "650.00"},
        // A rate moved to a later day: 22.01 falls back on 15.01's rate.
        {"UPDATE KURS SET DATE_KURS = '2024-01-24' WHERE ID_VAL = '840' AND DATE_KURS = '2024-01-20'",
         "90100.00", "660.00"},
        // A deleted rate: 15.01 and 22.01 fall back on 10.01's.
        {"DELETE FROM KURS WHERE ID_VAL = '840' AND DATE_KURS = '2024-01-15'", "90500.00", "680.00"},
        // Through the rate window's view.
        {"UPDATE V_KURS SET KURS = 29 WHERE ID_VAL = '840' AND DATE_KURS = '2024-01-01'", "90700.00",
         "680.00"},
        // A rate moved to another currency: its days fall back on the rate before it; deleted there.
        {"UPDATE KURS SET ID_VAL = '978' WHERE ID_VAL = '840' AND DATE_KURS = '2024-01-10'", "91300.00",
         "710.00"},
        {"DELETE FROM KURS WHERE ID_VAL = '978' AND DATE_KURS = '2024-01-10'", "91300.00", "710.00"},
        // Other currencies price nothing stored.
        {"UPDATE KURS SET KURS = 45 WHERE ID_VAL = '978'", "91300.00", "710.00"},
        {"INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2024-01-05', '978', 41, 1)", "91300.00",
         "710.00"},
        // The same rate written again changes nothing.
        {"UPDATE KURS SET KURS = KURS WHERE ID_VAL = '840'", "91300.00", "710.00"},
        // Without any dollar rate no currency payment is counted.
        {"DELETE FROM KURS WHERE ID_VAL = '840'", "100000.00", "1000.00"},
        // A first rate before every declaration prices them all.
        {"INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2023-12-29', '840', 30, 1)", "91000.00",
         "700.00"},
        // Another currency's rate becomes the dollar's: 41 from 05.01.
        {"UPDATE KURS SET ID_VAL = '840' WHERE ID_VAL = '978' AND DATE_KURS = '2024-01-05'", "87700.00",
         "590.00"},
        // An earlier build's rates of no value (units or rate not above 0) are no rate: 15.01 and
        // 22.01 are priced by the latest valid rate before them, 05.01's.
        {"INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2024-01-15', '840', 90, 0)", "87700.00",
         "590.00"},
        {"UPDATE KURS SET KURS = 0, EDINIC = 1 WHERE ID_VAL = '840' AND DATE_KURS = '2024-01-15'", "87700.00",
         "590.00"},
        {"UPDATE KURS SET KURS = -90, EDINIC = -1 WHERE ID_VAL = '840' AND DATE_KURS = '2024-01-15'",
         "87700.00", "590.00"},
        {"UPDATE KURS SET KURS = 90, EDINIC = 1 WHERE ID_VAL = '840' AND DATE_KURS = '2024-01-15'",
         "77900.00", "100.00"},
        // 05.01's own rate of no value: its day falls back on 29.12's.
        {"UPDATE KURS SET EDINIC = 0 WHERE ID_VAL = '840' AND DATE_KURS = '2024-01-05'", "79000.00",
         "100.00"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.sql);
        exec(QString::fromUtf8(s.sql));
        EXPECT_EQ(balanceOf(5), QString::fromLatin1(s.org5));
        EXPECT_EQ(balanceOf(8), QString::fromLatin1(s.org8));
        EXPECT_EQ(balanceOf(6), QStringLiteral("1.00"));
        QMap<int, QString> stored = storedBalances();
        QMap<int, QString> recomputed = recomputedBalances();
        stored.remove(6);
        recomputed.remove(6);
        EXPECT_EQ(stored, recomputed);
        // The copy of the dollar rates the balances are priced from holds the dollar rows.
        EXPECT_EQ(text("SELECT LIST(DATE_KURS || ' ' || KURS || ' ' || COALESCE(EDINIC, '-'), ', ') FROM "
                       "(SELECT * FROM KURS_USD ORDER BY DATE_KURS)"),
                  text("SELECT LIST(DATE_KURS || ' ' || KURS || ' ' || COALESCE(EDINIC, '-'), ', ') FROM "
                       "(SELECT * FROM KURS WHERE ID_VAL = '840' ORDER BY DATE_KURS)"));
    }
}

// An office user's rate reaches the copy of the dollar rates through the rates' trigger, and her
// payments and receipts reach the balances through theirs; the copy, the stored balances and a
// transaction's notes of their changes the office role may only read, and the routines that add
// to them it may not run, so no hand can make them differ from what they count. Whatever a
// transaction sets (DEFER_VB), a payment it commits is counted.
TEST_F(RateBalancesTest, OnlyTheRatesAndTheProgramWriteTheDollarCopyAndTheBalances) {
    orv::fb::Attachment clerk = officeAttachment();
    clerk.exec(QStringLiteral("UPDATE KURS SET KURS = 31 WHERE ID_VAL = '840' AND DATE_KURS = '2024-01-01'"));
    clerk.exec(QStringLiteral("DELETE FROM KURS WHERE ID_VAL = '840' AND DATE_KURS = '2024-01-20'"));
    EXPECT_EQ(
        text("SELECT LIST(DATE_KURS || ' ' || KURS, ', ') FROM (SELECT * FROM KURS_USD ORDER BY DATE_KURS)"),
        QStringLiteral("2024-01-01 31.0000, 2024-01-10 3200.0000"));
    EXPECT_EQ(balanceOf(5), QStringLiteral("90500.00"));
    for (const char* sql :
         {"UPDATE KURS_USD SET KURS = 1", "DELETE FROM KURS_USD",
          "INSERT INTO KURS_USD (DATE_KURS, KURS, EDINIC) VALUES ('2024-01-03', 1, 1)",
          "INSERT INTO VB_SUMS (ID_ORGANIZ, R_SUM) VALUES (5, 1000000)", "DELETE FROM VB_SUMS",
          "UPDATE VB_SUMS SET V_SUM = 0", "UPDATE ORGANIZ_VB SET VIRT_SUMMA = 1000000",
          "DELETE FROM ORGANIZ_VB", "INSERT INTO ORGANIZ_VB (ID_ORGANIZ, VIRT_SUMMA) VALUES (8, 1)",
          "EXECUTE PROCEDURE VB_ADD(5, NULL, 1000000, 0)",
          "INSERT INTO VB_GROUP (ID_ORGANIZ, R_SUM) VALUES (5, -1000000)",
          "EXECUTE PROCEDURE VB_GROUP_MOVED('10130010/050124/0000001', "
          "'10130010/120124/0000004')",
          "EXECUTE PROCEDURE VB_HOLD_GTD('10130010/050124/0000001')"}) {
        SCOPED_TRACE(sql);
        try {
            clerk.exec(QString::fromLatin1(sql));
            ADD_FAILURE() << "the office user wrote what only the program writes";
        } catch (const orv::fb::Error& e) {
            EXPECT_EQ(e.category(), orv::fb::ErrorCategory::NoPermission);
        }
    }
    EXPECT_EQ(balanceOf(5), QStringLiteral("90500.00"));
    EXPECT_EQ(storedBalances(), recomputedBalances());

    // What the program does as an office user still goes through: a broker's payment in a
    // transaction with DEFER_VB set, applied before the commit (a load group) or not at all, a
    // recompute, a renumbered client, whose stored balance follows it.
    const struct {
        const char* defer; // null: not set
        bool apply;
        const char* org5;
    } payments[] = {
        {"GROUP", true, "-9499.00"},       {"GROUP", false, "-109498.00"}, {"1", false, "-209497.00"},
        {"anything", false, "-309496.00"}, {nullptr, false, "-409495.00"},
    };
    int id = 10;
    for (const auto& p : payments) {
        SCOPED_TRACE(p.defer ? p.defer : "no deferral");
        orv::fb::Transaction tx = clerk.begin();
        if (p.defer)
            clerk.scalar(tx,
                         QStringLiteral("SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'DEFER_VB', :V) FROM "
                                        "RDB$DATABASE"),
                         {{"V", QString::fromLatin1(p.defer)}});
        clerk.exec(
            tx,
            QStringLiteral("INSERT INTO PAY_RUBLE (ID_RPAY, ID_GTD, R_WHOPAID, R_NDS) VALUES (:ID, :G, 0, "
                           "99999)"),
            {{"ID", ++id}, {"G", kG1}});
        if (p.apply) clerk.exec(tx, QStringLiteral("EXECUTE PROCEDURE VB_GROUP_APPLY"));
        tx.commit();
        EXPECT_EQ(balanceOf(5), QString::fromLatin1(p.org5));
        EXPECT_EQ(storedBalances(), recomputedBalances());
    }
    clerk.exec(QStringLiteral("EXECUTE PROCEDURE RECALCVB(5)"));
    clerk.exec(QStringLiteral("UPDATE ORGANIZ SET ID_ORGANIZ = 15 WHERE ID_ORGANIZ = 5"));
    EXPECT_EQ(balanceOf(15), QStringLiteral("-409495.00"));
    EXPECT_EQ(storedBalances(), recomputedBalances());
}

} // namespace
} // namespace orv::dbtest
