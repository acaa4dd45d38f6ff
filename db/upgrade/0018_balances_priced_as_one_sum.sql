-- Version 18: the virtual-account balances are priced from the US-dollar rates apart
-- (KURS_USD), which the rates' trigger keeps as the rates are written, and the currency of a
-- balance is priced as one sum, rounded once to kopecks, where each declaration date's sum was
-- rounded by itself: reading a balance then needs no grouping by date. The office role only
-- reads KURS_USD. The payments' triggers work out the broker's amounts before and after a
-- change once for a load group's notes and for the balance alike, and ORV_GRANT_RIGHTS reads an
-- object's rights once.
--
-- Every balance reads after this step as it read before it: what the rounding of the whole
-- differs by from the rounding of each date, at the rates of the moment, goes to the part of the
-- balance no rate prices (ORGANIZ_VB). A run that finds the view pricing from KURS_USD, or the
-- dollar rates already copied there (by an earlier run and the rates' trigger since; the step
-- before made the table empty), has done so and leaves the balances: an earlier step run again
-- may have put its own view back.

SET TERM ^ ;

-- The US-dollar rates go to KURS_USD as they are written, row for row, so that it holds the
-- dollar rows of KURS: a row that stops being a dollar rate or moves to another day leaves its
-- copy, one that becomes one (or is changed) writes it.
CREATE OR ALTER TRIGGER KURS_USD_AIUD FOR KURS ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
  IF ((DELETING OR UPDATING) AND OLD.ID_VAL = '840'
      AND NOT (UPDATING AND NEW.ID_VAL = '840' AND NEW.DATE_KURS = OLD.DATE_KURS)) THEN
    DELETE FROM KURS_USD WHERE DATE_KURS = OLD.DATE_KURS;
  IF ((INSERTING OR UPDATING) AND NEW.ID_VAL = '840') THEN
    UPDATE OR INSERT INTO KURS_USD (DATE_KURS, KURS, EDINIC)
    VALUES (NEW.DATE_KURS, NEW.KURS, NEW.EDINIC) MATCHING (DATE_KURS);
END^

EXECUTE BLOCK
AS
DECLARE ORG INTEGER;
DECLARE WAS NUMERIC(18,2);
DECLARE NOW_IS NUMERIC(18,2);
DECLARE DONE SMALLINT;
BEGIN
  DONE = IIF(EXISTS (SELECT 1 FROM KURS_USD), 1, 0);
  DELETE FROM KURS_USD;
  INSERT INTO KURS_USD (DATE_KURS, KURS, EDINIC)
  SELECT K.DATE_KURS, K.KURS, K.EDINIC FROM KURS K WHERE K.ID_VAL = '840';

  IF (DONE = 1 OR EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'V_ORGANIZ_VB'
                          AND RDB$VIEW_SOURCE CONTAINING 'KURS_USD')) THEN
    EXIT;

  -- The view still rounds each date by itself (WAS); NOW_IS is the same balance as the view of
  -- this step reads it.
  FOR SELECT V.ID_ORGANIZ, V.VIRT_SUMMA FROM V_ORGANIZ_VB V
      WHERE EXISTS (SELECT 1 FROM VB_SUMS X WHERE X.ID_ORGANIZ = V.ID_ORGANIZ AND X.V_SUM <> 0)
      INTO :ORG, :WAS DO
  BEGIN
    SELECT CAST(COALESCE(B.VIRT_SUMMA, 0) + COALESCE((
             SELECT SUM(X.R_SUM - IIF(X.V_SUM = 0, 0, COALESCE((
                      SELECT FIRST 1 IIF(F.KURS > 0 AND COALESCE(F.EDINIC, 1) > 0,
                                         X.V_SUM * F.KURS / COALESCE(F.EDINIC, 1), 0)
                      FROM KURS_USD F
                      WHERE F.DATE_KURS <= X.GTD_DATE
                      ORDER BY F.DATE_KURS DESC), 0)))
             FROM VB_SUMS X
             WHERE X.ID_ORGANIZ = O.ID_ORGANIZ), 0) AS NUMERIC(18,2))
    FROM ORGANIZ O
    LEFT JOIN ORGANIZ_VB B ON B.ID_ORGANIZ = O.ID_ORGANIZ
    WHERE O.ID_ORGANIZ = :ORG
    INTO :NOW_IS;
    IF (WAS <> NOW_IS) THEN
    BEGIN
      UPDATE ORGANIZ_VB B SET B.VIRT_SUMMA = B.VIRT_SUMMA + (:WAS - :NOW_IS) WHERE B.ID_ORGANIZ = :ORG;
      IF (ROW_COUNT = 0) THEN
        INSERT INTO ORGANIZ_VB (ID_ORGANIZ, VIRT_SUMMA) VALUES (:ORG, :WAS - :NOW_IS);
    END
  END
