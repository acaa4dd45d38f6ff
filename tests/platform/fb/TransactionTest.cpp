/*
 * Checks that transactions end as asked on each path out: rollback, a guard left by an exception,
 * destruction, replacement and commit. It also covers commitRetaining, what readers in another
 * attachment see under read committed and snapshot isolation, refusal of writes in a read-only
 * transaction, and the default options as the engine reports them. The fixture helpers count
 * PARENT rows outside any test transaction and insert a parent by ID.
 */
#include "FbTestSchema.h"

#include "platform/fb/Error.h"

using namespace orv::fb;

namespace orv::fb::test {
namespace {

class TransactionTest : public FbTest {
protected:
    // Counts PARENT rows through the overload of scalar that takes no transaction, so it sees only
    // committed rows.
    int parents() { return att().scalar(QStringLiteral("SELECT COUNT(*) FROM PARENT")).toInt(); }
    void addParent(Transaction& tx, int id) {
        att().exec(tx, QStringLiteral("INSERT INTO PARENT (ID, NAME) VALUES (:ID, :NAME)"),
                   {{"ID", id}, {"NAME", QStringLiteral("П%1").arg(id)}});
    }
};

// Every exit reuses ID 1, 2 or 3, and after each one both PARENT and VALS must be empty. The final
// committed guard shows that an insert does persist, so the zeros are not caused by failed
// inserts.
TEST_F(TransactionTest, EveryWayOutButCommitLeavesNothing) {
    const std::vector<std::pair<const char*, std::function<void()>>> exits = {
        {"rollback",
         [&] {
             Transaction tx = att().begin();
             addParent(tx, 1);
             att().exec(tx, QStringLiteral("INSERT INTO VALS (ID, V_MEMO) VALUES (1, :M)"),
                        {{"M", QStringLiteral("текст")}});
             tx.rollback();
             EXPECT_FALSE(tx.isActive());
         }},
        {"guard left by an exception",
         [&] {
             try {
                 TransactionGuard g(att());
                 addParent(g, 1);
                 // The second insert of ID 1 throws, so the guard is destroyed uncommitted while
                 // the exception unwinds.
                 addParent(g, 1); // duplicate: throws
             } catch (const Error&) {
             }
         }},
        {"destroyed without commit",
         [&] {
             Transaction tx(att());
             addParent(tx, 2);
         }},
        {"replaced by another transaction",
         [&] {
             Transaction tx(att());
             addParent(tx, 3);
             // Assigning a new transaction drops the one holding parent 3 without committing it;
             // the new transaction commits nothing.
             tx = att().begin();
             tx.commit();
         }},
    };
    for (const auto& [name, run] : exits) {
        run();
        EXPECT_EQ(parents(), 0) << name;
        EXPECT_EQ(att().scalar(QStringLiteral("SELECT COUNT(*) FROM VALS")).toInt(), 0) << name;
    }
    TransactionGuard g(att());
    addParent(g, 4);
    g.commit();
    EXPECT_EQ(parents(), 1);
}

TEST_F(TransactionTest, CommitRetainingKeepsGoing) {
    Transaction tx = att().begin();
    addParent(tx, 1);
    // commitRetaining makes parent 1 permanent while tx stays usable, so the later rollback can
    // undo only parent 2.
    tx.commitRetaining();
    EXPECT_TRUE(tx.isActive());
    addParent(tx, 2);
    tx.rollback();
    EXPECT_EQ(parents(), 1); // the retained commit stays
}

TEST_F(TransactionTest, IsolationDecidesWhatOthersSee) {
    Attachment other = db->attach();
    Transaction readCommitted(other, TransactionOptions::readOnlyCommitted());
    Transaction snapshot(other, TransactionOptions::snapshot().withReadOnly());
    const QString count = QStringLiteral("SELECT COUNT(*) FROM PARENT");
    // The snapshot is read before the writer starts, so its view is fixed without the writer's
    // row.
    EXPECT_EQ(other.scalar(snapshot, count).toInt(), 0); // the snapshot starts here

    Transaction writer = att().begin();
    addParent(writer, 1);
    EXPECT_EQ(other.scalar(readCommitted, count).toInt(), 0); // not committed yet
    writer.commit();
    EXPECT_EQ(other.scalar(readCommitted, count).toInt(), 1);
    EXPECT_EQ(other.scalar(snapshot, count).toInt(), 0);
}

TEST_F(TransactionTest, ReadOnlyRefusesWrites) {
    Transaction tx(att(), TransactionOptions::readOnlyCommitted());
    EXPECT_THROW(addParent(tx, 1), Error);
    tx.rollback();
    EXPECT_EQ(parents(), 0);
}

TEST_F(TransactionTest, OptionsDefaultToReadCommittedWithATimeOut) {
    const TransactionOptions o;
    EXPECT_EQ(o.isolation, TransactionOptions::Isolation::ReadCommitted);
    EXPECT_FALSE(o.readOnly);
    EXPECT_EQ(o.lockWait, TransactionOptions::LockWait::Wait);
    EXPECT_EQ(o.lockTimeoutSeconds, 10);

    // The engine sees what was asked: read committed, record version, wait with the time-out.
    Transaction tx(att());
    // Reads the engine's monitoring row for this very transaction to confirm the default options
    // reached the engine, including the 10-second lock wait and read-write mode.
    const ResultSet r = att().query(
        tx, QStringLiteral("SELECT MON$ISOLATION_MODE, MON$LOCK_TIMEOUT, MON$READ_ONLY FROM MON$TRANSACTIONS "
                           "WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION"));
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.value(0, 0).toInt(), 2); // read committed, record version
    EXPECT_EQ(r.value(0, 1).toInt(), 10);
    EXPECT_EQ(r.value(0, 2).toInt(), 0);
}

} // namespace
} // namespace orv::fb::test
