/*
 * Exercises the Firebird error wrapper by making real statements fail against the shared test
 * schema. Each resulting Error is checked for its category, the table, column, constraint,
 * privilege or exception it names, its status codes, and its SQL code and state. ErrorTest seeds
 * one PARENT row and one CHILD row pointing at it, so the duplicate, foreign-key and not-null
 * cases have something to collide with. errorOf runs one statement in its own transaction and
 * hands back what it threw. Later tests build Errors straight from status vectors, put context in
 * front of a message, and check how ConnectParams tells a remote name from a local path.
 */
#include "FbTestSchema.h"

#include "platform/fb/Error.h"

#include <ibase.h>

using namespace orv::fb;

namespace orv::fb::test {
namespace {

class ErrorTest : public FbTest {
protected:
    // The base SetUp must run first so the fresh database and schema exist before seeding. The
    // rows are committed so that the statements under test, each in its own transaction, and a
    // second attachment see them.
    void SetUp() override {
        FbTest::SetUp();
        TransactionGuard tx(att());
        // PARENT 1 is the row the duplicate cases hit by ID and by NAME. CHILD 10 references it,
        // so deleting PARENT 1 breaks FK_CHILD_PARENT.
        att().exec(tx, QStringLiteral("INSERT INTO PARENT (ID, NAME) VALUES (1, 'Альфа')"));
        att().exec(tx, QStringLiteral("INSERT INTO CHILD (ID, PARENT_ID, AMOUNT) VALUES (10, 1, 5)"));
        tx.commit();
    }

