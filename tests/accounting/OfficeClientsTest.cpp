// Four workstations of an office writing at once to one database (a server one in the server
// run): organisations, contracts, cards, declarations and customs-card payment orders through
// the program's own key procedures and statements, and one shared row edited by all four
// through the dataset layer. No number is given twice or lost, and no update is lost.

#include "accounting/KeyProcedures.h"
#include "accounting/card/CardStatements.h"
#include "accounting/invoices/InvoiceIssue.h"
#include "accounting/rates/KursRoutines.h"
#include "app/dm/CardPayments.h"
#include "platform/core/Decimal.h"
#include "platform/data/DataError.h"
#include "platform/data/Query.h"
#include "platform/fb/Error.h"
#include "platform/fb/Transaction.h"
#include "platform/fb/Value.h"
#include "support/db/TestDatabase.h"

#include <QSet>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace {

constexpr int kClients = 4;
constexpr int kRounds = 8;
const QDate kDay(2024, 3, 15);

struct Made {
    QList<int> organisations, contracts;
    QStringList contractNumbers, cards, declarations, orders;
    int edits = 0;      // increments of the shared row that went through
    int refusals = 0;   // posts refused because another workstation changed the row first
    QStringList errors; // anything else
};

// One increment of ADR_ADD (a number as text) of organisation 999999 as a user does it: read the row,
// edit, post; a post refused because the row changed meanwhile is read again and repeated.
void incrementShared(orv::fb::Attachment& db, Made& made) {
    orv::data::Query q(&db,
                       QStringLiteral("SELECT ID_ORGANIZ, ADR_ADD FROM ORGANIZ WHERE ID_ORGANIZ = 999999"));
    q.setKeyFields(QStringLiteral("ID_ORGANIZ"));
    q.setUpdateTable(QStringLiteral("ORGANIZ"));
    for (int attempt = 0; attempt < 200; ++attempt) {
        q.close();
        q.open();
        if (q.isEmpty()) {
            // A read-committed read may miss a row another workstation is committing a new
            // version of at that moment; the row is read again, as a user would refresh.
            ++made.refusals;
            continue;
        }
        q.edit();
        const int n = q.fieldByName(QStringLiteral("ADR_ADD")).value().toString().toInt();
        q.fieldByName(QStringLiteral("ADR_ADD")).setValue(QString::number(n + 1));
        try {
            q.post();
            ++made.edits;
            return;
        } catch (const orv::data::DataError& e) {
            if (e.kind() != orv::data::DataError::Kind::RecordChanged) throw;
            ++made.refusals;
        } catch (const orv::fb::Error& e) {
            // The other workstation's change was not committed yet when ours arrived.
            if (e.category() != orv::fb::ErrorCategory::LockConflict &&
                e.category() != orv::fb::ErrorCategory::Deadlock)
                throw;
            ++made.refusals;
        }
        q.cancel();
    }
    made.errors << QStringLiteral("the shared row was never written");
}

void workstation(const orv::fb::ConnectParams& params, int client, Made& made) {
    try {
        orv::fb::Attachment db(params);
        for (int r = 0; r < kRounds; ++r) {
            const int org = orv::accounting::GenerateID(db, QStringLiteral("ORGANIZATION"));
            db.exec(QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (:I, :N)"),
                    {{"I", org}, {"N", QStringLiteral("Клиент %1-%2").arg(client).arg(r)}});
            made.organisations << org;

            const int dog = orv::accounting::GenerateID(db, QStringLiteral("DOGOVOR"));
            const QString number = orv::accounting::GenerateDogovorNumber(db, QStringLiteral("0123"));
            db.exec(QStringLiteral(
                        "INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (:I, :O, :N, '02')"),
                    {{"I", dog}, {"O", org}, {"N", number}});
            made.contracts << dog;
            made.contractNumbers << number;

            const QString card = orv::card::GenerateUchCardNumber(db, dog, kDay);
            db.exec(
                QStringLiteral("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES (:C, :D, :T)"),
                {{"C", card}, {"D", dog}, {"T", kDay}});
            made.cards << card;

            const QString gtd =
                QStringLiteral("10216100/150324/%1").arg(client * 1000 + r, 7, 10, QLatin1Char('0'));
            orv::fb::TransactionGuard tx(db);
            db.exec(
                tx,
                QStringLiteral(
                    "INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE, GTD_TYPE) VALUES (:G, :C, :T, 'ИМ 40')"),
                {{"G", gtd}, {"C", card}, {"T", kDay}});
            const auto order =
                orv::dm::InsertCardPayment(db, tx, orv::dm::CardPaymentKind::PP, gtd,
                                           {orv::Decimal::parse(QStringLiteral("100.50"))}, kDay);
            tx.commit();
            made.declarations << gtd;
            made.orders << order.number;

            incrementShared(db, made);
        }
    } catch (const std::exception& e) {
        made.errors << QString::fromUtf8(e.what());
    }
}

