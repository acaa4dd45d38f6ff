/*
 * Tests building a database from a folder of SQL scripts, and running scripts into an open
 * database. createDatabaseFromFolder runs the .sql files in name order. On failure it throws an
 * Error whose context is file:line and leaves no database file behind. ensureDatabase builds only
 * when the path does not exist yet and applies the forced-writes option given. runScript honours
 * COMMIT, ROLLBACK and SET TERM written inside the script.
 */
#include "platform/fb/DatabaseBuilder.h"
#include "platform/fb/Error.h"
#include "platform/fb/ScriptRunner.h"
#include "tests/support/db/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orv::fb;
using orv::Decimal;

namespace {

class ScriptTest : public ::testing::Test {
protected:
    // The environment is prepared before any database work. The temporary directory lives in the
    // process folder and is removed together with the fixture.
    void SetUp() override {
        orv::test::TestDatabase::prepareEnvironment();
        ASSERT_TRUE(dir.isValid());
    }
    void write(const QString& name, const QString& text) {
        QFile f(dir.filePath(name));
        // ASSERT in a void helper returns only from the helper, so a failed open skips the write
        // but not the rest of the test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }
    QString sqlDir() { return dir.filePath(QStringLiteral("sql")); }
    QTemporaryDir dir{orv::test::TestDatabase::processFolder() + QStringLiteral("/scriptXXXXXX")};
};

// Three files whose order matters: each uses what the one before made.
const char* const kTables = R"sql(
SET SQL DIALECT 3;
SET NAMES UTF8;
CREATE TABLE RATES (
  CODE VARCHAR(3) NOT NULL PRIMARY KEY,
  NAME VARCHAR(30),
  RATE NUMERIC(15,4)
);
CREATE SEQUENCE GEN_LOG;
CREATE TABLE RATE_LOG (ID INTEGER NOT NULL PRIMARY KEY, CODE VARCHAR(3), NOTE VARCHAR(100));
)sql";

// The trigger logs each RATES update with the old rate, in a string holding a ; that the splitter
// must keep. ROUNDN is a PSQL function.
const char* const kProcedures = R"sql(
/* Procedures and triggers need another terminator; ; inside this comment is harmless. */
SET TERM ^ ;
CREATE OR ALTER PROCEDURE SET_RATE (P_CODE VARCHAR(3), P_RATE NUMERIC(15,4))
AS
DECLARE VARIABLE OLD_RATE NUMERIC(15,4);
BEGIN
  SELECT RATE FROM RATES WHERE CODE = :P_CODE INTO :OLD_RATE;
  UPDATE RATES SET RATE = :P_RATE WHERE CODE = :P_CODE;
END^

CREATE TRIGGER RATES_AU FOR RATES ACTIVE AFTER UPDATE
AS
BEGIN
  INSERT INTO RATE_LOG (ID, CODE, NOTE)
  VALUES (NEXT VALUE FOR GEN_LOG, NEW.CODE, 'курс изменён; было ' || COALESCE(OLD.RATE, 0));
END^

CREATE FUNCTION ROUNDN (V NUMERIC(18,4), N INTEGER) RETURNS NUMERIC(18,4)
AS
BEGIN
  RETURN ROUND(V, N);
END^
SET TERM ; ^
)sql";

// 'XXX' is inserted and rolled back, so three rows remain. COMMIT WORK works like COMMIT. The last
// SET_RATE call has no COMMIT after it, yet its change of 840 from 90.1234 to 91.5, and the one
// log row it triggers, must persist.
const char* const kSeed = R"sql(
INSERT INTO RATES (CODE, NAME, RATE) VALUES ('840', 'Доллар США', 90.1234);
INSERT INTO RATES (CODE, NAME, RATE) VALUES ('978', 'Евро', 98.5);
COMMIT;
INSERT INTO RATES (CODE, NAME) VALUES ('XXX', 'temporary');
ROLLBACK;
INSERT INTO RATES (CODE, NAME, RATE) VALUES ('643', 'Российский рубль', 1);
COMMIT WORK;
EXECUTE PROCEDURE SET_RATE '840', 91.5;
)sql";

