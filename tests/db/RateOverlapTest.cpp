// Two workstations at once, each in the program's write mode (read committed) but refusing at once
// any row the other holds, so that a wait would show as a refusal: one writes the US-dollar rates
// (the rate of 10.01.2024, whose days run to 20.01, or a day's rate file), the other writes what
// those days price, or what another clerk's balance of the same client and day takes. In either
// order of writing and of committing, neither is refused, and afterwards every balance read from
// V_ORGANIZ_VB equals RECALCVB's and a recomputation of its own.

#include "DbFixture.h"

#include <QMap>
#include <QThread>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace orv::dbtest {
namespace {

using orv::fb::Attachment;
using orv::fb::Transaction;

const QString kIn = QStringLiteral("10130010/120124/0000001");  // organisation 5, 12.01.2024
const QString kOut = QStringLiteral("10130010/250124/0000002"); // organisation 6, 25.01.2024
const QString kNew = QStringLiteral("10130010/150124/0000003"); // written by the other clerk
const QString kIn2 = QStringLiteral("10130010/120124/0000004"); // organisation 5, 12.01.2024, unpaid

using Write = std::function<void(Attachment&, Transaction&)>;

void run(Attachment& db, Transaction& tx, const char* sql, const orv::fb::Params& params = {}) {
    db.exec(tx, QString::fromUtf8(sql), params);
}
Write sql(std::vector<const char*> statements) {
    return [statements](Attachment& db, Transaction& tx) {
        for (const char* s : statements)
            run(db, tx, s);
    };
}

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
// A currency payment for organisation 5 on its declaration of 12.01 (or another of that day).
Write payFor5(int id, const char* sum, const QString& declaration = kIn) {
    return [id, sum, declaration](Attachment& db, Transaction& tx) {
        run(db, tx, "INSERT INTO PAY_VALUTE (ID_VPAY, ID_GTD, V_WHOPAID, V_NDS) VALUES (:ID, :G, 0, :S)",
            {{"ID", id}, {"G", declaration}, {"S", orv::Decimal::parse(QString::fromLatin1(sum))}});
    };
}
// A loader's group: the payment triggers note, VB_GROUP_APPLY adds the notes before the commit.
Write inGroup(int org, const Write& write) {
    return [org, write](Attachment& db, Transaction& tx) {
        run(db, tx, "SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'DEFER_VB', 'GROUP') FROM RDB$DATABASE");
        write(db, tx);
        run(db, tx, "INSERT INTO VB_GROUP (ID_ORGANIZ) VALUES (:ORG)", {{"ORG", org}});
        run(db, tx, "EXECUTE PROCEDURE VB_GROUP_APPLY");
    };
}

// Changes of the dollar rates that price 10.01.2024's days.
const std::pair<const char*, Write> kRateChanges[] = {
    {"a changed rate",
     sql({"UPDATE KURS SET KURS = 3344.55 WHERE ID_VAL = '840' AND DATE_KURS = '2024-01-10'"})},
    {"a new rate that cuts 10.01's days",
     sql({"INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2024-01-14', '840', 34.1777, 1)"})},
    {"a deleted rate", sql({"DELETE FROM KURS WHERE ID_VAL = '840' AND DATE_KURS = '2024-01-10'"})},
    {"a rate moved to a later day",
     sql({"UPDATE KURS SET DATE_KURS = '2024-01-16' WHERE ID_VAL = '840' AND DATE_KURS = '2024-01-10'"})},
    {"a rate moved to another currency",
     sql({"UPDATE KURS SET ID_VAL = '978' WHERE ID_VAL = '840' AND DATE_KURS = '2024-01-10'"})},
    {"changed units", sql({"UPDATE KURS SET EDINIC = 10 WHERE ID_VAL = '840' AND DATE_KURS = '2024-01-10'"})},
    // A day's file: a row a currency, in one transaction.
    {"a rate file of 15.01",
     sql({"INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2024-01-15', '978', 41.0101, 1)",
          "INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES ('2024-01-15', '840', 3377.21, 100)"})},
};

class RateOverlapTest : public DbFixture {
protected:
    void SetUp() override {
        addOrgContractCard();
        exec("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (6, 'Лютик')");
        exec("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (8, 6, 'Д-8', '02')");
        exec("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES ('2/24', 8, DATE '2024-01-01')");
        restore();
    }