END^

-- A virtual-account balance in roubles, priced at the rates committed when it is read: the part
-- no rate prices (ORGANIZ_VB, 0 without a row) with its changes since (R_SUM of VB_SUMS), less the
-- US dollars the broker paid (V_SUM of VB_SUMS), each row's at the dollar rate of its declaration
-- date (the latest on or before it, KURS_USD) per its units, the whole rounded once to kopecks;
-- a date whose rate is missing, or not above 0 in rate or units, counts nothing. A rate of the
-- date itself is joined by its key; only a date without one looks for the latest before it.
CREATE OR ALTER VIEW V_ORGANIZ_VB (ID_ORGANIZ, NAME_ORGANIZ, VIRT_SUMMA)
AS
SELECT O.ID_ORGANIZ, O.NAME_ORGANIZ,
       CAST(COALESCE(B.VIRT_SUMMA, 0) + COALESCE((
         SELECT SUM(X.R_SUM - IIF(X.V_SUM = 0, 0, IIF(K.DATE_KURS IS NOT NULL,
                  IIF(K.KURS > 0 AND COALESCE(K.EDINIC, 1) > 0,
                      X.V_SUM * K.KURS / COALESCE(K.EDINIC, 1), 0),
                  COALESCE((SELECT FIRST 1
                                   IIF(F.KURS > 0 AND COALESCE(F.EDINIC, 1) > 0,
                                       X.V_SUM * F.KURS / COALESCE(F.EDINIC, 1), 0)
                            FROM KURS_USD F
                            WHERE F.DATE_KURS < X.GTD_DATE
                            ORDER BY F.DATE_KURS DESC), 0))))
         FROM VB_SUMS X
         LEFT JOIN KURS_USD K ON K.DATE_KURS = X.GTD_DATE
         WHERE X.ID_ORGANIZ = O.ID_ORGANIZ), 0) AS NUMERIC(18,2))
FROM ORGANIZ O
LEFT JOIN ORGANIZ_VB B ON B.ID_ORGANIZ = O.ID_ORGANIZ^

