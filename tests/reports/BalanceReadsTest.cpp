// Every balance the program shows, checks a payment against or prints is read from one committed
// state. Another workstation rebuilds a client's balance (RECALCVB) and commits, again and again,
// without changing it; a balance summed over rows that such a commit replaces, read while it
// lands, must still be the committed figure, never one counted partly before and partly after.
// The reads and the rebuilds run on two attachments of the embedded engine.

#include "../app/dm/DmFixture.h"

#include "accounting/payments/VirtualAccountCheck.h"
#include "platform/fb/Attachment.h"
#include "reports/PaymentReports.h"
#include "reports/ReportSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace orv::reports::test {
namespace {

using orv::Decimal;

constexpr int kClient = 1; // Альфа of the seed
constexpr int kDays = 200;

// The client's broker paid US dollars on declarations of many days, each priced at that day's
// rate, and received roubles: a balance summed over one row a day.
void manyDaysOfDollars(orv::fb::Attachment& db) {
    orv::fb::TransactionGuard tx(db);
    db.executeImmediate(tx, QStringLiteral(R"(EXECUTE BLOCK AS
DECLARE I INTEGER = 0;
DECLARE D DATE;
DECLARE G VARCHAR(26);
BEGIN
  WHILE (I < %1) DO
  BEGIN
    D = DATEADD(I DAY TO DATE '2023-01-02');
    G = '10001010/' || LPAD(I, 6, '0') || '/9' || LPAD(I, 6, '0');
    INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (:D, '840', 70.1234 + :I / 100.0, 1);
    INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE) VALUES (:G, 'K10-1', :D);
    INSERT INTO PAY_VALUTE (ID_VPAY, ID_GTD, V_WHOPAID, V_NDS) VALUES (1000 + :I, :G, 0, 10.37 + :I);
    I = I + 1;
  END
END)")
                                .arg(kDays));
    db.exec(tx,
            QStringLiteral("INSERT INTO OPER_IN (NUM_PP_PKO, DATE_PP_PKO, ID_ORGANIZ, SUMMA_PP_PKO) "
                           "VALUES ('1', DATE '2023-01-01', :ORG, 5000000)"),
            {{QStringLiteral("ORG"), kClient}});
    db.exec(tx, QStringLiteral("EXECUTE PROCEDURE RECALCVB(:ORG)"), {{QStringLiteral("ORG"), kClient}});
    tx.commit();
}

// The other workstation: rebuilds the client's balance and commits, until stopped.
class Rebuilds {
public:
    explicit Rebuilds(const orv::test::TestDatabase& database)
        : m_thread([this, params = database.connectParams()] {
              try {
                  orv::fb::Attachment db(params);
                  while (!m_stop) {
                      orv::fb::TransactionGuard tx(db);
                      db.exec(tx, QStringLiteral("EXECUTE PROCEDURE RECALCVB(:ORG)"),
                              {{QStringLiteral("ORG"), kClient}});
                      tx.commit();
                      ++m_commits;
                  }
              } catch (const std::exception& e) {
                  m_failure = QString::fromUtf8(e.what());
                  m_stop = true;
              }
          }) {}
    ~Rebuilds() {
        m_stop = true;
        m_thread.join();
    }
    int commits() const { return m_commits; }
    bool stopped() const { return m_stop; }
    QString failure() const { return m_failure; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_commits{0};
    QString m_failure;
    std::thread m_thread;
};

TEST(BalanceReads, ReadsBesideCommittingRebuildsSeeOnlyTheCommittedBalance) {
    orv::dmtest::DmFixture f;
    orv::fb::Attachment& db = f.database.attachment();
    manyDaysOfDollars(db);
    const Decimal committed =
        db.scalar(QStringLiteral("SELECT VIRT_SUMMA FROM V_ORGANIZ_VB WHERE ID_ORGANIZ = :ORG"),
                  {{QStringLiteral("ORG"), kClient}})
            .toDecimal();
    ASSERT_LT(committed, Decimal::parse(QStringLiteral("4000000")));

    auto dm = f.makeModule();
    orv::test::RecordingProgress progress;
    dm->DMCreate(progress);
    ASSERT_EQ(dm->qOrganizVB->fieldByName(QStringLiteral("ID_ORGANIZ")).asInteger(), kClient);
    ReportSession session(db, *f.settings);

    const struct {
        const char* what;
        std::function<Decimal()> read;
    } readers[] = {
        {"the check before a broker's payment",
         [&] { return orv::accounting::ReadVirtualBalance(db, kClient).balance; }},
        {"the main window's and the client page's balance",
         [&] {
             orv::dm::TDM::ReopenQuery(*dm->qOrganizVB);
             return dm->qOrganizVB->fieldByName(QStringLiteral("VIRT_SUMMA")).asDecimal();
         }},
        {"the report of all balances",
         [&] {
             PrepareVBSums(session, 0);
             orv::data::Query& q = session.qReport();
             for (int r = 0; r < q.recordCount(); ++r)
                 if (q.record(r).value(QStringLiteral("NAME_ORGANIZ")).toString() == QStringLiteral("Альфа"))
                     return Decimal::parse(q.record(r).value(QStringLiteral("VIRT_SUMMA")).toString());
             return Decimal();
         }},
    };
    Rebuilds rebuilds(f.database);
    for (const auto& reader : readers) {
        SCOPED_TRACE(reader.what);
        // Reads for as long as the other workstation commits a number of rebuilds.
        const int until = rebuilds.commits() + 50;
        int reads = 0;
        QStringList wrong;
        while (rebuilds.commits() < until && !rebuilds.stopped()) {
            const Decimal read = reader.read();
            ++reads;
            if (read != committed) wrong << read.toString();
        }
        EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " of " << reads << " reads were never committed ("
                                     << committed.toString().toStdString()
                                     << "): " << wrong.mid(0, 10).join(QStringLiteral(", ")).toStdString();
        EXPECT_GT(reads, 0);
    }
    EXPECT_TRUE(rebuilds.failure().isEmpty()) << rebuilds.failure().toStdString();
}

} // namespace
} // namespace orv::reports::test