    // The fixture as it starts, without the other clerk's writes, every balance rebuilt; clients,
    // contracts and cards merged away come back.
    void restore() {
        exec("DELETE FROM GTD WHERE ID_GTD = :G", {{"G", kNew}});
        exec("DELETE FROM BF");
        exec("UPDATE OR INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (5, 'Ромашка') MATCHING "
             "(ID_ORGANIZ)");
        exec("UPDATE OR INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (6, 'Лютик') MATCHING "
             "(ID_ORGANIZ)");
        exec("UPDATE OR INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (7, 5, 'Д-7', '02') "
             "MATCHING (ID_DOG)");
        exec("UPDATE OR INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (8, 6, 'Д-8', '02') "
             "MATCHING (ID_DOG)");
        exec("UPDATE OR INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES ('2/24', 8, DATE "
             "'2024-01-01') MATCHING (ID_UCHCARD)");
        exec("DELETE FROM UCHCARD WHERE ID_UCHCARD IN ('9/24', '3/24')");
        exec("UPDATE DOGOVOR SET ID_ORGANIZ = 5 WHERE ID_DOG = 7 AND ID_ORGANIZ <> 5");
        exec("UPDATE UCHCARD SET ID_DOG = 7 WHERE ID_UCHCARD = '1/24' AND ID_DOG <> 7");
        exec("DELETE FROM DOGOVOR WHERE ID_DOG = 19");
        exec("DELETE FROM ORGANIZ WHERE ID_ORGANIZ = 9");
        for (const auto& [id, card, date] :
             {std::tuple{kIn, "1/24", QDate(2024, 1, 12)}, std::tuple{kIn2, "1/24", QDate(2024, 1, 12)},
              std::tuple{kOut, "2/24", QDate(2024, 1, 25)}})
            exec("UPDATE OR INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE, GTD_TYPE) "
                 "VALUES (:G, :UC, :D, 'ИМ 40') MATCHING (ID_GTD)",
                 {{"G", id}, {"UC", QString::fromLatin1(card)}, {"D", date}});
        exec("DELETE FROM PAY_VALUTE");
        exec("DELETE FROM PAY_RUBLE");
        exec("DELETE FROM OPER_IN");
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
            db().query(tx, QStringLiteral("SELECT ID_ORGANIZ, VIRT_SUMMA FROM V_ORGANIZ_VB"));
        for (const auto& row : rows.rows())
            out[row[0].toInt()] = row[1].toString();
        return out;
    }
    QMap<int, QString> readBalances() {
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
    // The balances worked out here: receipts less the broker's rouble payments less the issued
    // invoices' lines other than customs payments less each day's currency payments at the dollar
    // rate of that day (the latest on or before it), the whole to kopecks.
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
        const orv::fb::ResultSet invoiced =
            query("SELECT D.ID_ORGANIZ, L.SUM_RUB FROM BF B JOIN BF_SOSTAV L ON L.NUM_BF = B.NUM_BF AND "
                  "L.DATE_BF = B.DATE_BF JOIN DOGOVOR D ON D.ID_DOG = B.ID_DOG WHERE B.CLOSED >= 1 AND "
                  "L.STATUS NOT IN (1, 4)");
        for (const auto& row : invoiced.rows())
            sum[row[0].toInt()] -= row[1].toDecimal();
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
                        .divided(orv::Decimal::fromInt(rate->second), 6, orv::Decimal::Rounding::Down);
        }
        QMap<int, QString> out;
        for (auto it = sum.cbegin(); it != sum.cend(); ++it)
            out[it.key()] = it.value().rescaled(2).toString();
        return out;
    }