-- ORV_OFFICE_RIGHTS: every right the office role ORV_USER is to hold or not to hold on the
-- objects of the schema that are not the engine's own, one row an object and right: S, I, U, D
-- on tables and views, X on procedures and functions, G on sequences and exceptions; GIVEN 1
-- for a right the role holds, 0 for one it must not hold. The tables only an upgrade or the
-- program's own triggers write (the list below) the role may read and never write; the program's
-- routines that use them write them with rights of their own (ORV_GRANT_RIGHTS). The granting
-- procedure itself is left out (only its owner or the administrator runs it).
CREATE OR ALTER PROCEDURE ORV_OFFICE_RIGHTS
RETURNS (OBJ VARCHAR(63), PRIV CHAR(1), GIVEN SMALLINT)
AS
DECLARE READ_ONLY SMALLINT;
BEGIN
  FOR SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS
      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO :OBJ DO
  BEGIN
    -- The version and the meeting slots of rate changes: written by upgrades alone; the copy
    -- of the dollar rates: written by the trigger of the rates alone.
    READ_ONLY = IIF(OBJ IN ('ZZSYSINFO', 'VB_RATE_GATE', 'KURS_USD'), 1, 0);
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
  GIVEN = 1;
  FOR SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES
      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL
        AND RDB$PROCEDURE_NAME <> 'ORV_GRANT_RIGHTS' INTO :OBJ DO
    SUSPEND;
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
-- takes away those it must not hold; a table the role may only read is written by the
-- program's procedures and triggers that use it, under rights of their own. Granting again what
-- is granted changes nothing, so an upgrade runs it after its steps for each of the program's
-- objects; an object of the schema that is not the program's is never named and keeps the rights
-- its owner gave.
CREATE OR ALTER PROCEDURE ORV_GRANT_RIGHTS (NAME VARCHAR(63))
AS
DECLARE P CHAR(1);
DECLARE G SMALLINT;
DECLARE WHAT VARCHAR(20);
DECLARE ON_WHAT VARCHAR(100);
DECLARE R VARCHAR(63);
DECLARE RTYPE SMALLINT;
DECLARE READ_ONLY SMALLINT;
BEGIN
  NAME = TRIM(NAME);
  READ_ONLY = 0;
  FOR SELECT PRIV, GIVEN FROM ORV_OFFICE_RIGHTS WHERE OBJ = :NAME INTO :P, :G DO
  BEGIN
    IF (P = 'U' AND G = 0) THEN
      READ_ONLY = 1;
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
END^

-- The payments' triggers: what the broker's amounts before and after a change are, and
-- where they count, is worked out once for both ways of counting them.
CREATE OR ALTER TRIGGER PAY_RUBLE_AIUD FOR PAY_RUBLE ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
DECLARE N VARCHAR(10);
DECLARE D DATE;
DECLARE ORG1 INTEGER;
DECLARE ORG2 INTEGER;
DECLARE A NUMERIC(18,2);
DECLARE B NUMERIC(18,2);
DECLARE DEFER VARCHAR(255);
BEGIN
  IF (UPDATING) THEN
    FOR SELECT L.PP_NUMBER, L.PP_DATE FROM RUB_PO_PP L WHERE L.ID_RPAY = NEW.ID_RPAY
        INTO :N, :D DO
      EXECUTE PROCEDURE RecalcPP(:N, :D);
  -- The declarations whose organisation and date file the broker's amounts are held till
  -- the commit, so that no move or re-date of them passes this write unseen (VB_HOLD_GTD).
  IF ((DELETING OR UPDATING) AND COALESCE(OLD.R_WHOPAID, 0) = 0) THEN
    EXECUTE PROCEDURE VB_HOLD_GTD(OLD.ID_GTD);
  IF ((INSERTING OR UPDATING) AND COALESCE(NEW.R_WHOPAID, 0) = 0 AND
      (INSERTING OR COALESCE(OLD.R_WHOPAID, 0) <> 0 OR NEW.ID_GTD IS DISTINCT FROM OLD.ID_GTD)) THEN
    EXECUTE PROCEDURE VB_HOLD_GTD(NEW.ID_GTD);
  DEFER = RDB$GET_CONTEXT('USER_TRANSACTION', 'DEFER_VB');
  IF (DEFER = 'GROUP' AND UPDATING AND NEW.ID_GTD IS DISTINCT FROM OLD.ID_GTD) THEN
  BEGIN
    EXECUTE PROCEDURE VB_GROUP_MOVED(OLD.ID_GTD, NEW.ID_GTD);
    EXIT;
  END
  IF (DEFER IS NOT NULL AND DEFER <> 'GROUP') THEN
    EXIT;
  -- The broker's amounts before (A) go back to the balance they were taken from, those after
  -- (B) are taken from theirs; a load group notes them for its commit instead.
  ORG1 = NULL;
  ORG2 = NULL;
  A = 0;
  B = 0;
  IF ((DELETING OR UPDATING) AND COALESCE(OLD.R_WHOPAID, 0) = 0) THEN
  BEGIN
    SELECT ID_ORG FROM GTD_ORGANIZ(OLD.ID_GTD) INTO :ORG1;
    A = COALESCE(OLD.R_TAMPROC, 0) + COALESCE(OLD.R_IMPPOSHL, 0) + COALESCE(OLD.R_AKCIZ, 0) +
        COALESCE(OLD.R_NDS, 0) + COALESCE(OLD.R_SPECPOSHL, 0) + COALESCE(OLD.R_DOP3, 0) +
        COALESCE(OLD.R_PENI, 0) + COALESCE(OLD.R_DOPLATA, 0) + COALESCE(OLD.R_KTS, 0);
  END
  IF ((INSERTING OR UPDATING) AND COALESCE(NEW.R_WHOPAID, 0) = 0) THEN
  BEGIN
    SELECT ID_ORG FROM GTD_ORGANIZ(NEW.ID_GTD) INTO :ORG2;
    B = COALESCE(NEW.R_TAMPROC, 0) + COALESCE(NEW.R_IMPPOSHL, 0) + COALESCE(NEW.R_AKCIZ, 0) +
        COALESCE(NEW.R_NDS, 0) + COALESCE(NEW.R_SPECPOSHL, 0) + COALESCE(NEW.R_DOP3, 0) +
        COALESCE(NEW.R_PENI, 0) + COALESCE(NEW.R_DOPLATA, 0) + COALESCE(NEW.R_KTS, 0);
  END
  IF (DEFER = 'GROUP') THEN
  BEGIN
    IF (ORG1 IS NOT DISTINCT FROM ORG2) THEN
    BEGIN
      IF (ORG2 IS NOT NULL AND B <> A) THEN
        INSERT INTO VB_GROUP (ID_ORGANIZ, R_SUM) VALUES (:ORG2, :B - :A);
    END
    ELSE
    BEGIN
      IF (ORG1 IS NOT NULL AND A <> 0) THEN
        INSERT INTO VB_GROUP (ID_ORGANIZ, R_SUM) VALUES (:ORG1, -:A);
      IF (ORG2 IS NOT NULL AND B <> 0) THEN
        INSERT INTO VB_GROUP (ID_ORGANIZ, R_SUM) VALUES (:ORG2, :B);
    END
  END
  ELSE IF (ORG1 IS NOT DISTINCT FROM ORG2) THEN
    EXECUTE PROCEDURE VB_ADD(:ORG1, NULL, :A - :B, 0);
  ELSE
  BEGIN
    EXECUTE PROCEDURE VB_ADD(:ORG1, NULL, :A, 0);
    EXECUTE PROCEDURE VB_ADD(:ORG2, NULL, -:B, 0);
  END