template <typename T> QList<T> duplicatesOf(const QList<T>& all) {
    QSet<T> seen;
    QList<T> twice;
    for (const T& v : all) {
        if (seen.contains(v)) twice << v;
        seen.insert(v);
    }
    return twice;
}

TEST(OfficeClients, FourWorkstationsWritingAtOnce) {
    orv::test::TestDatabase db;
    db.attachment().exec(QStringLiteral(
        "INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, ADR_ADD) VALUES (999999, 'Общая', '0')"));
    const orv::fb::ConnectParams params = db.connectParams();

    Made made[kClients];
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c)
        threads.emplace_back(workstation, params, c, std::ref(made[c]));
    for (std::thread& t : threads)
        t.join();

    Made all;
    for (const Made& m : made) {
        EXPECT_TRUE(m.errors.isEmpty()) << m.errors.join(QLatin1Char('\n')).toStdString();
        all.organisations << m.organisations;
        all.contracts << m.contracts;
        all.contractNumbers << m.contractNumbers;
        all.cards << m.cards;
        all.declarations << m.declarations;
        all.orders << m.orders;
        all.edits += m.edits;
        all.refusals += m.refusals;
    }
    const int total = kClients * kRounds;
    ASSERT_EQ(all.orders.size(), total);

    // No number given twice.
    EXPECT_TRUE(duplicatesOf(all.organisations).isEmpty());
    EXPECT_TRUE(duplicatesOf(all.contracts).isEmpty());
    EXPECT_TRUE(duplicatesOf(all.contractNumbers).isEmpty())
        << all.contractNumbers.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(duplicatesOf(all.cards).isEmpty()) << all.cards.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(duplicatesOf(all.orders).isEmpty()) << all.orders.join(QLatin1Char(' ')).toStdString();

    // Nothing lost: every row a workstation was told it made is there, and the day's payment
    // orders run from 1 without a gap.
    orv::fb::Attachment& check = db.attachment();
    auto count = [&](const QString& sql) { return check.scalar(sql).toInt(); };
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM ORGANIZ WHERE NAME_ORGANIZ STARTING WITH 'Клиент '")),
        total);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT NUM_DOG) FROM DOGOVOR")), total);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM UCHCARD")), total);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GTD")), total);
    QStringList expected;
    for (int i = 1; i <= total; ++i)
        expected << QStringLiteral("ТК-%1").arg(i, 7, 10, QLatin1Char('0'));
    QStringList stored;
    const orv::fb::ResultSet rows = check.query(
        QStringLiteral("SELECT PP_NUMBER FROM PP WHERE PP_DATE = :D ORDER BY PP_NUMBER"), {{"D", kDay}});
    for (const auto& row : rows.rows())
        stored << row.at(0).toString();
    EXPECT_EQ(stored, expected);
    QStringList sortedOrders = all.orders;
    sortedOrders.sort();
    EXPECT_EQ(sortedOrders, expected);

    // No update lost: every increment that went through is in the shared row.
    EXPECT_EQ(all.edits, total);
    EXPECT_EQ(
        check.scalar(QStringLiteral("SELECT ADR_ADD FROM ORGANIZ WHERE ID_ORGANIZ = 999999")).toString(),
        QString::number(total));
    std::printf("shared row: %d posts refused because another workstation changed it first\n", all.refusals);
}

// ---- One row written by two workstations at once ----

// Workstation A has written the row (not committed yet) when workstation B, on a connection of
// its own, looks for it, finds none and inserts it: B's insert waits on A's row. Then A commits.
// `b` runs on its own thread; returns once it has ended.
void raceWithCommittedRow(orv::test::TestDatabase& db, const QString& insertOfA,
                          const orv::fb::Params& params, const std::function<void(orv::fb::Attachment&)>& b,
                          QString& failure) {
    const orv::fb::ConnectParams connect = db.connectParams();
    orv::fb::Attachment a(connect);
    orv::fb::Attachment other(connect);
    orv::fb::TransactionGuard txA(a);
    a.exec(txA, insertOfA, params);
    std::thread thread([&] {
        try {
            b(other);
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
    });
    // B's insert is held by A's row: a statement of B's connection is running.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    bool waiting = false;
    while (!waiting && std::chrono::steady_clock::now() < until) {
        // The monitoring tables keep one picture per transaction: each look is a transaction of its own.
        orv::fb::TransactionGuard look(db.attachment());
        waiting = db.attachment()
                      .scalar(look, QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 "
                                                   "AND MON$SQL_TEXT STARTING WITH 'INSERT' "
                                                   "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION"))
                      .toInt() > 0;
        if (!waiting) QThread::msleep(20);
    }
    txA.commit();
    thread.join();
    EXPECT_TRUE(waiting) << "the second insert never waited on the first";
}