    // `first` writes, then `second` on another workstation; they commit in the order given. Both
    // refuse at once a row the other holds (no waiting), and neither may be refused.
    void overlap(const Write& first, const Write& second, bool firstCommitsFirst) {
        Attachment clerk1 = secondAttachment();
        Attachment clerk2 = secondAttachment();
        Transaction tx1 = clerk1.begin(orv::fb::TransactionOptions::noWait());
        Transaction tx2 = clerk2.begin(orv::fb::TransactionOptions::noWait());
        ASSERT_NO_THROW(first(clerk1, tx1));
        ASSERT_NO_THROW(second(clerk2, tx2));
        if (firstCommitsFirst) {
            ASSERT_NO_THROW(tx1.commit());
            ASSERT_NO_THROW(tx2.commit());
        } else {
            ASSERT_NO_THROW(tx2.commit());
            ASSERT_NO_THROW(tx1.commit());
        }
    }
    // As overlap(), but the two may meet: the second writer, refused at once for a row the first
    // holds, rolls back and, once the first has committed, writes again and commits, as a clerk
    // does after the program's message. Returns whether they met.
    bool overlapOrRetry(const Write& first, const Write& second, bool firstCommitsFirst) {
        Attachment clerk1 = secondAttachment();
        Attachment clerk2 = secondAttachment();
        Transaction tx1 = clerk1.begin(orv::fb::TransactionOptions::noWait());
        Transaction tx2 = clerk2.begin(orv::fb::TransactionOptions::noWait());
        EXPECT_NO_THROW(first(clerk1, tx1));
        try {
            second(clerk2, tx2);
        } catch (const orv::fb::Error& e) {
            EXPECT_TRUE(e.category() == orv::fb::ErrorCategory::LockConflict ||
                        e.category() == orv::fb::ErrorCategory::Deadlock)
                << e.what();
            tx2.rollback();
            EXPECT_NO_THROW(tx1.commit());
            Transaction again = clerk2.begin(orv::fb::TransactionOptions::noWait());
            EXPECT_NO_THROW(second(clerk2, again));
            EXPECT_NO_THROW(again.commit());
            return true;
        }
        if (firstCommitsFirst) {
            EXPECT_NO_THROW(tx1.commit());
            EXPECT_NO_THROW(tx2.commit());
        } else {
            EXPECT_NO_THROW(tx2.commit());
            EXPECT_NO_THROW(tx1.commit());
        }
        return false;
    }
    void expectBalancesRight() {
        const QMap<int, QString> read = readBalances();
        EXPECT_EQ(read, recalcvbBalances());
        EXPECT_EQ(read, ownBalances());
    }
};

TEST_F(RateOverlapTest, ARateChangeAndAClerksWriteBothCommitAndEveryBalanceIsRight) {
    const std::pair<const char*, Write> writes[] = {
        {"a declaration re-dated into the days", redate},
        {"a new declaration with a currency payment",
         [](Attachment& db, Transaction& tx) { declarationOf(db, tx, "2/24"); }},
        {"a currency payment deleted", sql({"DELETE FROM PAY_VALUTE WHERE ID_VPAY = 1"})},
        {"a currency payment changed", sql({"UPDATE PAY_VALUTE SET V_NDS = 100.38 WHERE ID_VPAY = 1"})},
        {"a new client", newClient},
        {"a load group's payment",
         inGroup(6, [](Attachment& db, Transaction& tx) { declarationOf(db, tx, "2/24"); })},
        {"a load group's new client", inGroup(9, newClient)},
        {"a load group's deleted payment", inGroup(5, sql({"DELETE FROM PAY_VALUTE WHERE ID_VPAY = 1"}))},
        {"a recompute", sql({"EXECUTE PROCEDURE RECALCVB(5)"})},
    };
    for (const auto& [rateName, changeRate] : kRateChanges) {
        for (const auto& [writeName, write] : writes) {
            for (const bool rateFirst : {true, false}) {
                for (const bool firstCommitsFirst : {true, false}) {
                    SCOPED_TRACE(std::string(rateName) + " / " + writeName +
                                 (rateFirst ? " / rate written first" : " / rate written second") +
                                 (firstCommitsFirst ? ", committed first" : ", committed second"));
                    restore();
                    ASSERT_EQ(readBalances(), ownBalances());
                    if (rateFirst)
                        overlap(changeRate, write, firstCommitsFirst);
                    else
                        overlap(write, changeRate, firstCommitsFirst);
                    expectBalancesRight();
                }
            }
        }
    }
}