    // Runs the statement and returns the error it raised.
    Error errorOf(Attachment& a, const QString& sql, const Params& params = {}) {
        // A new guard per call keeps each statement in a transaction of its own, separate from the
        // next case.
        TransactionGuard tx(a);
        try {
            a.exec(tx, sql, params);
        } catch (const Error& e) {
            return e;
        }
        // This is reached only when exec returned normally. The test is marked failed, and an
        // Other error is returned so the caller's checks still run and report the mismatch.
        ADD_FAILURE() << "no error for " << sql.toStdString();
        return Error(ErrorCategory::Other, QStringLiteral("none"));
    }
};

TEST_F(ErrorTest, CategoriesAndTheirNamesComeFromTheStatus) {
    struct Case {
        const char* sql;
        ErrorCategory category;
        const char* table;
        const char* column;
        const char* constraint;
        std::int64_t code;
    };
    // An empty string means the field must come back empty. Both FK cases report table CHILD, but
    // the categories differ: a CHILD row pointing at parent 99 gives ParentMissing, while deleting
    // PARENT 1 with CHILD 10 still referring to it gives ChildrenPresent. The NAME update is 'Ж'
    // plus 40 padded characters, 41 in all, one over VARCHAR(40). That case and 1e30 in
    // NUMERIC(18,2) both give an arithmetic exception rather than a constraint error.
    const Case cases[] = {
        {"INSERT INTO PARENT (ID, NAME) VALUES (1, 'Другой')", ErrorCategory::UniqueViolation, "PARENT", "",
         "PK_PARENT", isc_unique_key_violation},
        {"INSERT INTO PARENT (ID, NAME) VALUES (2, 'Альфа')", ErrorCategory::UniqueViolation, "PARENT", "",
         "UQ_PARENT_NAME", isc_unique_key_violation},
        {"INSERT INTO CHILD (ID, PARENT_ID) VALUES (11, 99)", ErrorCategory::ForeignKeyParentMissing, "CHILD",
         "", "FK_CHILD_PARENT", isc_foreign_key},
        {"DELETE FROM PARENT WHERE ID = 1", ErrorCategory::ForeignKeyChildrenPresent, "CHILD", "",
         "FK_CHILD_PARENT", isc_foreign_key},
        {"INSERT INTO PARENT (ID) VALUES (3)", ErrorCategory::NotNull, "PARENT", "NAME", "", isc_not_valid},
        {"UPDATE CHILD SET AMOUNT = NULL", ErrorCategory::NotNull, "CHILD", "AMOUNT", "", isc_not_valid},
        {"UPDATE CHILD SET AMOUNT = -1", ErrorCategory::CheckViolation, "CHILD", "", "CK_CHILD_AMOUNT",
         isc_check_constraint},
        {"UPDATE PARENT SET NAME = 'Ж' || LPAD('', 40, 'ж')", ErrorCategory::TruncationOrOverflow, "", "", "",
         isc_arith_except},
        {"UPDATE CHILD SET AMOUNT = 1e30", ErrorCategory::TruncationOrOverflow, "", "", "", isc_arith_except},
    };
    for (const Case& c : cases) {
        // Tags every failure inside the loop with its statement; otherwise the EXPECTs would not
        // say which case failed.
        SCOPED_TRACE(c.sql);
        const Error e = errorOf(att(), QString::fromUtf8(c.sql));
        EXPECT_EQ(e.category(), c.category) << e.what();
        EXPECT_EQ(e.table(), QString::fromLatin1(c.table));
        EXPECT_EQ(e.column(), QString::fromLatin1(c.column));
        EXPECT_EQ(e.constraint(), QString::fromLatin1(c.constraint));
        // primaryCode is the first status entry, while hasCode accepts the code at any position.
        // In these single-cause cases both must agree.
        EXPECT_EQ(e.primaryCode(), c.code);
        EXPECT_TRUE(e.hasCode(c.code));
        // Only the sign and the five-character length are fixed here; exact values are pinned in
        // FullStatusIsKept.
        EXPECT_LT(e.sqlCode(), 0);
        EXPECT_EQ(e.sqlState().size(), 5);
        EXPECT_FALSE(e.messageLines().isEmpty());
    }
}

TEST_F(ErrorTest, FullStatusIsKept) {
    // Only the primary key is hit, because the NAME 'x' is new.
    const Error e = errorOf(att(), QStringLiteral("INSERT INTO PARENT (ID, NAME) VALUES (1, 'x')"));
    ASSERT_GE(e.status().size(), 2);
    EXPECT_EQ(e.status().at(0).code, isc_unique_key_violation);
    // The first entry's arguments come in order: constraint name, then table.
    EXPECT_EQ(e.status().at(0).args, (QStringList{QStringLiteral("PK_PARENT"), QStringLiteral("PARENT")}));
    EXPECT_EQ(e.sqlCode(), -803);
    EXPECT_EQ(e.sqlState(), QStringLiteral("23000"));
    EXPECT_EQ(
        e.messageLines().at(0),
        QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint \"PK_PARENT\" on table \"PARENT\""));
    // The key value is in message() but not in the first line, which must be exactly the
    // constraint sentence above.
    EXPECT_TRUE(e.message().contains(QLatin1String("Problematic key value is (\"ID\" = 1)"))) << e.what();
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String("PK_PARENT")));
}

// FAIL_PAYMENT raises E_NO_PAYMENT with its declared text when given NULL, and with the passed
// text otherwise. In both cases the Error must expose the exception name and the text actually
// raised.
TEST_F(ErrorTest, UserExceptionKeepsNameAndText) {
    struct Case {
        Value text;
        const char* expected;
    };
    const Case cases[] = {
        {Value(), "Платёж не найден"},
        {Value(QStringLiteral("Счёт №5 закрыт")), "Счёт №5 закрыт"},
    };
    for (const Case& c : cases) {
        // :T is a named parameter bound from the Params list.
        const Error e = errorOf(att(), QStringLiteral("EXECUTE PROCEDURE FAIL_PAYMENT :T"), {{"T", c.text}});
        EXPECT_EQ(e.category(), ErrorCategory::UserException) << e.what();
        EXPECT_EQ(e.exceptionName(), QStringLiteral("E_NO_PAYMENT"));
        EXPECT_EQ(e.exceptionText(), QString::fromUtf8(c.expected));
        EXPECT_TRUE(e.messageLines().contains(QString::fromUtf8(c.expected))) << e.what();
    }
}

