/*
 * Provides the fixture base for the Firebird client tests. FbTest creates a fresh empty
 * TestDatabase for every test, runs kSchema into it through runScript, and att() hands out that
 * database's attachment.
 */
#pragma once
// A small schema of the client layer's own, built in an empty test database.

#include "platform/fb/Attachment.h"
#include "platform/fb/ScriptRunner.h"
#include "tests/support/db/TestDatabase.h"

#include <gtest/gtest.h>

namespace orv::fb::test {

// VALS has a column of each value type. PARENT and CHILD carry named primary, unique, foreign-key,
// not-null, default and check constraints that the error tests break by name. The procedures and
// trigger sit between SET TERM ^ lines, and one has a ; inside a comment, so the script splitter
// must honour the other terminator.
inline const char* const kSchema = R"sql(
CREATE TABLE VALS (
  ID INTEGER NOT NULL PRIMARY KEY,
  V_SMALL SMALLINT,
  V_INT INTEGER,
  V_BIG BIGINT,
  V_MONEY NUMERIC(18,2),
  V_RATE NUMERIC(15,4),
  V_NUM9 NUMERIC(9,3),
  V_DBL DOUBLE PRECISION,
  V_FLOAT FLOAT,
  V_NAME VARCHAR(10),
  V_CODE CHAR(3),
  V_DATE DATE,
  V_TIME TIME,
  V_TS TIMESTAMP,
  V_BOOL BOOLEAN,
  V_MEMO BLOB SUB_TYPE TEXT,
  V_BIN BLOB SUB_TYPE BINARY,
  V_OCTETS VARCHAR(8) CHARACTER SET OCTETS
);

CREATE TABLE PARENT (
  ID INTEGER NOT NULL,
  NAME VARCHAR(40) NOT NULL,
  CONSTRAINT PK_PARENT PRIMARY KEY (ID),
  CONSTRAINT UQ_PARENT_NAME UNIQUE (NAME)
);

CREATE TABLE CHILD (
  ID INTEGER NOT NULL,
  PARENT_ID INTEGER,
  AMOUNT NUMERIC(18,2) DEFAULT 0 NOT NULL,
  CONSTRAINT PK_CHILD PRIMARY KEY (ID),
  CONSTRAINT FK_CHILD_PARENT FOREIGN KEY (PARENT_ID) REFERENCES PARENT (ID),
  CONSTRAINT CK_CHILD_AMOUNT CHECK (AMOUNT >= 0)
);

CREATE SEQUENCE GEN_CHILD;

CREATE EXCEPTION E_NO_PAYMENT 'Платёж не найден';

SET TERM ^ ;

CREATE PROCEDURE CHILD_TOTAL (P_PARENT INTEGER)
RETURNS (TOTAL NUMERIC(18,2), N INTEGER)
AS
BEGIN
  -- a comment with a ; inside
  SELECT COALESCE(SUM(AMOUNT), 0), COUNT(*) FROM CHILD WHERE PARENT_ID = :P_PARENT
    INTO :TOTAL, :N;
END^

CREATE PROCEDURE CHILD_ROWS (P_PARENT INTEGER)
RETURNS (ID INTEGER, AMOUNT NUMERIC(18,2))
AS
BEGIN
  FOR SELECT ID, AMOUNT FROM CHILD WHERE PARENT_ID = :P_PARENT ORDER BY ID INTO :ID, :AMOUNT DO
    SUSPEND;
END^

CREATE PROCEDURE FAIL_PAYMENT (P_TEXT VARCHAR(100))
AS
BEGIN
  IF (P_TEXT IS NULL) THEN
    EXCEPTION E_NO_PAYMENT;
  EXCEPTION E_NO_PAYMENT P_TEXT;
END^

CREATE TRIGGER CHILD_BI FOR CHILD ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.ID IS NULL) THEN NEW.ID = NEXT VALUE FOR GEN_CHILD;
END^

SET TERM ; ^

COMMIT;
)sql";

// An empty database with the schema above; each test gets a fresh copy.
class FbTest : public ::testing::Test {
protected:
    // The schema is built anew on every SetUp, so a test that changes data cannot affect another.
    void SetUp() override {
        db = std::make_unique<orv::test::TestDatabase>(orv::test::TestDatabase::Kind::Empty);
        runScript(att(), QString::fromUtf8(kSchema), QStringLiteral("schema"));
    }
    // Destroys the database and with it the attachment att() returned.
    void TearDown() override { db.reset(); }

    // Returns a reference owned by db, usable only between SetUp and TearDown.
    Attachment& att() { return db->attachment(); }

    std::unique_ptr<orv::test::TestDatabase> db;
};

} // namespace orv::fb::test
