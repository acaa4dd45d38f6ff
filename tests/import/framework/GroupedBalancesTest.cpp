// The balances a grouped batch leaves: each group adds its own payments to the balances it
// changed, and after a batch of several groups (one of them failing whole, one declaration
// failing alone) every stored balance is what a full recomputation (RECALCVB) gives. Against an
// embedded database made from db/.

#include "app/dm/LoadSession.h"
#include "import/framework/GroupedBatch.h"
#include "platform/core/Decimal.h"
#include "support/db/TestDatabase.h"

#include <gtest/gtest.h>

#include <QMap>
#include <stdexcept>

using namespace orv;
using namespace orv::load;

namespace {

QString S(const char* s) {
    return QString::fromUtf8(s);
}

Decimal dec(const char* s) {
    return Decimal::parse(QString::fromLatin1(s));
}

class GroupedBalancesTest : public ::testing::Test {
protected:
    GroupedBalancesTest() : session(db.attachment()) {}

    void SetUp() override {
        // One dollar rate whose cents do not add up: 0,01 $ is 0,33 roubles, 0,03 $ is 1,00.
        exec("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2024-01-01', '840', 33.3333, 1)");
        for (int org : {1, 2}) {
            exec("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (:O, :N)",
                 {{S("O"), org}, {S("N"), S("Клиент %1").arg(org)}});
        }
        db.refuseBalanceOf(3, S("Клиент 3"), S("7700000003"));
        for (int org : {1, 2, 3}) {
            exec("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG) VALUES (:O, :O, :N)",
                 {{S("O"), org}, {S("N"), S("Д-%1").arg(org)}});
            exec("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG) VALUES (:C, :O)",
                 {{S("C"), card(org)}, {S("O"), org}});
        }
        // The first client's earlier declarations, their balance kept by the triggers: 0,01 $ and
        // 10 roubles paid by the broker and 7 roubles by the client on 5 January, 20 roubles on 7.
        exec("INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE) VALUES ('E1', 'C1', '2024-01-05')");
        exec("INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE) VALUES ('E2', 'C1', '2024-01-07')");
        exec("INSERT INTO PAY_VALUTE (ID_VPAY, ID_GTD, V_WHOPAID, V_TAMPROC) VALUES (1, 'E1', 0, 0.01)");
        exec("INSERT INTO PAY_RUBLE (ID_RPAY, ID_GTD, R_WHOPAID, R_TAMPROC) VALUES (1, 'E1', 0, 10)");
        exec("INSERT INTO PAY_RUBLE (ID_RPAY, ID_GTD, R_WHOPAID, R_NDS) VALUES (2, 'E1', 1, 7)");
        exec("INSERT INTO PAY_RUBLE (ID_RPAY, ID_GTD, R_WHOPAID, R_NDS) VALUES (3, 'E2', 0, 20)");
        ASSERT_EQ(stored(1), dec("-30.33"));
    }

    static QString card(int org) { return S("C%1").arg(org); }

    void exec(const char* sql, const orv::fb::Params& params = {}) { db.attachment().exec(S(sql), params); }

    // In the load transaction: a declaration of the client's card on that day.
    void declaration(const char* id, int org, const char* date) {
        session.exec(S("INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE) VALUES (:ID, :C, :D)"),
                     {{S("ID"), S(id)}, {S("C"), card(org)}, {S("D"), S(date)}});
    }
    void rouble(int key, const char* gtd, int whoPaid, const char* amount) {
        session.exec(
            S("INSERT INTO PAY_RUBLE (ID_RPAY, ID_GTD, R_WHOPAID, R_TAMPROC) VALUES (:K, :G, :W, :A)"),
            {{S("K"), key}, {S("G"), S(gtd)}, {S("W"), whoPaid}, {S("A"), dec(amount)}});
    }
    void currency(int key, const char* gtd, int whoPaid, const char* amount) {
        session.exec(
            S("INSERT INTO PAY_VALUTE (ID_VPAY, ID_GTD, V_WHOPAID, V_IMPPOSHL) VALUES (:K, :G, :W, :A)"),
            {{S("K"), key}, {S("G"), S(gtd)}, {S("W"), whoPaid}, {S("A"), dec(amount)}});
    }