// One attachment holds an uncommitted update of PARENT 1. A second attachment then tries the same
// row under no-wait, withTimeout(1), and snapshot with no-wait. Every attempt must be categorised
// LockConflict, whichever of the three lock codes the server sends.
TEST_F(ErrorTest, LockConflictBetweenTwoAttachments) {
    Attachment other = db->attach();
    TransactionGuard holder(att());
    att().exec(holder, QStringLiteral("UPDATE PARENT SET NAME = 'держит' WHERE ID = 1"));

    for (const TransactionOptions& opts : {TransactionOptions::noWait(), TransactionOptions().withTimeout(1),
                                           TransactionOptions::snapshot().withNoWait()}) {
        TransactionGuard tx(other, opts);
        try {
            other.exec(tx, QStringLiteral("UPDATE PARENT SET NAME = 'ждёт' WHERE ID = 1"));
            ADD_FAILURE() << "no conflict";
        } catch (const Error& err) {
            EXPECT_EQ(err.category(), ErrorCategory::LockConflict) << err.what();
            EXPECT_TRUE(err.hasCode(isc_update_conflict) || err.hasCode(isc_lock_conflict) ||
                        err.hasCode(isc_lock_timeout));
        }
    }
    holder.rollback();
    // Once the holder is gone the same update goes through.
    TransactionGuard tx(other, TransactionOptions::noWait());
    // exec returns the number of changed rows, 1 for PARENT 1.
    EXPECT_EQ(other.exec(tx, QStringLiteral("UPDATE PARENT SET NAME = 'ждёт' WHERE ID = 1")), 1);
    tx.commit();
}

// CLERK has no grants, so each of the four statement kinds fails with NoPermission, naming the
// privilege it lacked and the table.
TEST_F(ErrorTest, UserWithoutGrantHasNoPermission) {
    Attachment clerk = db->attach(QStringLiteral("CLERK"));
    struct Case {
        const char* sql;
        const char* privilege;
        const char* object;
    };
    const Case cases[] = {
        {"SELECT * FROM PARENT", "SELECT", "PARENT"},
        {"INSERT INTO PARENT (ID, NAME) VALUES (5, 'x')", "INSERT", "PARENT"},
        {"UPDATE CHILD SET AMOUNT = 1", "UPDATE", "CHILD"},
        {"DELETE FROM CHILD", "DELETE", "CHILD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const Error e = errorOf(clerk, QString::fromLatin1(c.sql));
        EXPECT_EQ(e.category(), ErrorCategory::NoPermission) << e.what();
        EXPECT_EQ(e.privilege(), QString::fromLatin1(c.privilege));
        EXPECT_EQ(e.objectName(), QString::fromLatin1(c.object));
    }
    // With the grant the same user reads.
    att().exec(QStringLiteral("GRANT SELECT ON PARENT TO USER CLERK"));
    Attachment again = db->attach(QStringLiteral("CLERK"));
    EXPECT_EQ(again.scalar(QStringLiteral("SELECT COUNT(*) FROM PARENT")).toInt(), 1);
}

// Opening a nonexistent file must give an Other error that carries the I/O code and names the
// file. Creating over the existing test database must throw, and the count of 1 afterwards shows
// its seeded PARENT row survived.
TEST_F(ErrorTest, AttachFailuresAreErrors) {
    try {
        Attachment::openLocal(db->folder() + QStringLiteral("/missing.fdb"));
        ADD_FAILURE() << "attached a missing file";
    } catch (const Error& e) {
        EXPECT_EQ(e.category(), ErrorCategory::Other);
        EXPECT_TRUE(e.hasCode(isc_io_error));
        EXPECT_TRUE(e.message().contains(QLatin1String("missing.fdb"))) << e.what();
    }
    // Creating over an existing database fails and leaves it intact.
    EXPECT_THROW(Attachment::create(db->connectParams()), Error);
    EXPECT_EQ(att().scalar(QStringLiteral("SELECT COUNT(*) FROM PARENT")).toInt(), 1);
}

// withContext returns a new Error whose what() is the context, ': ' and the message; the category
// carries over.
TEST(ErrorContext, ContextGoesInFront) {
    const Error e(ErrorCategory::Usage, QStringLiteral("bad"));
    const Error f = e.withContext(QStringLiteral("02_tables.sql:7"));
    EXPECT_EQ(f.context(), QStringLiteral("02_tables.sql:7"));
    EXPECT_EQ(std::string(f.what()), "02_tables.sql:7: bad");
    EXPECT_EQ(f.category(), ErrorCategory::Usage);
}

} // namespace
} // namespace orv::fb::test