// Two clerks writing one client's balance on one day: payments in both currencies, directly and
// in load groups, a receipt, and the manual recompute beside a payment. On two declarations of
// the day they never meet. Two payments on one declaration both hold it (VB_HOLD_GTD), so there
// they may meet: the refused clerk writes again after the other's commit.
TEST_F(RateOverlapTest, WritersOfOneClientsBalanceDoNotMeet) {
    using OnDeclaration = std::function<Write(const QString&)>;
    const auto roubles = [](const QString& declaration) -> Write {
        return [declaration](Attachment& db, Transaction& tx) {
            run(db, tx,
                "INSERT INTO PAY_RUBLE (ID_RPAY, ID_GTD, R_WHOPAID, R_NDS) VALUES (11, :G, 0, 250.25)",
                {{"G", declaration}});
        };
    };
    const auto pay = [](int id, const char* sum) -> OnDeclaration {
        return [id, sum](const QString& declaration) { return payFor5(id, sum, declaration); };
    };
    const auto group = [](const OnDeclaration& write) -> OnDeclaration {
        return [write](const QString& declaration) { return inGroup(5, write(declaration)); };
    };
    const auto always = [](const Write& write) -> OnDeclaration {
        return [write](const QString&) { return write; };
    };
    const Write receipt =
        sql({"INSERT INTO OPER_IN (NUM_PP_PKO, DATE_PP_PKO, ID_ORGANIZ, SUMMA_PP_PKO, STORNO) "
             "VALUES ('2', DATE '2024-01-12', 5, 5000, 12.5)"});
    const Write recompute = sql({"EXECUTE PROCEDURE RECALCVB(5)"});
    // The first writes on the declaration of 12.01 (with the paid one), the second on the
    // declaration given.
    const std::pair<const char*, OnDeclaration> pairs[][2] = {
        {{"payment", always(payFor5(11, "12.34"))}, {"payment", pay(12, "0.01")}},
        {{"payment", always(payFor5(11, "12.34"))}, {"rouble payment", roubles}},
        {{"group", always(inGroup(5, payFor5(11, "12.34")))}, {"group", group(pay(12, "7.77"))}},
        {{"group", always(inGroup(5, payFor5(11, "12.34")))}, {"payment", pay(12, "7.77")}},
        {{"receipt", always(receipt)}, {"payment", pay(12, "7.77")}},
        {{"recompute", always(recompute)}, {"payment", pay(12, "7.77")}},
        {{"payment", pay(12, "7.77")}, {"recompute", always(recompute)}},
        {{"deleted payment", always(sql({"DELETE FROM PAY_VALUTE WHERE ID_VPAY = 1"}))},
         {"payment", pay(12, "7.77")}},
    };
    for (const auto& pair : pairs) {
        for (const QString& declaration : {kIn2, kIn}) {
            for (const bool firstCommitsFirst : {true, false}) {
                const bool oneDeclaration = declaration == kIn;
                SCOPED_TRACE(std::string(pair[0].first) + " + " + pair[1].first +
                             (oneDeclaration ? " on one declaration" : " on two declarations") +
                             (firstCommitsFirst ? ", committed in order" : ", committed the other way"));
                restore();
                const Write first = pair[0].second(kIn);
                const Write second = pair[1].second(declaration);
                if (oneDeclaration)
                    overlapOrRetry(first, second, firstCommitsFirst);
                else
                    overlap(first, second, firstCommitsFirst);
                expectBalancesRight();
            }
        }
    }
}