    Decimal stored(int org) {
        return db.attachment()
            .scalar(S("SELECT VIRT_SUMMA FROM V_ORGANIZ_VB WHERE ID_ORGANIZ = :O"), {{S("O"), org}})
            .toDecimal();
    }
    // The balance recomputed whole, in a transaction that is rolled back.
    Decimal recomputed(int org) {
        orv::fb::Transaction tx = db.attachment().begin();
        db.attachment().exec(tx, S("EXECUTE PROCEDURE RECALCVB(:O)"), {{S("O"), org}});
        const Decimal v =
            db.attachment()
                .scalar(tx, S("SELECT VIRT_SUMMA FROM V_ORGANIZ_VB WHERE ID_ORGANIZ = :O"), {{S("O"), org}})
                .toDecimal();
        tx.rollback();
        return v;
    }

    orv::test::TestDatabase db;
    LoadSession session;
};

} // namespace

TEST_F(GroupedBalancesTest, StoredBalancesEqualAFullRecomputationAfterSeveralGroups) {
    QMap<QString, bool> loaded;
    QMap<QString, QString> afterFirstGroup;
    const auto outcome = [&](const char* id) {
        return [&, id = S(id)](std::exception_ptr error) { loaded[id] = !error; };
    };
    {
        GroupedBatch batch(session, GroupedBatch::Limits{2, 3600 * 1000});
        // Group 1: a third cent on the first client's day of 5 January, and the second client's
        // payments of a day without a dollar rate (its currency is not counted).
        batch.load(
            [&] {
                declaration("N1", 1, "2024-01-05");
                currency(11, "N1", 0, "0.01");
                rouble(11, "N1", 0, "5");
            },
            outcome("N1"));
        batch.load(
            [&] {
                declaration("N2", 2, "2023-12-20");
                currency(12, "N2", 0, "100");
                rouble(12, "N2", 0, "1.50");
            },
            [&](std::exception_ptr error) {
                loaded[S("N2")] = !error;
                for (int org : {1, 2})
                    afterFirstGroup[S("stored %1").arg(org)] = stored(org).toString();
                for (int org : {1, 2})
                    afterFirstGroup[S("recomputed %1").arg(org)] = recomputed(org).toString();
            });
        // Group 2: a declaration that fails after its payments went in, and one whose payments
        // the client makes, with an earlier declaration's payment raised from 10 to 12.
        batch.load(
            [&] {
                declaration("N3", 1, "2024-01-05");
                currency(13, "N3", 0, "50");
                rouble(13, "N3", 0, "1000");
                throw std::runtime_error("declaration refused");
            },
            outcome("N3"));
        batch.load(
            [&] {
                declaration("N4", 1, "2024-01-06");
                currency(14, "N4", 1, "0.01");
                rouble(14, "N4", 0, "3");
                session.exec(S("UPDATE PAY_RUBLE SET R_TAMPROC = 12 WHERE ID_RPAY = 1"));
            },
            outcome("N4"));
        // Group 3 fails whole: the third client's balance cannot be stored.
        batch.load(
            [&] {
                declaration("N5", 2, "2024-01-05");
                rouble(15, "N5", 0, "100");
            },
            outcome("N5"));
        batch.load(
            [&] {
                declaration("N6", 3, "2024-01-05");
                rouble(16, "N6", 0, "1");
            },
            outcome("N6"));
        // Group 4: an earlier declaration replaced (deleted with its payments) by one on
        // 5 January, the day's third cent.
        batch.load(
            [&] {
                session.exec(S("DELETE FROM GTD WHERE ID_GTD = 'E2'"));
                declaration("N7", 1, "2024-01-05");
                currency(17, "N7", 0, "0.01");
            },
            outcome("N7"));
        batch.finish();
    }

    const QMap<QString, bool> expectedLoaded{{S("N1"), true}, {S("N2"), true},  {S("N3"), false},
                                             {S("N4"), true}, {S("N5"), false}, {S("N6"), false},
                                             {S("N7"), true}};
    EXPECT_EQ(loaded, expectedLoaded);

    // After the first group: 10 + 5 roubles and 0,02 $ (0,67) on the first client's account.
    EXPECT_EQ(afterFirstGroup.value(S("stored 1")), dec("-35.67").toString());
    EXPECT_EQ(afterFirstGroup.value(S("recomputed 1")), dec("-35.67").toString());
    EXPECT_EQ(afterFirstGroup.value(S("stored 2")), dec("-1.50").toString());
    EXPECT_EQ(afterFirstGroup.value(S("recomputed 2")), dec("-1.50").toString());

    // At the end: 12 + 5 + 3 roubles and 0,03 $ (1,00); the failed ones left nothing (the third
    // client's balance cannot be recomputed: it refuses every change).
    const struct {
        int org;
        const char* balance;
    } cases[] = {{1, "-21.00"}, {2, "-1.50"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.org);
        EXPECT_EQ(stored(c.org), dec(c.balance));
        EXPECT_EQ(recomputed(c.org), dec(c.balance));
    }
    EXPECT_EQ(stored(3), dec("0"));
    EXPECT_EQ(db.attachment()
                  .scalar(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD IN ('N3', 'N5', 'N6', 'E2')"))
                  .toInt(),
              0);
}

// Each declaration of a group is all-or-nothing whatever came before it in the group: one that
// fails takes back its own rows and none of those loaded before or after it, in one group or
// across groups.
TEST_F(GroupedBalancesTest, AFailedDeclarationTakesBackItsOwnRowsAlone) {
    const struct {
        const char* title;
        const char* outcomes; // + loaded, - failing after its rows went in
        int perGroup;
    } cases[] = {
        {"one between two loaded", "+-+", 100},
        {"two failing first, one last", "--++-", 100},
        {"after each loaded one, groups of two", "++-+-+", 2},
    };
    int key = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const QString prefix = S("%1-").arg(key);
        QStringList expected, told;
        {
            GroupedBatch batch(session, GroupedBatch::Limits{c.perGroup, 3600 * 1000});
            for (int i = 0; c.outcomes[i]; ++i) {
                const QString id = prefix + QString::number(i);
                const bool fails = c.outcomes[i] == '-';
                if (!fails) expected << id;
                const int payment = ++key;
                batch.load(
                    [&, id, fails, payment] {
                        declaration(qPrintable(id), 1, "2024-01-05");
                        rouble(payment, qPrintable(id), 0, "1");
                        if (fails) throw std::runtime_error("declaration refused");
                    },
                    [&told, id](std::exception_ptr error) {
                        if (!error) told << id;
                    });
            }
            batch.finish();
        }
        EXPECT_EQ(told, expected);
        QStringList kept;
        const auto rows =
            db.attachment().query(S("SELECT G.ID_GTD FROM GTD G JOIN PAY_RUBLE P ON P.ID_GTD = G.ID_GTD "
                                    "WHERE G.ID_GTD STARTING WITH :P ORDER BY G.ID_GTD"),
                                  {{S("P"), prefix}});
        for (int r = 0; r < rows.rowCount(); ++r)
            kept << rows.value(r, 0).toString();
        EXPECT_EQ(kept, expected);
        EXPECT_EQ(db.attachment()
                      .scalar(S("SELECT COUNT(*) FROM GTD WHERE ID_GTD STARTING WITH :P"), {{S("P"), prefix}})
                      .toInt(),
                  expected.size());
        EXPECT_EQ(stored(1), recomputed(1));
    }
}