END^

CREATE OR ALTER TRIGGER PAY_VALUTE_AIUD FOR PAY_VALUTE ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
DECLARE N VARCHAR(10);
DECLARE D DATE;
DECLARE ORG1 INTEGER;
DECLARE ORG2 INTEGER;
DECLARE A NUMERIC(18,2);
DECLARE B NUMERIC(18,2);
DECLARE DEFER VARCHAR(255);
DECLARE GDATE DATE;
DECLARE DATE1 DATE;
BEGIN
  IF (UPDATING) THEN
    FOR SELECT L.ZP_NUMBER, L.ZP_DATE FROM VAL_PO_ZP L WHERE L.ID_VPAY = NEW.ID_VPAY
        INTO :N, :D DO
      EXECUTE PROCEDURE RecalcZP(:N, :D);
  -- The declarations whose organisation and date file the broker's amounts are held till
  -- the commit, so that no move or re-date of them passes this write unseen (VB_HOLD_GTD).
  IF ((DELETING OR UPDATING) AND COALESCE(OLD.V_WHOPAID, 0) = 0) THEN
    EXECUTE PROCEDURE VB_HOLD_GTD(OLD.ID_GTD);
  IF ((INSERTING OR UPDATING) AND COALESCE(NEW.V_WHOPAID, 0) = 0 AND
      (INSERTING OR COALESCE(OLD.V_WHOPAID, 0) <> 0 OR NEW.ID_GTD IS DISTINCT FROM OLD.ID_GTD)) THEN
    EXECUTE PROCEDURE VB_HOLD_GTD(NEW.ID_GTD);
  DEFER = RDB$GET_CONTEXT('USER_TRANSACTION', 'DEFER_VB');
  IF (DEFER = 'GROUP' AND UPDATING AND NEW.ID_GTD IS DISTINCT FROM OLD.ID_GTD) THEN
  BEGIN
    EXECUTE PROCEDURE VB_GROUP_MOVED(OLD.ID_GTD, NEW.ID_GTD);
    EXIT;
  END
  IF (DEFER IS NOT NULL AND DEFER <> 'GROUP') THEN
    EXIT;
  -- The broker's amounts before (A) leave the balance under their declaration's date, those
  -- after (B) join theirs; a load group notes them for its commit instead.
  ORG1 = NULL;
  ORG2 = NULL;
  A = 0;
  B = 0;
  IF ((DELETING OR UPDATING) AND COALESCE(OLD.V_WHOPAID, 0) = 0) THEN
  BEGIN
    SELECT D.ID_ORGANIZ, G.GTD_DATE
    FROM GTD G
    JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD
    JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG
    WHERE G.ID_GTD = OLD.ID_GTD
    INTO :ORG1, :DATE1;
    A = COALESCE(OLD.V_TAMPROC, 0) + COALESCE(OLD.V_IMPPOSHL, 0) + COALESCE(OLD.V_AKCIZ, 0) +
        COALESCE(OLD.V_NDS, 0) + COALESCE(OLD.V_SPECPOSHL, 0) + COALESCE(OLD.V_DOP3, 0) +
        COALESCE(OLD.V_PENI, 0) + COALESCE(OLD.V_DOPLATA, 0);
  END
  IF ((INSERTING OR UPDATING) AND COALESCE(NEW.V_WHOPAID, 0) = 0) THEN
  BEGIN
    SELECT D.ID_ORGANIZ, G.GTD_DATE
    FROM GTD G
    JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD
    JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG
    WHERE G.ID_GTD = NEW.ID_GTD
    INTO :ORG2, :GDATE;
    B = COALESCE(NEW.V_TAMPROC, 0) + COALESCE(NEW.V_IMPPOSHL, 0) + COALESCE(NEW.V_AKCIZ, 0) +
        COALESCE(NEW.V_NDS, 0) + COALESCE(NEW.V_SPECPOSHL, 0) + COALESCE(NEW.V_DOP3, 0) +
        COALESCE(NEW.V_PENI, 0) + COALESCE(NEW.V_DOPLATA, 0);
  END
  IF (DEFER = 'GROUP') THEN
  BEGIN
    IF (ORG1 IS NOT DISTINCT FROM ORG2 AND DATE1 IS NOT DISTINCT FROM GDATE) THEN
    BEGIN
      IF (ORG2 IS NOT NULL AND B <> A) THEN
        INSERT INTO VB_GROUP (ID_ORGANIZ, GTD_DATE, V_SUM) VALUES (:ORG2, :GDATE, :B - :A);
    END
    ELSE
    BEGIN
      IF (ORG1 IS NOT NULL AND A <> 0) THEN
        INSERT INTO VB_GROUP (ID_ORGANIZ, GTD_DATE, V_SUM) VALUES (:ORG1, :DATE1, -:A);
      IF (ORG2 IS NOT NULL AND B <> 0) THEN
        INSERT INTO VB_GROUP (ID_ORGANIZ, GTD_DATE, V_SUM) VALUES (:ORG2, :GDATE, :B);
    END
  END
  ELSE IF (ORG1 IS NOT DISTINCT FROM ORG2 AND DATE1 IS NOT DISTINCT FROM GDATE) THEN
    EXECUTE PROCEDURE VB_ADD(:ORG2, :GDATE, 0, :B - :A);
  ELSE
  BEGIN
    EXECUTE PROCEDURE VB_ADD(:ORG1, :DATE1, 0, -:A);
    EXECUTE PROCEDURE VB_ADD(:ORG2, :GDATE, 0, :B);
  END
END^

SET TERM ; ^