// A payment of organisation 5 (on its declaration of 12.01, or on a new declaration of its card or
// of a new card of its contract) beside a clerk's re-date or move of that declaration, card or
// contract to organisation 6, in either order of writing and of committing. Where the two meet,
// the refused clerk writes again after the other's commit; either way every balance ends equal
// to its recomputation, the payment counted under the organisation and date that committed.
TEST_F(RateOverlapTest, APaymentBesideAMoveOfItsDeclarationIsCountedWhereTheDeclarationEndsUp) {
    const auto onNewCard = [](Attachment& db, Transaction& tx) {
        run(db, tx,
            "INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES ('3/24', 7, DATE '2024-01-01')");
        declarationOf(db, tx, "3/24");
    };
    const std::pair<const char*, Write> payments[] = {
        {"a currency payment", payFor5(11, "12.34")},
        {"a rouble payment", sql({"INSERT INTO PAY_RUBLE (ID_RPAY, ID_GTD, R_WHOPAID, R_NDS) "
                                  "VALUES (11, '10130010/120124/0000001', 0, 250.25)"})},
        {"a currency payment deleted", sql({"DELETE FROM PAY_VALUTE WHERE ID_VPAY = 1"})},
        {"a currency payment the broker takes over",
         sql({"UPDATE PAY_VALUTE SET V_WHOPAID = 1 WHERE ID_VPAY = 1"})},
        {"a load group's payment", inGroup(5, payFor5(11, "12.34"))},
        {"a payment on a new declaration of the card",
         [](Attachment& db, Transaction& tx) { declarationOf(db, tx, "1/24"); }},
        {"a payment on a new card of the contract", onNewCard},
        {"a load group's new card", inGroup(5, onNewCard)},
    };
    const std::pair<const char*, Write> moves[] = {
        {"the declaration re-dated",
         sql({"UPDATE GTD SET GTD_DATE = DATE '2024-01-25' WHERE ID_GTD = '10130010/120124/0000001'"})},
        {"the declaration moved to another client's card",
         sql({"UPDATE GTD SET ID_UCHCARD = '2/24' WHERE ID_GTD = '10130010/120124/0000001'"})},
        {"the card moved to another client's contract",
         sql({"UPDATE UCHCARD SET ID_DOG = 8 WHERE ID_UCHCARD = '1/24'"})},
        {"the contract moved to another client", sql({"UPDATE DOGOVOR SET ID_ORGANIZ = 6 WHERE ID_DOG = 7"})},
    };
    for (const auto& [paymentName, pay] : payments) {
        for (const auto& [moveName, move] : moves) {
            for (const bool paymentFirst : {true, false}) {
                for (const bool firstCommitsFirst : {true, false}) {
                    SCOPED_TRACE(std::string(paymentName) + " / " + moveName +
                                 (paymentFirst ? " / payment written first" : " / payment written second") +
                                 (firstCommitsFirst ? ", committed first" : ", committed second"));
                    restore();
                    if (paymentFirst)
                        overlapOrRetry(pay, move, firstCommitsFirst);
                    else
                        overlapOrRetry(move, pay, firstCommitsFirst);
                    expectBalancesRight();
                }
            }
        }
    }
}

