// Two workstations at once, each in the program's write mode (read committed, waiting on locks):
// one changes the US-dollar rate of 10.01.2024, whose days run to 20.01; the other writes what
// those days price for an existing client the rate change cannot see there yet. Whichever
// writes first, the other meets it on a row both write and is refused. Every stored balance then equals
// RECALCVB's and a recomputation of its own.
// A client the other clerk is making is one the rate change cannot see: both commit, the client's
// balance priced again as it commits. Clerks storing currency payments of one day while no rate
// changes never refuse each other.

#include "DbFixture.h"

#include <QMap>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace orv::dbtest {
namespace {

using orv::fb::Attachment;
using orv::fb::Transaction;

const QString kIn = QStringLiteral("10130010/120124/0000001");  // organisation 5, 12.01.2024
const QString kOut = QStringLiteral("10130010/250124/0000002"); // organisation 6, 25.01.2024
const QString kNew = QStringLiteral("10130010/150124/0000003"); // written by the other clerk

using Write = std::function<void(Attachment&, Transaction&)>;

void run(Attachment& db, Transaction& tx, const char* sql, const orv::fb::Params& params = {}) {
    db.exec(tx, QString::fromUtf8(sql), params);
}

// The clerk's writes that price a day of 10.01's rate for organisation 6 or a new client 9.
void redate(Attachment& db, Transaction& tx) {
    run(db, tx, "UPDATE GTD SET GTD_DATE = DATE '2024-01-15' WHERE ID_GTD = :G", {{"G", kOut}});
}
void declarationOf(Attachment& db, Transaction& tx, const char* card) {
    run(db, tx,
        "INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE, GTD_TYPE) VALUES (:G, :UC, DATE '2024-01-15', 'ИМ "
        "40')",
        {{"G", kNew}, {"UC", QString::fromLatin1(card)}});
    run(db, tx, "INSERT INTO PAY_VALUTE (ID_VPAY, ID_GTD, V_WHOPAID, V_NDS) VALUES (10, :G, 0, 53.89)",
        {{"G", kNew}});
}
void newClient(Attachment& db, Transaction& tx) {
    run(db, tx, "INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (9, 'Новый клиент')");
    run(db, tx, "INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (19, 9, 'Д-19', '02')");
    run(db, tx,
        "INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES ('9/24', 19, DATE '2024-01-01')");
    declarationOf(db, tx, "9/24");
}
// A loader's group: the payment triggers note, VB_GROUP_APPLY prices before the commit.
void inGroup(Attachment& db, Transaction& tx, int org, const Write& write) {
    run(db, tx, "SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'DEFER_VB', 'GROUP') FROM RDB$DATABASE");
    write(db, tx);
    run(db, tx, "INSERT INTO VB_GROUP (ID_ORGANIZ) VALUES (:ORG)", {{"ORG", org}});
    run(db, tx, "EXECUTE PROCEDURE VB_GROUP_APPLY");
}

// Changes of the dollar rate of 10.01.2024 (its days run to 20.01).
const std::pair<const char*, const char*> kRateChanges[] = {
    {"a changed rate", "UPDATE KURS SET KURS = 3344.55 WHERE ID_VAL = '840' AND DATE_KURS = '2024-01-10'"},
    {"a new rate that cuts 10.01's days",
     "INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2024-01-14', '840', 34.1777, 1)"},
    {"a deleted rate", "DELETE FROM KURS WHERE ID_VAL = '840' AND DATE_KURS = '2024-01-10'"},
    {"a rate moved to a later day",
     "UPDATE KURS SET DATE_KURS = '2024-01-16' WHERE ID_VAL = '840' AND DATE_KURS = '2024-01-10'"},
    {"a rate moved to another currency",
     "UPDATE KURS SET ID_VAL = '978' WHERE ID_VAL = '840' AND DATE_KURS = '2024-01-10'"},
    {"changed units", "UPDATE KURS SET EDINIC = 10 WHERE ID_VAL = '840' AND DATE_KURS = '2024-01-10'"},
};

class RateOverlapTest : public DbFixture {
protected:
    void SetUp() override {
        addOrgContractCard();
        exec("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (6, 'Лютик')");
        exec("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (8, 6, 'Д-8', '02')");
        exec("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES ('2/24', 8, DATE '2024-01-01')");
        addDeclaration(kIn, QStringLiteral("2024-01-12"));
        addDeclaration(kOut, QStringLiteral("2024-01-25"), QStringLiteral("2/24"));
        for (const auto& [org, sum] : {std::pair{5, "100000"}, {6, "20000.55"}})
            exec("INSERT INTO OPER_IN (NUM_PP_PKO, DATE_PP_PKO, ID_ORGANIZ, SUMMA_PP_PKO) "
                 "VALUES ('1', DATE '2024-01-02', :ORG, :S)",
                 {{"ORG", org}, {"S", dec(sum)}});
        exec("INSERT INTO PAY_VALUTE (ID_VPAY, ID_GTD, V_WHOPAID, V_NDS) VALUES (1, :G, 0, 100.37)",
             {{"G", kIn}});
        exec("INSERT INTO PAY_VALUTE (ID_VPAY, ID_GTD, V_WHOPAID, V_NDS) VALUES (2, :G, 0, 77.77)",
             {{"G", kOut}});
        exec("INSERT INTO PAY_RUBLE (ID_RPAY, ID_GTD, R_WHOPAID, R_NDS) VALUES (1, :G, 0, 1000.01)",
             {{"G", kOut}});
        restore();
    }

