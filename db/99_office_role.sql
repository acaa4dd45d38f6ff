-- The office role: the rights the program needs on its tables, views, procedures, functions,
-- sequences and exceptions. Workstations of an office connect as users of their own in this role
-- (scripts/server-database.sh makes them); the administrator's password is never needed by a
-- workstation. Runs last, so the rights cover everything the scripts before made.

CREATE ROLE ORV_USER;

SET TERM ^ ;

-- ORV_OFFICE_RIGHTS: every right the office role ORV_USER is to hold or not to hold on the
-- objects of the schema that are not the engine's own, one row an object and right: S, I, U, D
-- on tables and views, X on procedures and functions, G on sequences and exceptions; GIVEN 1
-- for a right the role holds, 0 for one it must not hold. The tables only an upgrade or the
-- program's own triggers and procedures write (the list below) the role may read and never
-- write, and the routines only they run (the other list) the role may not run; the program's
-- routines that use them write or run them with rights of their own (ORV_GRANT_RIGHTS). The
-- granting procedure itself is left out (only its owner or the administrator runs it).
CREATE OR ALTER PROCEDURE ORV_OFFICE_RIGHTS
RETURNS (OBJ VARCHAR(63), PRIV CHAR(1), GIVEN SMALLINT)
AS
DECLARE READ_ONLY SMALLINT;
BEGIN
  FOR SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS
      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO :OBJ DO
  BEGIN
    -- The version and the meeting slots of rate changes: written by upgrades alone; the copy
    -- of the dollar rates: written by the trigger of the rates alone; the stored parts of the
    -- balances and a transaction's notes of their changes: written by the triggers of what
    -- they count and by the balances' procedures alone.
    READ_ONLY = IIF(OBJ IN ('ZZSYSINFO', 'VB_RATE_GATE', 'KURS_USD', 'ORGANIZ_VB', 'VB_SUMS',
                            'VB_GROUP', 'VB_NEW_ORG'), 1, 0);
    PRIV = 'S';
    GIVEN = 1;
    SUSPEND;
    GIVEN = 1 - READ_ONLY;
    PRIV = 'I';
    SUSPEND;
    PRIV = 'U';
    SUSPEND;
    PRIV = 'D';
    SUSPEND;
  END
  PRIV = 'X';
  FOR SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES
      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL
        AND RDB$PROCEDURE_NAME <> 'ORV_GRANT_RIGHTS' INTO :OBJ DO
  BEGIN
    -- What a balance's change adds, and what a payment holds and notes: run by the triggers of
    -- payments and receipts and by the balances' procedures alone.
    GIVEN = IIF(OBJ IN ('VB_ADD', 'VB_GROUP_MOVED', 'VB_HOLD_GTD'), 0, 1);
    SUSPEND;
  END
  GIVEN = 1;
  FOR SELECT TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS
      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL INTO :OBJ DO
    SUSPEND;
  PRIV = 'G';
  FOR SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS
      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO :OBJ DO
    SUSPEND;
  FOR SELECT TRIM(RDB$EXCEPTION_NAME) FROM RDB$EXCEPTIONS
      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO :OBJ DO
    SUSPEND;
END^