// Each kind of write alone, on one workstation: the changes it adds leave every balance equal to
// its recomputation after each statement. A renumbered declaration, card, contract or client
// (alone, or moved or re-dated by the same statement, as a window writes every field by the old
// key) and a merge count what they carry once.
TEST_F(RateOverlapTest, EachWriteAddsWhatItChanges) {
    const char* const invoice =
        "INSERT INTO BF (NUM_BF, DATE_BF, ID_DOG, CLOSED) VALUES ('1', DATE '2024-01-20', 8, 1)";
    const char* const invoiceLine =
        "INSERT INTO BF_SOSTAV (NUM_BF, DATE_BF, STATIA, SUM_RUB, STATUS, ID_STAT) "
        "VALUES ('1', DATE '2024-01-20', 'Оформление', 300.33, 3, 1)";
    const std::pair<const char*, std::vector<const char*>> writes[] = {
        {"a currency payment moved to another client's declaration",
         {"UPDATE PAY_VALUTE SET ID_GTD = '10130010/250124/0000002' WHERE ID_VPAY = 1"}},
        {"a rouble payment moved to another client's declaration",
         {"UPDATE PAY_RUBLE SET ID_GTD = '10130010/120124/0000001' WHERE ID_RPAY = 1"}},
        {"a currency payment the client pays himself",
         {"UPDATE PAY_VALUTE SET V_WHOPAID = 1 WHERE ID_VPAY = 1"}},
        {"a rouble payment the broker takes over",
         {"UPDATE PAY_RUBLE SET R_WHOPAID = 1 WHERE ID_RPAY = 1",
          "UPDATE PAY_RUBLE SET R_WHOPAID = 0, R_NDS = 999.99 WHERE ID_RPAY = 1"}},
        {"a payment's order link alone", {"UPDATE PAY_VALUTE SET V_NDS = V_NDS WHERE ID_VPAY = 1"}},
        {"a receipt reversed, moved and deleted",
         {"UPDATE OPER_IN SET STORNO = 100.01 WHERE ID_ORGANIZ = 5",
          "UPDATE OPER_IN SET ID_ORGANIZ = 6, NUM_PP_PKO = '3', SUMMA_PP_PKO = 5 WHERE ID_ORGANIZ = 5",
          "DELETE FROM OPER_IN WHERE NUM_PP_PKO = '3'"}},
        {"a declaration moved to another client's card",
         {"UPDATE GTD SET ID_UCHCARD = '2/24' WHERE ID_GTD = '10130010/120124/0000001'"}},
        {"a declaration deleted", {"DELETE FROM GTD WHERE ID_GTD = '10130010/250124/0000002'"}},
        {"a declaration renumbered, with a new date, onto another client's card and back",
         {"UPDATE GTD SET ID_GTD = '10130010/250124/0000009' WHERE ID_GTD = '10130010/250124/0000002'",
          "UPDATE GTD SET ID_GTD = '10130010/120124/0000009', GTD_DATE = DATE '2024-01-12' "
          "WHERE ID_GTD = '10130010/250124/0000009'",
          "UPDATE GTD SET ID_GTD = '10130010/120124/0000008', ID_UCHCARD = '1/24' "
          "WHERE ID_GTD = '10130010/120124/0000009'",
          "UPDATE GTD SET ID_GTD = '10130010/250124/0000002', ID_UCHCARD = '2/24', GTD_DATE = DATE "
          "'2024-01-25', GTD_TYPE = 'ИМ 40' WHERE ID_GTD = '10130010/120124/0000008'"}},
        {"a card renumbered, onto another client's contract and back",
         {"UPDATE UCHCARD SET ID_UCHCARD = '7/24' WHERE ID_UCHCARD = '1/24'",
          "UPDATE UCHCARD SET ID_UCHCARD = '8/24', ID_DOG = 8 WHERE ID_UCHCARD = '7/24'",
          "UPDATE UCHCARD SET ID_UCHCARD = '1/24', ID_DOG = 7 WHERE ID_UCHCARD = '8/24'"}},
        {"a contract with an invoice renumbered, to another client and back",
         {invoice, invoiceLine, "UPDATE DOGOVOR SET ID_DOG = 18 WHERE ID_DOG = 8",
          "UPDATE DOGOVOR SET ID_DOG = 28, ID_ORGANIZ = 5 WHERE ID_DOG = 18",
          "UPDATE VIEWDOGOVOR SET ID_DOG = 8, ID_ORGANIZ = 6 WHERE ID_DOG = 28"}},
        {"a client renumbered and back",
         {"UPDATE ORGANIZ SET ID_ORGANIZ = 15 WHERE ID_ORGANIZ = 5",
          "UPDATE V_ORGANIZ SET ID_ORGANIZ = 5 WHERE ID_ORGANIZ = 15"}},
        {"an invoice issued, renumbered and taken back",
         {invoice, invoiceLine, "UPDATE BF SET NUM_BF = '2', DATE_BF = DATE '2024-01-21'",
          "UPDATE BF SET CLOSED = 0"}},
        {"a client with an invoice merged into another",
         {invoice, invoiceLine, "UPDATE OPER_IN SET NUM_PP_PKO = '2' WHERE ID_ORGANIZ = 6",
          "EXECUTE PROCEDURE ORGANIZ_MERGE(5, 6)"}},
        {"a contract with an invoice merged into another client's",
         {invoice, invoiceLine, "EXECUTE PROCEDURE DOGOVOR_MERGE(7, 8)"}},
    };
    for (const auto& [name, statements] : writes) {
        SCOPED_TRACE(name);
        restore();
        for (const char* statement : statements) {
            SCOPED_TRACE(statement);
            exec(QString::fromUtf8(statement));
            expectBalancesRight();
        }
    }
}