    // Back to the rates of the fixture without the other clerk's writes, every balance recomputed.
    void restore() {
        exec("DELETE FROM PAY_VALUTE WHERE ID_VPAY = 10");
        exec("DELETE FROM GTD WHERE ID_GTD = :G", {{"G", kNew}});
        exec("DELETE FROM UCHCARD WHERE ID_UCHCARD = '9/24'");
        exec("DELETE FROM DOGOVOR WHERE ID_DOG = 19");
        exec("DELETE FROM ORGANIZ WHERE ID_ORGANIZ = 9");
        exec("UPDATE GTD SET GTD_DATE = DATE '2024-01-25' WHERE ID_GTD = :G", {{"G", kOut}});
        exec("DELETE FROM KURS");
        for (const auto& [date, code, kurs, units] : {std::tuple{"2024-01-01", "840", "30.1234", 1},
                                                      {"2024-01-10", "840", "3215.77", 100},
                                                      {"2024-01-20", "840", "35.5", 1},
                                                      {"2024-01-01", "978", "40", 1}})
            exec("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (:D, :V, :K, :E)",
                 {{"D", QDate::fromString(QString::fromLatin1(date), Qt::ISODate)},
                  {"V", QString::fromLatin1(code)},
                  {"K", dec(kurs)},
                  {"E", units}});
        exec("EXECUTE BLOCK AS DECLARE ORG INTEGER; BEGIN "
             "FOR SELECT ID_ORGANIZ FROM ORGANIZ INTO :ORG DO EXECUTE PROCEDURE RECALCVB(:ORG); END");
    }