TEST_F(ScriptTest, FolderBuildsADatabaseInFileOrder) {
    QDir().mkpath(sqlDir());
    // Written in reverse order on purpose: the builder sorts by name.
    write(QStringLiteral("sql/03_seed.sql"), QString::fromUtf8(kSeed));
    write(QStringLiteral("sql/02_procedures.sql"), QString::fromUtf8(kProcedures));
    write(QStringLiteral("sql/01_tables.sql"), QString::fromUtf8(kTables));
    // Not a .sql file, so the builder must skip it.
    write(QStringLiteral("sql/readme.txt"), QStringLiteral("not a script"));

    const QString path = dir.filePath(QStringLiteral("built.fdb"));
    CreateOptions opts;
    opts.forcedWrites = false;
    Attachment att = createDatabaseFromFolder(path, sqlDir(), opts);

    const ResultSet rates = att.query(QStringLiteral("SELECT CODE, NAME, RATE FROM RATES ORDER BY CODE"));
    ASSERT_EQ(rates.rowCount(), 3); // the rolled-back row is gone
    EXPECT_EQ(rates.value(0, 1).toString(), QStringLiteral("Российский рубль"));
    // Sorted by CODE the rows are 643, 840, 978, so row 1 is 840, and Decimal(915000, 4) is
    // 91.5000.
    EXPECT_EQ(rates.value(1, 2).toDecimal(), Decimal(915000, 4));
    // The note keeps the old rate 90.1234, and the ; inside the trigger's string survived the
    // split.
    EXPECT_EQ(att.scalar(QStringLiteral("SELECT NOTE FROM RATE_LOG")).toString(),
              QStringLiteral("курс изменён; было 90.1234"));
    // ROUND(2.345, 2) is 2.35, returned at scale 4 as Decimal(23500, 4).
    EXPECT_EQ(att.scalar(QStringLiteral("SELECT ROUNDN(2.345, 2) FROM RDB$DATABASE")).toDecimal(),
              Decimal(23500, 4));

    // The new database: dialect 3, UTF8 with the UNICODE collation, pages of 16 KiB.
    const ResultSet info = att.query(QStringLiteral(
        "SELECT MON$SQL_DIALECT, MON$PAGE_SIZE, TRIM(C.RDB$DEFAULT_COLLATE_NAME) FROM MON$DATABASE "
        "CROSS JOIN RDB$DATABASE D JOIN RDB$CHARACTER_SETS C ON C.RDB$CHARACTER_SET_NAME = "
        "D.RDB$CHARACTER_SET_NAME"));
    EXPECT_EQ(info.value(0, 0).toInt(), 3);
    EXPECT_EQ(info.value(0, 1).toInt(), 16384);
    EXPECT_EQ(info.value(0, 2).toString(), QStringLiteral("UNICODE"));
    // Cyrillic sorts as a reader expects: Ё beside Е, and UPPER works.
    const ResultSet sorted = att.query(QStringLiteral(
        "SELECT S FROM (SELECT 'Ж' S FROM RDB$DATABASE UNION ALL SELECT 'Ё' FROM RDB$DATABASE "
        "UNION ALL SELECT 'Е' FROM RDB$DATABASE UNION ALL SELECT 'Д' FROM RDB$DATABASE) ORDER BY S"));
    QStringList order;
    for (const Row& r : sorted.rows())
        order.append(r.at(0).toString());
    // Under the UNICODE collation Ё sorts between Е and Ж. Sorting by code point would put Ё
    // first, since its code is below Д's.
    EXPECT_EQ(order.join(QString()), QStringLiteral("ДЕЁЖ"));
    EXPECT_EQ(att.scalar(QStringLiteral("SELECT UPPER('ёлка') FROM RDB$DATABASE")).toString(),
              QStringLiteral("ЁЛКА"));
}