// A client merged into another, or a contract into another client's, while a clerk issues an
// invoice of a contract the merge moves or keeps, in either order of writing and of committing:
// both are committed, or the later is refused for a row the other holds (the program's "try
// again") and writes again after the other's commit. Every balance ends right, the invoice
// counted under the client its contract ends up with.
TEST_F(RateOverlapTest, AMergeBesideAnInvoiceCountsTheInvoiceWhereItsContractEndsUp) {
    const auto invoice = [](int contract) -> Write {
        return [contract](Attachment& db, Transaction& tx) {
            run(db, tx,
                "INSERT INTO BF (NUM_BF, DATE_BF, ID_DOG, CLOSED) VALUES (:N, DATE '2024-01-20', :DOG, 1)",
                {{"N", QString::number(contract)}, {"DOG", contract}});
            run(db, tx,
                "INSERT INTO BF_SOSTAV (NUM_BF, DATE_BF, STATIA, SUM_RUB, STATUS, ID_STAT) "
                "VALUES (:N, DATE '2024-01-20', 'Оформление', 300.33, 3, :ID)",
                {{"N", QString::number(contract)}, {"ID", contract}});
        };
    };
    const struct {
        const char* name;
        int contract;
    } invoices[] = {{"an invoice of the other client's contract", 8},
                    {"an invoice of the client's contract", 7}};
    const struct {
        const char* name;
        Write write;
        int contractAway; // no invoice is written on it after the merge
    } merges[] = {
        {"the other client merged into the client",
         sql({"UPDATE OPER_IN SET NUM_PP_PKO = '2' WHERE ID_ORGANIZ = 6",
              "EXECUTE PROCEDURE ORGANIZ_MERGE(5, 6)"}),
         0},
        {"the client merged into the other",
         sql({"UPDATE OPER_IN SET NUM_PP_PKO = '2' WHERE ID_ORGANIZ = 6",
              "EXECUTE PROCEDURE ORGANIZ_MERGE(6, 5)"}),
         0},
        {"the client's contract merged into the other client's",
         sql({"EXECUTE PROCEDURE DOGOVOR_MERGE(8, 7)"}), 7},
    };
    for (const auto& [invoiceName, contract] : invoices) {
        const Write issue = invoice(contract);
        for (const auto& [mergeName, merge, contractAway] : merges) {
            if (contract == contractAway) continue;
            for (const bool invoiceFirst : {true, false}) {
                for (const bool firstCommitsFirst : {true, false}) {
                    SCOPED_TRACE(std::string(invoiceName) + " / " + mergeName +
                                 (invoiceFirst ? " / invoice written first" : " / invoice written second") +
                                 (firstCommitsFirst ? ", committed first" : ", committed second"));
                    restore();
                    if (invoiceFirst)
                        overlapOrRetry(issue, merge, firstCommitsFirst);
                    else
                        overlapOrRetry(merge, issue, firstCommitsFirst);
                    expectBalancesRight();
                }
            }
        }
    }
}

