-- Version 18: the virtual-account balances are priced from the US-dollar rates apart
-- (KURS_USD), which the rates' trigger keeps as the rates are written, and the currency of a
-- balance is priced as one sum, rounded once to kopecks, where each declaration date's sum was
-- rounded by itself: reading a balance then needs no grouping by date. The office role only
-- reads KURS_USD.
--
-- Every balance reads after this step as it read before it: what the rounding of the whole
-- differs by from the rounding of each date, at the rates of the moment, goes to the part of the
-- balance no rate prices (ORGANIZ_VB). A run that finds the view pricing from KURS_USD already
-- has done so and leaves the balances.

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
BEGIN
  DELETE FROM KURS_USD;
  INSERT INTO KURS_USD (DATE_KURS, KURS, EDINIC)
  SELECT K.DATE_KURS, K.KURS, K.EDINIC FROM KURS K WHERE K.ID_VAL = '840';

  IF (EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'V_ORGANIZ_VB'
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

SET TERM ; ^