TEST_F(ScriptTest, FailingScriptNamesFileAndLineAndLeavesNoDatabase) {
    QDir().mkpath(sqlDir());
    write(QStringLiteral("sql/01_tables.sql"), QString::fromUtf8(kTables));
    write(QStringLiteral("sql/02_bad.sql"),
          QStringLiteral("-- a comment\n\nINSERT INTO RATES (CODE) VALUES ('1');\n"
                         "INSERT INTO\n  NO_SUCH_TABLE VALUES (1);\n"));
    const QString path = dir.filePath(QStringLiteral("bad.fdb"));
    try {
        createDatabaseFromFolder(path, sqlDir());
        ADD_FAILURE() << "built a database from a bad script";
    } catch (const Error& e) {
        EXPECT_EQ(e.context(), QStringLiteral("02_bad.sql:4"));
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QLatin1String("02_bad.sql:4: "))) << e.what();
        EXPECT_TRUE(e.message().contains(QLatin1String("NO_SUCH_TABLE"))) << e.what();
    }
    // The failed build leaves nothing at the target path, and a folder that does not exist also
    // throws.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_THROW(createDatabaseFromFolder(path, dir.filePath(QStringLiteral("missing"))), Error);
}

TEST_F(ScriptTest, EnsureDatabaseCreatesOnlyOnce) {
    QDir().mkpath(sqlDir());
    write(QStringLiteral("sql/01_tables.sql"), QString::fromUtf8(kTables));
    // Both parent folders do not exist yet, so ensureDatabase has to create them for the build to
    // succeed.
    const QString path = dir.filePath(QStringLiteral("data/sub/orv.fdb"));
    CreateOptions opts;
    opts.forcedWrites = false;
    EXPECT_TRUE(ensureDatabase(path, sqlDir(), opts));
    EXPECT_TRUE(QFileInfo::exists(path));
    {
        Attachment att = Attachment::openLocal(path);
        att.exec(QStringLiteral("INSERT INTO RATES (CODE) VALUES ('840')"));
    }
    // False on the second call means no rebuild, which the row inserted above confirms.
    EXPECT_FALSE(ensureDatabase(path, sqlDir(), opts));
    Attachment att = Attachment::openLocal(path);
    EXPECT_EQ(att.scalar(QStringLiteral("SELECT COUNT(*) FROM RATES")).toInt(), 1); // not rebuilt
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".building")));
}

TEST_F(ScriptTest, EnsuredDatabaseKeepsTheForcedWritesAskedFor) {
    QDir().mkpath(sqlDir());
    write(QStringLiteral("sql/01_tables.sql"), QString::fromUtf8(kTables));
    // Each flag gets its own fresh file, and MON$FORCED_WRITES must read 1 or 0 to match it.
    for (bool forced : {true, false}) {
        const QString path =
            dir.filePath(forced ? QStringLiteral("forced.fdb") : QStringLiteral("quick.fdb"));
        CreateOptions opts;
        opts.forcedWrites = forced;
        ASSERT_TRUE(ensureDatabase(path, sqlDir(), opts));
        Attachment att = Attachment::openLocal(path);
        EXPECT_EQ(att.scalar(QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE")).toInt(),
                  forced ? 1 : 0);
    }
}

TEST_F(ScriptTest, ScriptRunsInAnOpenDatabase) {
    orv::test::TestDatabase db(orv::test::TestDatabase::Kind::Empty);
    runScript(db.attachment(), QString::fromUtf8(kTables), QStringLiteral("tables"));
    runScript(db.attachment(), QString::fromUtf8(kProcedures), QStringLiteral("procedures"));
    runScript(db.attachment(), QString::fromUtf8(kSeed), QStringLiteral("seed"));
    // After the three scripts RATE_LOG holds one row, written by the trigger during SET_RATE.
    EXPECT_EQ(db.attachment().scalar(QStringLiteral("SELECT COUNT(*) FROM RATE_LOG")).toInt(), 1);
    // An error rolls back the statements of its transaction.
    EXPECT_THROW(runScript(db.attachment(), QStringLiteral("DELETE FROM RATE_LOG;\nSELECT X FROM NOWHERE;"),
                           QStringLiteral("x")),
                 Error);
    // The count is still 1, so the DELETE that ran before the failing SELECT left no trace.
    EXPECT_EQ(db.attachment().scalar(QStringLiteral("SELECT COUNT(*) FROM RATE_LOG")).toInt(), 1);
}

} // namespace