// As the program writes (waiting for a row another holds): an invoice issued while a merge of its
// client, still open, takes the client away or keeps it waits for the merge. Once the merge
// commits, the invoice is committed, or refused with a lock conflict (the program's "try again")
// or the program's message that the record was changed, and issued again; never with an error of
// the engine's own ("cannot update erased record"). Every balance ends right.
TEST_F(RateOverlapTest, AnInvoiceWaitingForAMergeOfItsClientEndsWithTheProgramsMessage) {
    // An invoice of the client's contract drawn up before, issued now.
    const Write invoice = sql({"UPDATE BF SET CLOSED = 1 WHERE NUM_BF = '8'"});
    for (const char* merge :
         {"EXECUTE PROCEDURE ORGANIZ_MERGE(5, 6)", "EXECUTE PROCEDURE ORGANIZ_MERGE(6, 5)"}) {
        SCOPED_TRACE(merge);
        restore();
        exec("INSERT INTO BF (NUM_BF, DATE_BF, ID_DOG, CLOSED) VALUES ('8', DATE '2024-01-20', 8, 0)");
        exec("INSERT INTO BF_SOSTAV (NUM_BF, DATE_BF, STATIA, SUM_RUB, STATUS, ID_STAT) "
             "VALUES ('8', DATE '2024-01-20', 'Оформление', 300.33, 3, 8)");
        Attachment merger = secondAttachment();
        Attachment clerk = secondAttachment();
        const int clerkConnection =
            clerk.scalar(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).toInt();
        Transaction mergeTx = merger.begin();
        run(merger, mergeTx, "UPDATE OPER_IN SET NUM_PP_PKO = '2' WHERE ID_ORGANIZ = 6");
        run(merger, mergeTx, merge);
        std::optional<orv::fb::ErrorCategory> refused;
        std::string message;
        QString text;
        std::thread writer([&] {
            try {
                Transaction tx = clerk.begin();
                invoice(clerk, tx);
                tx.commit();
            } catch (const orv::fb::Error& e) {
                refused = e.category();
                message = e.what();
                text = e.exceptionText();
            }
        });
        // The merge commits once the invoice's statement is under way (waiting for it).
        for (int i = 0; i < 200; ++i) {
            if (scalar("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = :A AND MON$STATE = 1",
                       {{"A", clerkConnection}})
                    .toInt() > 0)
                break;
            QThread::msleep(10);
        }
        QThread::msleep(100);
        mergeTx.commit();
        writer.join();
        if (refused) {
            EXPECT_TRUE(*refused == orv::fb::ErrorCategory::LockConflict ||
                        *refused == orv::fb::ErrorCategory::Deadlock ||
                        (*refused == orv::fb::ErrorCategory::UserException &&
                         text == QStringLiteral("Запись изменена другим пользователем. Перечитайте данные и "
                                                "повторите операцию.")))
                << message;
            Transaction again = clerk.begin();
            EXPECT_NO_THROW(invoice(clerk, again));
            EXPECT_NO_THROW(again.commit());
        }
        expectBalancesRight();
    }
}

// The rows of changes a rebuild leaves: one a declaration date with the broker's dollars, the
// rouble part in the balance row; the balance read stays the same.
TEST_F(RateOverlapTest, ARecomputeFoldsTheChangesIntoOneRowADate) {
    for (const char* s : {"INSERT INTO PAY_VALUTE (ID_VPAY, ID_GTD, V_WHOPAID, V_NDS) "
                          "VALUES (11, '10130010/120124/0000001', 0, 0.5)",
                          "UPDATE PAY_VALUTE SET V_NDS = 0.25 WHERE ID_VPAY = 11",
                          "INSERT INTO OPER_IN (NUM_PP_PKO, DATE_PP_PKO, ID_ORGANIZ, SUMMA_PP_PKO) "
                          "VALUES ('2', DATE '2024-01-12', 5, 10)"})
        exec(QString::fromUtf8(s));
    const QMap<int, QString> before = readBalances();
    EXPECT_EQ(before, ownBalances());
    EXPECT_EQ(text("SELECT COUNT(*) FROM VB_SUMS WHERE ID_ORGANIZ = 5"), QStringLiteral("4"));
    exec("EXECUTE PROCEDURE RECALCVB(5)");
    EXPECT_EQ(readBalances(), before);
    EXPECT_EQ(text("SELECT LIST(GTD_DATE || ' ' || R_SUM || ' ' || V_SUM) FROM VB_SUMS WHERE ID_ORGANIZ = 5"),
              QStringLiteral("2024-01-12 0.00 100.62"));
    EXPECT_EQ(text("SELECT VIRT_SUMMA FROM ORGANIZ_VB WHERE ID_ORGANIZ = 5"), QStringLiteral("100010.00"));
}

} // namespace
} // namespace orv::dbtest