-- ORV_GRANT_RIGHTS: gives ORV_USER the rights ORV_OFFICE_RIGHTS lists for the object NAME and
-- takes away those it must not hold; a table the role may only read is written, and a procedure
-- the role may not run is run, by the program's procedures and triggers that use it, under
-- rights of their own. Granting again what is granted changes nothing, so an upgrade runs it
-- after its steps for each of the program's objects; an object of the schema that is not the
-- program's is never named and keeps the rights its owner gave.
CREATE OR ALTER PROCEDURE ORV_GRANT_RIGHTS (NAME VARCHAR(63))
AS
DECLARE P CHAR(1);
DECLARE G SMALLINT;
DECLARE WHAT VARCHAR(20);
DECLARE ON_WHAT VARCHAR(100);
DECLARE R VARCHAR(63);
DECLARE RTYPE SMALLINT;
DECLARE READ_ONLY SMALLINT;
DECLARE NOT_RUN SMALLINT;
BEGIN
  NAME = TRIM(NAME);
  READ_ONLY = 0;
  NOT_RUN = 0;
  FOR SELECT PRIV, GIVEN FROM ORV_OFFICE_RIGHTS WHERE OBJ = :NAME INTO :P, :G DO
  BEGIN
    IF (P = 'U' AND G = 0) THEN
      READ_ONLY = 1;
    IF (P = 'X' AND G = 0) THEN
      NOT_RUN = 1;
    WHAT = DECODE(P, 'S', 'SELECT', 'I', 'INSERT', 'U', 'UPDATE', 'D', 'DELETE', 'X', 'EXECUTE', 'USAGE');
    ON_WHAT = '"' || NAME || '"';
    IF (P = 'X') THEN
      ON_WHAT = IIF(EXISTS (SELECT 1 FROM RDB$FUNCTIONS WHERE RDB$FUNCTION_NAME = :NAME),
                    'FUNCTION ', 'PROCEDURE ') || ON_WHAT;
    IF (P = 'G') THEN
      ON_WHAT = IIF(EXISTS (SELECT 1 FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = :NAME),
                    'EXCEPTION ', 'SEQUENCE ') || ON_WHAT;
    IF (G = 1) THEN
      EXECUTE STATEMENT 'GRANT ' || WHAT || ' ON ' || ON_WHAT || ' TO ROLE ORV_USER';
    ELSE IF (EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'ORV_USER'
                     AND RDB$USER_TYPE = 13 AND RDB$RELATION_NAME = :NAME AND RDB$PRIVILEGE = :P)) THEN
      EXECUTE STATEMENT 'REVOKE ' || WHAT || ' ON ' || ON_WHAT || ' FROM ROLE ORV_USER';
  END
  -- A table the role may only read: the procedures and triggers that use it write it.
  IF (READ_ONLY = 1) THEN
    FOR SELECT DISTINCT TRIM(D.RDB$DEPENDENT_NAME), D.RDB$DEPENDENT_TYPE FROM RDB$DEPENDENCIES D
        WHERE D.RDB$DEPENDED_ON_NAME = :NAME AND D.RDB$DEPENDENT_TYPE IN (2, 5) INTO :R, :RTYPE DO
      EXECUTE STATEMENT 'GRANT INSERT, UPDATE, DELETE ON "' || NAME || '" TO '
                        || IIF(RTYPE = 2, 'TRIGGER', 'PROCEDURE') || ' "' || R || '"';
  -- A procedure the role may not run: the procedures and triggers that call it run it.
  IF (NOT_RUN = 1) THEN
    FOR SELECT DISTINCT TRIM(D.RDB$DEPENDENT_NAME), D.RDB$DEPENDENT_TYPE FROM RDB$DEPENDENCIES D
        WHERE D.RDB$DEPENDED_ON_NAME = :NAME AND D.RDB$DEPENDED_ON_TYPE = 5
          AND D.RDB$DEPENDENT_TYPE IN (2, 5) INTO :R, :RTYPE DO
      EXECUTE STATEMENT 'GRANT EXECUTE ON PROCEDURE "' || NAME || '" TO '
                        || IIF(RTYPE = 2, 'TRIGGER', 'PROCEDURE') || ' "' || R || '"';
END^

-- Every object is the program's while the database is being made.
EXECUTE BLOCK
AS
DECLARE N VARCHAR(63);
BEGIN
  FOR SELECT DISTINCT OBJ FROM ORV_OFFICE_RIGHTS INTO :N DO
    EXECUTE PROCEDURE ORV_GRANT_RIGHTS(:N);
END^

SET TERM ; ^
