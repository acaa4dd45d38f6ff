// Inserts, updates and deletes through the editable views reach their base tables.

#include "DbFixture.h"

#include <vector>

namespace orv::dbtest {
namespace {

// Tests the editable views: each case runs inserts, updates and deletes against one view, and
// after each statement reads the base tables back as a single concatenated text and compares it
// with the expected string. SetUp adds the parent rows the view writes point at, so their foreign
// keys resolve. All steps of all cases in the first test share one database, so each step sees the
// rows that earlier steps and cases left. Two further tests check that the placeholder key -1 is
// replaced, and that a payment naming an unknown order is refused and leaves nothing behind.
class ViewsTest : public DbFixture {
protected:
    // Seeds only parent rows: declaration 10130010/311224/0000001, payment orders 11 and 12,
    // currency order 21, storage organisation 3, service 4 and card 2/24, which the cases below
    // reference. Without them the child inserts would fail on their references before the views
    // are tested.
    void SetUp() override {
        addOrgContractCard();
        addDeclaration(QStringLiteral("10130010/311224/0000001"), QStringLiteral("2024-12-31"));
        // Two payment orders exist so the VIEW_PAY_RUB update can move its link from order 11 to
        // order 12.
        exec("INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA) VALUES ('11', DATE '2024-12-30', 1000)");
        exec("INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA) VALUES ('12', DATE '2024-12-30', 1000)");
        // The only currency order; VIEW_PAY_VAL links its payment to it.
        exec("INSERT INTO ZP (ZP_NUMBER, ZP_DATE, SUMMA) VALUES ('21', DATE '2024-12-30', 500)");
        exec("INSERT INTO STOR_ORGANIZ (ID_STOR_ORGANIZ, NAME_STOR_ORGANIZ) VALUES (3, 'Склад-1')");
        exec("INSERT INTO POSSIB_USL (ID_POSSIB_USL, NAME_POSSIB_USL) VALUES (4, 'Хранение')");
        // A second card, on contract 7, lets the V_USL_STOR_ORG case link one service to two
        // cards.
        exec("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG) VALUES ('2/24', 7)");
    }
};

// Each step runs a statement on the view, then a probe on the base tables whose text must be
// the expected one.
struct Step {
    // The statement run on the view; one that starts with SELECT is only queried, not held to a
    // row count.
    const char* sql;
    // A query whose first value is read as text after the statement; it may read the base tables
    // or the view itself.
    const char* probe;
    // Expected text, already formatted the way the database returns it, e.g. 750 read back as
    // 750.00.
    const char* expected;
};

// One view's steps, in order; the view name only labels failures through SCOPED_TRACE.
struct ViewCase {
    const char* view;
    std::vector<Step> steps;
};

TEST_F(ViewsTest, WritesThroughEachEditableViewReachTheBaseTables) {
    // The SELECT 1 FROM RDB$DATABASE steps do nothing, so only their probe reads the view.
    // VIEWDOGOVOR expects contract 30's BR_DOG to show through V_ORGANIZ for organisation 5, and
    // to read null after the update. VIEW_PAY_RUB expects an unset R_AKCIZ to read 0.00 and
    // KOD_TAM to read 10130, the first five characters of the declaration number. Its link row
    // goes when PP_NUMBER and PP_DATE are set to NULL and returns when they are set again. The
    // whole-table counts in VIEW_PAY_VAL and V_USL_STOR_ORG assume no other case left rows in
    // those tables.
    const std::vector<ViewCase> cases = {
        {"V_ORGANIZ",
         {
             {"INSERT INTO V_ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, ADR_ORGANIZ, INN, OKPO) "
              "VALUES (20, 'Ландыш', 'Москва', '7702000002', '12345678')",
              "SELECT NAME_ORGANIZ || '|' || ADR_ORGANIZ || '|' || INN || '|' || OKPO FROM ORGANIZ WHERE "
              "ID_ORGANIZ = 20",
              "Ландыш|Москва|7702000002|12345678"},
             {"UPDATE V_ORGANIZ SET NAME_ORGANIZ = 'Ландыш-2', KPP = '770201001' WHERE INN = '7702000002'",
              "SELECT NAME_ORGANIZ || '|' || KPP FROM ORGANIZ WHERE ID_ORGANIZ = 20", "Ландыш-2|770201001"},
             {"DELETE FROM V_ORGANIZ WHERE ID_ORGANIZ = 20",
              "SELECT COUNT(*) FROM ORGANIZ WHERE ID_ORGANIZ = 20", "0"},
         }},
        {"VIEWDOGOVOR",
         {
             {"INSERT INTO VIEWDOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, DOG_TYPE, DOG_DATE, STATE, BR_DOG) "
              "VALUES (30, 5, 'Д-30', '01', DATE '2024-01-10', '02', 1)",
              "SELECT NUM_DOG || '|' || STATE || '|' || BR_DOG || '|' || DOG_DATE FROM DOGOVOR WHERE ID_DOG "
              "= 30",
              "Д-30|02|1|2024-01-10"},
             {"SELECT BR_DOG FROM V_ORGANIZ WHERE ID_ORGANIZ = 5",
              "SELECT BR_DOG FROM V_ORGANIZ WHERE ID_ORGANIZ = 5", "1"},
             {"UPDATE VIEWDOGOVOR SET STATE = '03', BR_DOG = NULL WHERE ID_DOG = 30",
              "SELECT STATE || '|' || COALESCE(BR_DOG, 'null') FROM DOGOVOR WHERE ID_DOG = 30", "03|null"},
             {"SELECT 1 FROM RDB$DATABASE",
              "SELECT COALESCE(BR_DOG, 'null') FROM V_ORGANIZ WHERE ID_ORGANIZ = 5", "null"},
             {"DELETE FROM VIEWDOGOVOR WHERE ID_DOG = 30", "SELECT COUNT(*) FROM DOGOVOR WHERE ID_DOG = 30",
              "0"},
         }},
        {"VIEW_PAY_RUB",
         {
             {"INSERT INTO VIEW_PAY_RUB (ID_GTD, ID_RPAY, PP_NUMBER, PP_DATE, R_WHOPAID, R_TAMPROC, R_NDS) "
              "VALUES ('10130010/311224/0000001', 40, '11', DATE '2024-12-30', 0, 100, 50.25)",
              "SELECT P.R_TAMPROC || '|' || P.R_NDS || '|' || P.R_AKCIZ || '|' || L.PP_NUMBER "
              "FROM PAY_RUBLE P JOIN RUB_PO_PP L ON L.ID_RPAY = P.ID_RPAY WHERE P.ID_RPAY = 40",
              "100.00|50.25|0.00|11"},
             {"SELECT 1 FROM RDB$DATABASE", "SELECT KOD_TAM FROM VIEW_PAY_RUB WHERE ID_RPAY = 40", "10130"},
             {"UPDATE VIEW_PAY_RUB SET PP_NUMBER = '12', R_AKCIZ = 7 WHERE ID_RPAY = 40",
              "SELECT P.R_AKCIZ || '|' || L.PP_NUMBER FROM PAY_RUBLE P JOIN RUB_PO_PP L ON L.ID_RPAY = "
              "P.ID_RPAY "
              "WHERE P.ID_RPAY = 40",
              "7.00|12"},
             {"UPDATE VIEW_PAY_RUB SET PP_NUMBER = NULL, PP_DATE = NULL, R_WHOPAID = 1 WHERE ID_RPAY = 40",
              "SELECT (SELECT COUNT(*) FROM RUB_PO_PP WHERE ID_RPAY = 40) || '|' || R_WHOPAID FROM PAY_RUBLE "
              "WHERE ID_RPAY = 40",
              "0|1"},
             {"UPDATE VIEW_PAY_RUB SET PP_NUMBER = '11', PP_DATE = DATE '2024-12-30' WHERE ID_RPAY = 40",
              "SELECT PP_NUMBER FROM RUB_PO_PP WHERE ID_RPAY = 40", "11"},
             {"DELETE FROM VIEW_PAY_RUB WHERE ID_RPAY = 40",
              "SELECT (SELECT COUNT(*) FROM PAY_RUBLE WHERE ID_RPAY = 40) + (SELECT COUNT(*) FROM RUB_PO_PP "
              "WHERE ID_RPAY = 40) "
              "FROM RDB$DATABASE",
              "0"},
         }},
        {"VIEW_PAY_VAL",
         {
             {"INSERT INTO VIEW_PAY_VAL (ID_GTD, ID_VPAY, ZP_NUMBER, ZP_DATE, V_WHOPAID, V_TAMPROC) "
              "VALUES ('10130010/311224/0000001', 50, '21', DATE '2024-12-30', 0, 12.5)",
              "SELECT P.V_TAMPROC || '|' || L.ZP_NUMBER FROM PAY_VALUTE P JOIN VAL_PO_ZP L ON L.ID_VPAY = "
              "P.ID_VPAY "
              "WHERE P.ID_VPAY = 50",
              "12.50|21"},
             {"UPDATE VIEW_PAY_VAL SET V_NDS = 3, V_WHOPAID = 1 WHERE ID_VPAY = 50",
              "SELECT V_NDS || '|' || V_WHOPAID FROM PAY_VALUTE WHERE ID_VPAY = 50", "3.00|1"},
             {"DELETE FROM VIEW_PAY_VAL WHERE ID_VPAY = 50",
              "SELECT (SELECT COUNT(*) FROM PAY_VALUTE) + (SELECT COUNT(*) FROM VAL_PO_ZP) FROM RDB$DATABASE",
              "0"},
         }},
        {"V_USL_STOR_ORG",
         {
             {"INSERT INTO V_USL_STOR_ORG (ID_STOR_ORGANIZ, NUM_BF_STORG, DATE_BF_STORG, SUMMA_BF_STORG, "
              "ID_POSSIB_USL, ID_UCHCARD) "
              "VALUES (3, 'С-1', DATE '2024-12-20', 700, 4, '1/24')",
              "SELECT O.SUMMA_BF_STORG || '|' || L.ID_UCHCARD FROM OKAZALA_USLUGU O JOIN UCHCARD_USL L "
              "ON L.NUM_BF_STORG = O.NUM_BF_STORG AND L.DATE_BF_STORG = O.DATE_BF_STORG AND "
              "L.ID_STOR_ORGANIZ = O.ID_STOR_ORGANIZ",
              "700.00|1/24"},
             {"SELECT 1 FROM RDB$DATABASE",
              "SELECT NAME_STOR_ORGANIZ || '|' || NAME_POSSIB_USL FROM V_USL_STOR_ORG WHERE ID_UCHCARD = "
              "'1/24'",
              "Склад-1|Хранение"},
             {"UPDATE V_USL_STOR_ORG SET SUMMA_BF_STORG = 750, NUM_BF_STORG = 'С-2' WHERE ID_UCHCARD = "
              "'1/24'",
              "SELECT O.SUMMA_BF_STORG || '|' || L.NUM_BF_STORG FROM OKAZALA_USLUGU O JOIN UCHCARD_USL L "
              "ON L.NUM_BF_STORG = O.NUM_BF_STORG AND L.DATE_BF_STORG = O.DATE_BF_STORG AND "
              "L.ID_STOR_ORGANIZ = O.ID_STOR_ORGANIZ",
              "750.00|С-2"},
             // Link the same service to a second card, then delete it from the first: the
             // service stays for the second card; deleting that last link removes it.
             {"INSERT INTO UCHCARD_USL VALUES ('С-2', DATE '2024-12-20', 3, '2/24')",
              "SELECT COUNT(*) FROM V_USL_STOR_ORG", "2"},
             {"DELETE FROM V_USL_STOR_ORG WHERE ID_UCHCARD = '1/24'",
              "SELECT (SELECT COUNT(*) FROM OKAZALA_USLUGU) || '|' || (SELECT COUNT(*) FROM UCHCARD_USL) "
              "FROM RDB$DATABASE",
              "1|1"},
             {"DELETE FROM V_USL_STOR_ORG WHERE ID_UCHCARD = '2/24'",
              "SELECT (SELECT COUNT(*) FROM OKAZALA_USLUGU) || '|' || (SELECT COUNT(*) FROM UCHCARD_USL) "
              "FROM RDB$DATABASE",
              "0|0"},
         }},
        {"V_KURS",
         {
             {"INSERT INTO V_KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (DATE '2024-12-28', '840', "
              "101.6797, 1)",
              "SELECT KURS FROM KURS WHERE ID_VAL = '840'", "101.6797"},
         }},
    };
    // Cases and steps run in listed order on the same data; the two traces name the view and the
    // statement of any failing check.
    for (const ViewCase& vc : cases) {
        SCOPED_TRACE(vc.view);
        for (const Step& s : vc.steps) {
            SCOPED_TRACE(s.sql);
            // SELECT steps exist only for their probes; their result is ignored, and each write
            // must report exactly one affected row.
            if (QString::fromUtf8(s.sql).startsWith(QLatin1String("SELECT")))
                query(QString::fromUtf8(s.sql));
            else
                EXPECT_EQ(exec(QString::fromUtf8(s.sql)), 1); // the count the data layer checks
            // The probe text is streamed as well, so a mismatch shows which read differed.
            EXPECT_EQ(text(QString::fromUtf8(s.probe)), QString::fromUtf8(s.expected)) << s.probe;
        }
    }
}

// The program appends rows with the key -1 until saved; a row that reaches the view still
// unkeyed gets a key of its own instead of -1.
TEST_F(ViewsTest, UnsavedKeyIsReplaced) {
    // No order number or date is given, so no link row is expected; the payment must land under a
    // positive key. The count of 1 holds because the third test shows PAY_RUBLE starts empty.
    exec("INSERT INTO VIEW_PAY_RUB (ID_GTD, ID_RPAY, R_WHOPAID, R_TAMPROC) "
         "VALUES ('10130010/311224/0000001', -1, 1, 10)");
    exec("INSERT INTO V_ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (-1, 'Новая')");
    // Both ORGANIZ checks below are needed: no row kept -1, and the named row exists under a
    // positive key.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PAY_RUBLE WHERE ID_RPAY > 0").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ORGANIZ WHERE ID_ORGANIZ = -1").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ORGANIZ WHERE NAME_ORGANIZ = 'Новая' AND ID_ORGANIZ > 0").toInt(),
              1);
}

TEST_F(ViewsTest, PaymentOnUnknownOrderIsRefused) {
    // Order 99 is not among the orders SetUp inserts, so the link has no parent; errorOf gives the
    // failed statement's error category.
    EXPECT_EQ(errorOf("INSERT INTO VIEW_PAY_RUB (ID_GTD, ID_RPAY, PP_NUMBER, PP_DATE, R_TAMPROC) "
                      "VALUES ('10130010/311224/0000001', 41, '99', DATE '2024-12-30', 5)"),
              orv::fb::ErrorCategory::ForeignKeyParentMissing);
    // A count of 0 means the refused insert leaves no payment row without its link.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PAY_RUBLE").toInt(), 0);
}

} // namespace
} // namespace orv::dbtest