// Two clerks enter the same day's rate of a currency. The second, whose look found no rate,
// is asked with both rates named and writes over the first only when she says so; a rate
// loaded by a download (no question) takes the place of the one stored meanwhile.
TEST(OfficeClients, TheSameRateEnteredAtOnceIsAskedAboutNeverADuplicateKey) {
    const orv::Decimal first = orv::Decimal::parse(QStringLiteral("92.5"));
    const orv::Decimal second = orv::Decimal::parse(QStringLiteral("93.1"));
    struct Case {
        const char* what;
        std::optional<bool> answer; // none: no question (a download)
        bool written;
        orv::Decimal stored;
    };
    const Case cases[] = {
        {"replace", true, true, second},
        {"keep", false, false, first},
        {"download", std::nullopt, true, second},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        orv::test::TestDatabase db;
        QString failure;
        QList<orv::Decimal> asked;
        bool written = !c.written;
        raceWithCommittedRow(
            db,
            QStringLiteral("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (:D, '840', :K, 1)"),
            {{"D", kDay}, {"K", first}},
            [&](orv::fb::Attachment& other) {
                orv::rates::KursStoredMeanwhile meanwhile;
                if (c.answer)
                    meanwhile = [&](const orv::Decimal& stored, int units) {
                        asked << stored << orv::Decimal::fromInt(units);
                        return *c.answer;
                    };
                written =
                    orv::rates::setKurs(other, QStringLiteral("840"), 1, second, kDay, nullptr, meanwhile);
            },
            failure);
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        EXPECT_EQ(written, c.written);
        if (c.answer) {
            EXPECT_EQ(asked, (QList<orv::Decimal>{first.rescaled(4), orv::Decimal::fromInt(1)}));
        }
        EXPECT_EQ(db.attachment()
                      .scalar(QStringLiteral("SELECT KURS FROM KURS WHERE DATE_KURS = :D AND ID_VAL = '840'"),
                              {{"D", kDay}})
                      .toDecimal(),
                  c.stored.rescaled(4));
    }
}

// A row that two workstations add at once where the program looks for it first: a currency a
// rate file names (the second finds it there and goes on) and the stored copy of an invoice
// printed at two places (the later copy takes the place of the earlier one).
TEST(OfficeClients, ARowAddedAtOnceByTwoWorkstationsIsThereOnce) {
    const QDate day(2024, 3, 15);
    struct Case {
        const char* what;
        QString setup;
        QString insertOfA;
        orv::fb::Params params;
        std::function<void(orv::fb::Attachment&)> b;
        QString check;
        QByteArray expected;
    };
    const Case cases[] = {
        {"currency",
         QString(),
         QStringLiteral("INSERT INTO VALUTA (ID_VAL, NAME_VAL, MARKED) VALUES ('999', :N, 0)"),
         {{"N", QStringLiteral("Первая")}},
         [](orv::fb::Attachment& other) {
             orv::rates::EnsureValuta(other, QStringLiteral("999"), QStringLiteral("Вторая"));
         },
         QStringLiteral("SELECT NAME_VAL FROM VALUTA WHERE ID_VAL = '999'"),
         QByteArray("Первая")},
        {"invoice copy",
         QStringLiteral("INSERT INTO BF (NUM_BF, DATE_BF) VALUES ('77', '2024-03-15')"),
         QStringLiteral("INSERT INTO BF_REPORT (NUM_BF, DATE_BF, REPORT) VALUES ('77', '2024-03-15', :R)"),
         {{"R", QByteArray("first")}},
         [day](orv::fb::Attachment& other) {
             orv::fb::TransactionGuard tx(other);
             orv::accounting::invoices::StoreReportCopy(other, tx, {QStringLiteral("77"), day},
                                                        QByteArray("second"));
             tx.commit();
         },
         QStringLiteral("SELECT REPORT FROM BF_REPORT WHERE NUM_BF = '77'"),
         QByteArray("second")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        orv::test::TestDatabase db;
        if (!c.setup.isEmpty()) db.attachment().exec(c.setup);
        QString failure;
        raceWithCommittedRow(db, c.insertOfA, c.params, c.b, failure);
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        EXPECT_EQ(db.attachment()
                      .scalar(QStringLiteral("SELECT COUNT(*) FROM (") + c.check + QLatin1Char(')'))
                      .toInt(),
                  1);
        EXPECT_EQ(db.attachment().scalar(c.check).toBytes(), c.expected);
    }
}

} // namespace