    QMap<int, QString> balances(Transaction& tx) {
        QMap<int, QString> out;
        const orv::fb::ResultSet rows =
            db().query(tx, QStringLiteral("SELECT ID_ORGANIZ, VIRT_SUMMA FROM ORGANIZ_VB"));
        for (const auto& row : rows.rows())
            out[row[0].toInt()] = row[1].toString();
        return out;
    }
    QMap<int, QString> storedBalances() {
        Transaction tx = db().begin();
        return balances(tx);
    }
    // RECALCVB for every organisation, in a transaction rolled back.
    QMap<int, QString> recalcvbBalances() {
        Transaction tx = db().begin();
        const orv::fb::ResultSet orgs = db().query(tx, QStringLiteral("SELECT ID_ORGANIZ FROM ORGANIZ"));
        for (const auto& row : orgs.rows())
            db().exec(tx, QStringLiteral("EXECUTE PROCEDURE RECALCVB(:ID)"), {{"ID", row[0].toInt()}});
        return balances(tx);
    }
    // The balances worked out here: receipts less the broker's rouble payments less each day's
    // currency payments at the dollar rate of that day (the latest on or before it), to kopecks.
    QMap<int, QString> ownBalances() {
        QMap<int, orv::Decimal> sum;
        const orv::fb::ResultSet orgs = query("SELECT ID_ORGANIZ FROM ORGANIZ");
        for (const auto& row : orgs.rows())
            sum[row[0].toInt()] = orv::Decimal();
        const orv::fb::ResultSet received = query("SELECT ID_ORGANIZ, SUMMA_PP_PKO - STORNO FROM OPER_IN");
        for (const auto& row : received.rows())
            sum[row[0].toInt()] += row[1].toDecimal();
        const auto paid = [this](const char* table, const char* prefix) {
            return query(QStringLiteral("SELECT D.ID_ORGANIZ, G.GTD_DATE, P.%2_NDS FROM %1 P "
                                        "JOIN GTD G ON G.ID_GTD = P.ID_GTD "
                                        "JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD "
                                        "JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG WHERE P.%2_WHOPAID = 0")
                             .arg(QLatin1String(table), QLatin1String(prefix)));
        };
        const orv::fb::ResultSet roubles = paid("PAY_RUBLE", "R");
        for (const auto& row : roubles.rows())
            sum[row[0].toInt()] -= row[2].toDecimal();
        QMap<std::pair<int, QDate>, orv::Decimal> days;
        const orv::fb::ResultSet currency = paid("PAY_VALUTE", "V");
        for (const auto& row : currency.rows())
            days[{row[0].toInt(), row[1].toDate()}] += row[2].toDecimal();
        const orv::fb::ResultSet rates =
            query("SELECT DATE_KURS, KURS, EDINIC FROM KURS WHERE ID_VAL = '840' ORDER BY DATE_KURS");
        for (auto it = days.cbegin(); it != days.cend(); ++it) {
            std::optional<std::pair<orv::Decimal, int>> rate;
            for (const auto& r : rates.rows())
                if (r[0].toDate() <= it.key().second) rate = {r[1].toDecimal(), r[2].toInt()};
            if (rate)
                sum[it.key().first] -=
                    (it.value() * rate->first)
                        .divided(orv::Decimal::fromInt(rate->second), 6, orv::Decimal::Rounding::Down)
                        .rescaled(2);
        }
        QMap<int, QString> out;
        for (auto it = sum.cbegin(); it != sum.cend(); ++it)
            out[it.key()] = it.value().rescaled(2).toString();
        return out;
    }