namespace orv::fb::test {
namespace {

// Statuses that a local test cannot provoke (a server gone, a wrong password, a true deadlock),
// as Firebird sends them.
TEST(ErrorStatus, CategoriesOfStatusesFromAServer) {
    struct Case {
        QList<StatusEntry> status;
        ErrorCategory category;
    };
    // A deadlock code alone gives Deadlock. When a lock conflict or lock timeout is also in the
    // status, the result is LockConflict, even with a deadlock code after it. An isc_not_valid
    // whose value argument is an ordinary value ("5") counts as CheckViolation.
    const Case cases[] = {
        {{{isc_network_error, {QStringLiteral("db-host")}}, {isc_net_read_err, {}}},
         ErrorCategory::ConnectionLost},
        {{{isc_net_write_err, {}}}, ErrorCategory::ConnectionLost},
        {{{isc_lost_db_connection, {}}}, ErrorCategory::ConnectionLost},
        {{{isc_att_shutdown, {}}}, ErrorCategory::ConnectionLost},
        {{{isc_login, {}}}, ErrorCategory::LoginFailed},
        {{{isc_deadlock, {}}}, ErrorCategory::Deadlock},
        {{{isc_lock_conflict, {}}, {isc_deadlock, {}}, {isc_update_conflict, {}}},
         ErrorCategory::LockConflict},
        {{{isc_lock_timeout, {}}, {isc_deadlock, {}}}, ErrorCategory::LockConflict},
        {{{isc_io_error, {QStringLiteral("open"), QStringLiteral("/x.fdb")}}}, ErrorCategory::Other},
        {{{isc_not_valid, {QStringLiteral("\"T\".\"C\"\"Q\""), QStringLiteral("5")}}},
         ErrorCategory::CheckViolation},
    };
    for (const Case& c : cases) {
        // The message line, SQL code and state are the same in every case, so only the status can
        // decide the category.
        const Error e(c.status, {QStringLiteral("line")}, -902, QStringLiteral("08006"));
        EXPECT_EQ(e.category(), c.category) << Error::categoryName(c.category).toStdString();
        // The primary code stays the first entry's, even when a later entry decides the category.
        EXPECT_EQ(e.primaryCode(), c.status.first().code);
    }
    // Quoted names with quotes inside are undone.
    const Error v({{isc_not_valid, {QStringLiteral("\"T\".\"C\"\"Q\""), QStringLiteral("*** null ***")}}},
                  {QStringLiteral("x")}, -625, {});
    // With the null marker as value, not_valid becomes NotNull. The quoted name is split at the
    // dot and each part unquoted, with the doubled quote collapsing to one: table T, column C"Q.
    EXPECT_EQ(v.category(), ErrorCategory::NotNull);
    EXPECT_EQ(v.table(), QStringLiteral("T"));
    EXPECT_EQ(v.column(), QStringLiteral("C\"Q"));
}

// A host before the colon, optionally followed by /port, makes a name remote. Absolute and
// relative paths are local, including a path starting with / that has a colon inside.
TEST(ConnectParams, RemoteOrLocal) {
    const std::pair<const char*, bool> cases[] = {
        {"/var/lib/orv/orv.fdb", false},
        {"orv.fdb", false},
        {"data/orv.fdb", false},
        {"/odd:name/orv.fdb", false},
        {"server:/var/db/orv.fdb", true},
        {"server/3051:/var/db/orv.fdb", true},
        {"server:orv", true},
    };
    for (const auto& [db, remote] : cases) {
        ConnectParams p;
        p.database = QString::fromLatin1(db);
        EXPECT_EQ(p.isRemote(), remote) << db;
    }
}

} // namespace
} // namespace orv::fb::test