    // `first` writes and stays open; `second` writes meanwhile on another workstation, waiting
    // for locks as the program does but for a second only; then `first` commits, and `second`
    // commits unless refused. Returns whether `second` was refused.
    bool overlap(const Write& first, const Write& second) {
        Attachment clerk1 = secondAttachment();
        Attachment clerk2 = secondAttachment();
        Transaction tx1 = clerk1.begin();
        Transaction tx2 = clerk2.begin(orv::fb::TransactionOptions().withTimeout(1));
        first(clerk1, tx1);
        std::optional<orv::fb::ErrorCategory> refusal;
        try {
            second(clerk2, tx2);
        } catch (const orv::fb::Error& e) {
            refusal = e.category();
        }
        tx1.commit();
        if (!refusal) {
            try {
                tx2.commit();
            } catch (const orv::fb::Error& e) {
                refusal = e.category();
            }
        }
        if (refusal) {
            EXPECT_EQ(*refusal, orv::fb::ErrorCategory::LockConflict);
            tx2.rollback();
        }
        return refusal.has_value();
    }
};

TEST_F(RateOverlapTest, ARateChangeAndAWriteItPricesDoNotBothCommit) {
    const std::pair<const char*, Write> writes[] = {
        {"a declaration re-dated into the days", redate},
        {"a new declaration with a currency payment",
         [](Attachment& db, Transaction& tx) { declarationOf(db, tx, "2/24"); }},
        {"a load group's payment",
         [](Attachment& db, Transaction& tx) {
             inGroup(db, tx, 6, [](Attachment& d, Transaction& t) { declarationOf(d, t, "2/24"); });
         }},
    };
    for (const auto& [rateName, rateSql] : kRateChanges) {
        const Write changeRate = [sql = rateSql](Attachment& db, Transaction& tx) { run(db, tx, sql); };
        for (const auto& [writeName, write] : writes) {
            for (const bool rateFirst : {true, false}) {
                SCOPED_TRACE(std::string(rateName) + " / " + writeName +
                             (rateFirst ? " / rate first" : " / rate second"));
                restore();
                ASSERT_EQ(storedBalances(), ownBalances());
                EXPECT_TRUE(rateFirst ? overlap(changeRate, write) : overlap(write, changeRate));
                const QMap<int, QString> stored = storedBalances();
                EXPECT_EQ(stored, recalcvbBalances());
                EXPECT_EQ(stored, ownBalances());
            }
        }
    }
}

// A client made by one clerk, its first balance pricing a day of 10.01's rate, while another
// changes that rate: the rate change cannot see the client, so both commit, and the client's
// balance is priced again as its clerk commits. Made first, the client's commit waits for the
// rate change to end; made second, it finds that change committed.
TEST_F(RateOverlapTest, ANewClientBesideARateChangeIsPricedAtTheRateItLeaves) {
    const std::pair<const char*, Write> writes[] = {
        {"a new client's payment", newClient},
        {"a load group's new client", [](Attachment& db, Transaction& tx) { inGroup(db, tx, 9, newClient); }},
    };
    for (const auto& [rateName, rateSql] : kRateChanges) {
        for (const auto& [writeName, write] : writes) {
            for (const bool rateFirst : {true, false}) {
                SCOPED_TRACE(std::string(rateName) + " / " + writeName +
                             (rateFirst ? " / rate first" : " / client first"));
                restore();
                Attachment rateClerk = secondAttachment();
                Attachment clientClerk = secondAttachment();
                Transaction rateTx = rateClerk.begin();
                Transaction clientTx = clientClerk.begin();
                if (rateFirst) {
                    run(rateClerk, rateTx, rateSql);
                    write(clientClerk, clientTx);
                    rateTx.commit();
                    EXPECT_NO_THROW(clientTx.commit());
                } else {
                    write(clientClerk, clientTx);
                    run(rateClerk, rateTx, rateSql);
                    std::atomic<bool> committing = false;
                    std::atomic<bool> rateCommitting = false;
                    std::optional<bool> waited;
                    std::thread client([&] {
                        committing = true;
                        try {
                            clientTx.commit();
                            waited = rateCommitting.load();
                        } catch (const orv::fb::Error& e) {
                            ADD_FAILURE() << e.what();
                        }
                    });
                    while (!committing)
                        std::this_thread::yield();
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    // Set before the commit: the client's commit may go on the moment it ends.
                    rateCommitting = true;
                    rateTx.commit();
                    client.join();
                    EXPECT_EQ(waited, std::optional<bool>(true));
                }
                const QMap<int, QString> stored = storedBalances();
                EXPECT_EQ(stored, recalcvbBalances());
                EXPECT_EQ(stored, ownBalances());
            }
        }
    }
}

// A load group that made a client and paid for an existing one is still open while the rate
// changes: the rate change waits on the existing client's balance row, and the group's commit
// goes ahead at once (the rate change holds the gate new clients pass only after that row), so
// the rate change is refused, not both left waiting.
TEST_F(RateOverlapTest, ARateChangeWaitingOnAGroupsBalanceRowDoesNotHoldUpItsCommit) {
    const Write group = [](Attachment& db, Transaction& tx) {
        inGroup(db, tx, 9, [](Attachment& d, Transaction& t) {
            newClient(d, t);
            run(d, t, "INSERT INTO PAY_VALUTE (ID_VPAY, ID_GTD, V_WHOPAID, V_NDS) VALUES (12, :G, 0, 7.01)",
                {{"G", kOut}});
        });
    };
    for (const auto& [rateName, rateSql] : kRateChanges) {
        SCOPED_TRACE(rateName);
        restore();
        exec("DELETE FROM PAY_VALUTE WHERE ID_VPAY = 12");
        Attachment loader = secondAttachment();
        Attachment rateClerk = secondAttachment();
        Transaction groupTx = loader.begin();
        Transaction rateTx = rateClerk.begin();
        group(loader, groupTx);
        std::atomic<bool> changing = false;
        std::optional<orv::fb::ErrorCategory> refusal;
        std::thread rate([&] {
            changing = true;
            try {
                run(rateClerk, rateTx, rateSql);
                rateTx.commit();
            } catch (const orv::fb::Error& e) {
                refusal = e.category();
                rateTx.rollback();
            }
        });
        while (!changing)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_NO_THROW(groupTx.commit());
        rate.join();
        EXPECT_EQ(refusal, std::optional(orv::fb::ErrorCategory::LockConflict));
        const QMap<int, QString> stored = storedBalances();
        EXPECT_EQ(stored, recalcvbBalances());
        EXPECT_EQ(stored, ownBalances());
    }
    exec("DELETE FROM PAY_VALUTE WHERE ID_VPAY = 12");
}

// Currency payments of one day stored by two clerks for two clients, directly and in load
// groups, with new clients too: neither waits for the other.
TEST_F(RateOverlapTest, PaymentsOfOneDayWithoutARateChangeDoNotMeet) {
    const Write payFor5 = [](Attachment& db, Transaction& tx) {
        run(db, tx, "INSERT INTO PAY_VALUTE (ID_VPAY, ID_GTD, V_WHOPAID, V_NDS) VALUES (11, :G, 0, 12.34)",
            {{"G", kIn}});
    };
    const Write group5 = [&](Attachment& db, Transaction& tx) { inGroup(db, tx, 5, payFor5); };
    const Write group6 = [](Attachment& db, Transaction& tx) {
        inGroup(db, tx, 6, [](Attachment& d, Transaction& t) { declarationOf(d, t, "2/24"); });
    };
    const std::pair<const char*, Write> pairs[][2] = {
        {{"clerk", payFor5},
         {"clerk", [](Attachment& db, Transaction& tx) { declarationOf(db, tx, "2/24"); }}},
        {{"group", group5}, {"group", group6}},
        {{"clerk", payFor5}, {"new client", newClient}},
        {{"group", group5},
         {"group's new client", [](Attachment& db, Transaction& tx) { inGroup(db, tx, 9, newClient); }}},
    };
    for (const auto& pair : pairs) {
        SCOPED_TRACE(std::string(pair[0].first) + " + " + pair[1].first);
        restore();
        exec("DELETE FROM PAY_VALUTE WHERE ID_VPAY = 11");
        Attachment clerk1 = secondAttachment();
        Attachment clerk2 = secondAttachment();
        Transaction tx1 = clerk1.begin();
        Transaction tx2 = clerk2.begin(orv::fb::TransactionOptions().withTimeout(1));
        pair[0].second(clerk1, tx1);
        EXPECT_NO_THROW(pair[1].second(clerk2, tx2));
        tx1.commit();
        EXPECT_NO_THROW(tx2.commit());
        EXPECT_EQ(storedBalances(), ownBalances());
    }
    exec("DELETE FROM PAY_VALUTE WHERE ID_VPAY = 11");
}

} // namespace
} // namespace orv::dbtest
