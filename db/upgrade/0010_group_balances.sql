-- Version 10: a load group brings the balances it changed up to date from its own payments. With
-- DEFER_VB 'GROUP' the payment triggers note each change in VB_GROUP (a temporary table emptied
-- at commit), RECALCVB drops the notes of a balance it recomputes, and VB_GROUP_APPLY adds the
-- noted changes, priced as RECALCVB prices them, to ORGANIZ_VB once per organisation.

-- What the payments of a load group (DEFER_VB 'GROUP') changed and ORGANIZ_VB does not hold yet,
-- one row a changed payment: the organisation, the declaration's date and the change of the
-- broker's rouble (R_SUM) or currency (V_SUM) amounts; FULL_RECALC 1 when the balance is to be
-- recomputed whole; a row without amounts for an organisation the group touched. VB_GROUP_APPLY
-- writes the balances before the group's commit. Made unless an earlier run of this step made it.
SET TERM ^ ;

EXECUTE BLOCK
AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VB_GROUP')) THEN
    EXECUTE STATEMENT 'CREATE GLOBAL TEMPORARY TABLE VB_GROUP (
  ID_ORGANIZ  INTEGER,
  GTD_DATE    DATE,
  R_SUM       NUMERIC(18,2),
  V_SUM       NUMERIC(18,2),
  FULL_RECALC SMALLINT
) ON COMMIT DELETE ROWS';
  IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_VB_GROUP_ORG')) THEN
    EXECUTE STATEMENT 'CREATE INDEX IX_VB_GROUP_ORG ON VB_GROUP (ID_ORGANIZ)';
END^

-- RECALCVB: recomputes and stores the virtual-account balance of an organisation:
--   money received (OPER_IN: SUMMA_PP_PKO less STORNO)
--   less the customs payments the broker made for it (rouble payments with R_WHOPAID 0,
--     all nine amounts; currency payments with V_WHOPAID 0, all eight amounts, at the
--     US-dollar rate of the declaration's date, none counted while that rate is missing)
--   less the issued invoices (CLOSED 1 or 2) of its contracts, by their lines other than
--     customs payments (STATUS 1 and 4 re-invoice payments already counted above).
CREATE OR ALTER PROCEDURE RECALCVB (ID_ORG INTEGER)
AS
DECLARE S NUMERIC(18,2);
DECLARE X NUMERIC(18,2);
DECLARE V NUMERIC(18,2);
DECLARE GDATE DATE;
DECLARE K NUMERIC(15,4);
DECLARE E INTEGER;
BEGIN
  IF (ID_ORG IS NULL OR NOT EXISTS (SELECT 1 FROM ORGANIZ O WHERE O.ID_ORGANIZ = :ID_ORG)) THEN
    EXIT;

  SELECT COALESCE(SUM(COALESCE(OI.SUMMA_PP_PKO, 0) - COALESCE(OI.STORNO, 0)), 0)
  FROM OPER_IN OI WHERE OI.ID_ORGANIZ = :ID_ORG
  INTO :S;

  SELECT COALESCE(SUM(
           COALESCE(P.R_TAMPROC, 0) + COALESCE(P.R_IMPPOSHL, 0) + COALESCE(P.R_AKCIZ, 0) +
           COALESCE(P.R_NDS, 0) + COALESCE(P.R_SPECPOSHL, 0) + COALESCE(P.R_DOP3, 0) +
           COALESCE(P.R_PENI, 0) + COALESCE(P.R_DOPLATA, 0) + COALESCE(P.R_KTS, 0)), 0)
  FROM DOGOVOR D
  JOIN UCHCARD U ON U.ID_DOG = D.ID_DOG
  JOIN GTD G ON G.ID_UCHCARD = U.ID_UCHCARD
  JOIN PAY_RUBLE P ON P.ID_GTD = G.ID_GTD
  WHERE D.ID_ORGANIZ = :ID_ORG AND COALESCE(P.R_WHOPAID, 0) = 0
  PLAN JOIN (D INDEX (FK_DOGOVOR_ORG), U INDEX (FK_UCHCARD_DOG), G INDEX (IX_GTD_UCHCARD),
             P INDEX (FK_PAY_RUBLE_GTD))
  INTO :X;
  S = S - X;

  FOR SELECT G.GTD_DATE, SUM(
             COALESCE(P.V_TAMPROC, 0) + COALESCE(P.V_IMPPOSHL, 0) + COALESCE(P.V_AKCIZ, 0) +
             COALESCE(P.V_NDS, 0) + COALESCE(P.V_SPECPOSHL, 0) + COALESCE(P.V_DOP3, 0) +
             COALESCE(P.V_PENI, 0) + COALESCE(P.V_DOPLATA, 0))
      FROM DOGOVOR D
      JOIN UCHCARD U ON U.ID_DOG = D.ID_DOG
      JOIN GTD G ON G.ID_UCHCARD = U.ID_UCHCARD
      JOIN PAY_VALUTE P ON P.ID_GTD = G.ID_GTD
      WHERE D.ID_ORGANIZ = :ID_ORG AND COALESCE(P.V_WHOPAID, 0) = 0
      GROUP BY G.GTD_DATE
      PLAN SORT (JOIN (D INDEX (FK_DOGOVOR_ORG), U INDEX (FK_UCHCARD_DOG),
                       G INDEX (IX_GTD_UCHCARD), P INDEX (FK_PAY_VALUTE_GTD)))
      INTO :GDATE, :V DO
  BEGIN
    K = NULL;
    E = NULL;
    SELECT KURS, EDINIC FROM GET_VAL_KURS('840', :GDATE) INTO :K, :E;
    IF (K IS NOT NULL AND K > 0 AND E IS NOT NULL AND E > 0) THEN
      S = S - CAST(V * K / E AS NUMERIC(18,2));
  END

  SELECT COALESCE(SUM(COALESCE(BS.SUM_RUB, 0)), 0)
  FROM DOGOVOR D
  JOIN BF B ON B.ID_DOG = D.ID_DOG
  JOIN BF_SOSTAV BS ON BS.NUM_BF = B.NUM_BF AND BS.DATE_BF = B.DATE_BF
  WHERE D.ID_ORGANIZ = :ID_ORG AND COALESCE(B.CLOSED, 0) >= 1
    AND COALESCE(BS.STATUS, 0) NOT IN (1, 4)
  PLAN JOIN (D INDEX (FK_DOGOVOR_ORG), B INDEX (IX_BF_DOG), BS INDEX (IX_BF_SOSTAV_BF))
  INTO :X;
  S = S - X;

  UPDATE OR INSERT INTO ORGANIZ_VB (ID_ORGANIZ, VIRT_SUMMA) VALUES (:ID_ORG, :S)
  MATCHING (ID_ORGANIZ);
  -- A load group's changes of this balance are in it now.
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'DEFER_VB') = 'GROUP') THEN
    DELETE FROM VB_GROUP B WHERE B.ID_ORGANIZ = :ID_ORG;
END^

-- VB_GROUP_APPLY: writes the balance of each organisation a load group noted (VB_GROUP: the
-- changes of its payments, and the organisations it touched as rows without amounts) in the
-- group's transaction, each once. An organisation marked FULL_RECALC is recomputed whole
-- (RECALCVB); any other takes the change of its payments priced as RECALCVB prices them: the
-- rouble amounts as they are, the currency amounts of each day at the US-dollar rate of that
-- day, none while that rate is missing. A day's currency amounts are priced as one sum, so the change is that day's
-- priced sum now less the priced sum before the group. VB_GROUP is emptied.
CREATE OR ALTER PROCEDURE VB_GROUP_APPLY
AS
DECLARE ORG INTEGER;
DECLARE GDATE DATE;
DECLARE S NUMERIC(18,2);
DECLARE V NUMERIC(18,2);
DECLARE T NUMERIC(18,2);
DECLARE W NUMERIC(18,2);
DECLARE K NUMERIC(15,4);
DECLARE E INTEGER;
BEGIN
  FOR SELECT DISTINCT B.ID_ORGANIZ FROM VB_GROUP B WHERE B.FULL_RECALC = 1 INTO :ORG DO
    EXECUTE PROCEDURE RECALCVB(:ORG);

  FOR SELECT B.ID_ORGANIZ, COALESCE(SUM(B.R_SUM), 0) FROM VB_GROUP B
      GROUP BY B.ID_ORGANIZ
      INTO :ORG, :S DO
  BEGIN
    S = -S;
    FOR SELECT B.GTD_DATE, SUM(B.V_SUM) FROM VB_GROUP B
        WHERE B.ID_ORGANIZ = :ORG AND B.V_SUM IS NOT NULL
        GROUP BY B.GTD_DATE
        HAVING SUM(B.V_SUM) <> 0
        INTO :GDATE, :V DO
    BEGIN
      K = NULL;
      E = NULL;
      SELECT KURS, EDINIC FROM GET_VAL_KURS('840', :GDATE) INTO :K, :E;
      IF (K IS NOT NULL AND K > 0 AND E IS NOT NULL AND E > 0) THEN
      BEGIN
        -- The day's declarations of every client, read by date; the organisation's kept.
        SELECT COALESCE(SUM(
                 COALESCE(P.V_TAMPROC, 0) + COALESCE(P.V_IMPPOSHL, 0) + COALESCE(P.V_AKCIZ, 0) +
                 COALESCE(P.V_NDS, 0) + COALESCE(P.V_SPECPOSHL, 0) + COALESCE(P.V_DOP3, 0) +
                 COALESCE(P.V_PENI, 0) + COALESCE(P.V_DOPLATA, 0)), 0)
        FROM GTD G
        JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD
        JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG
        JOIN PAY_VALUTE P ON P.ID_GTD = G.ID_GTD
        WHERE G.GTD_DATE = :GDATE AND D.ID_ORGANIZ + 0 = :ORG AND COALESCE(P.V_WHOPAID, 0) = 0
        INTO :T;
        W = T - V;
        S = S - (CAST(T * K / E AS NUMERIC(18,2)) - CAST(W * K / E AS NUMERIC(18,2)));
      END
    END
    UPDATE ORGANIZ_VB B SET B.VIRT_SUMMA = B.VIRT_SUMMA + :S WHERE B.ID_ORGANIZ = :ORG;
    IF (ROW_COUNT = 0) THEN
      EXECUTE PROCEDURE RECALCVB(:ORG);
  END

  DELETE FROM VB_GROUP;
END^

-- A changed payment changes the remainder of the order it is drawn on, and the balance of
-- the client's virtual account. A batch load that sets the transaction's context variable
-- DEFER_VB (USER_TRANSACTION) recomputes the balances of the organisations it touched itself,
-- once before each commit, so the payments it writes leave the balance alone. With DEFER_VB
-- 'GROUP' each change is noted in VB_GROUP instead (the change of the broker's amounts under
-- the declaration's organisation and date; a payment moved to another declaration marks both
-- organisations for a whole recomputation), and the group brings the balances up to date from
-- the notes before its commit (VB_GROUP_APPLY). A payment whose declaration is gone notes
-- nothing: deleting the declaration recomputes its organisation's balance.
CREATE OR ALTER TRIGGER PAY_RUBLE_AIUD FOR PAY_RUBLE ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
DECLARE N VARCHAR(10);
DECLARE D DATE;
DECLARE ORG1 INTEGER;
DECLARE ORG2 INTEGER;
DECLARE A NUMERIC(18,2);
BEGIN
  IF (UPDATING) THEN
    FOR SELECT L.PP_NUMBER, L.PP_DATE FROM RUB_PO_PP L WHERE L.ID_RPAY = NEW.ID_RPAY
        INTO :N, :D DO
      EXECUTE PROCEDURE RecalcPP(:N, :D);
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'DEFER_VB') = 'GROUP') THEN
  BEGIN
    IF (UPDATING AND NEW.ID_GTD IS DISTINCT FROM OLD.ID_GTD) THEN
    BEGIN
      ORG1 = NULL;
      ORG2 = NULL;
      SELECT ID_ORG FROM GTD_ORGANIZ(OLD.ID_GTD) INTO :ORG1;
      SELECT ID_ORG FROM GTD_ORGANIZ(NEW.ID_GTD) INTO :ORG2;
      IF (ORG1 IS NOT NULL) THEN
        INSERT INTO VB_GROUP (ID_ORGANIZ, FULL_RECALC) VALUES (:ORG1, 1);
      IF (ORG2 IS NOT NULL) THEN
        INSERT INTO VB_GROUP (ID_ORGANIZ, FULL_RECALC) VALUES (:ORG2, 1);
      EXIT;
    END
    A = 0;
    IF ((INSERTING OR UPDATING) AND COALESCE(NEW.R_WHOPAID, 0) = 0) THEN
      A = A + COALESCE(NEW.R_TAMPROC, 0) + COALESCE(NEW.R_IMPPOSHL, 0) +
              COALESCE(NEW.R_AKCIZ, 0) + COALESCE(NEW.R_NDS, 0) +
              COALESCE(NEW.R_SPECPOSHL, 0) + COALESCE(NEW.R_DOP3, 0) +
              COALESCE(NEW.R_PENI, 0) + COALESCE(NEW.R_DOPLATA, 0) + COALESCE(NEW.R_KTS, 0);
    IF ((DELETING OR UPDATING) AND COALESCE(OLD.R_WHOPAID, 0) = 0) THEN
      A = A - (COALESCE(OLD.R_TAMPROC, 0) + COALESCE(OLD.R_IMPPOSHL, 0) +
               COALESCE(OLD.R_AKCIZ, 0) + COALESCE(OLD.R_NDS, 0) +
               COALESCE(OLD.R_SPECPOSHL, 0) + COALESCE(OLD.R_DOP3, 0) +
               COALESCE(OLD.R_PENI, 0) + COALESCE(OLD.R_DOPLATA, 0) + COALESCE(OLD.R_KTS, 0));
    IF (A <> 0) THEN
    BEGIN
      ORG1 = NULL;
      SELECT D.ID_ORGANIZ
      FROM GTD G
      JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD
      JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG
      WHERE G.ID_GTD = COALESCE(NEW.ID_GTD, OLD.ID_GTD)
      INTO :ORG1;
      IF (ORG1 IS NOT NULL) THEN
        INSERT INTO VB_GROUP (ID_ORGANIZ, R_SUM) VALUES (:ORG1, :A);
    END
    EXIT;
  END
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'DEFER_VB') IS NOT NULL) THEN
    EXIT;
  ORG1 = NULL;
  ORG2 = NULL;
  IF (DELETING OR UPDATING) THEN
    SELECT ID_ORG FROM GTD_ORGANIZ(OLD.ID_GTD) INTO :ORG1;
  IF (INSERTING OR UPDATING) THEN
    SELECT ID_ORG FROM GTD_ORGANIZ(NEW.ID_GTD) INTO :ORG2;
  IF (ORG1 IS NOT NULL) THEN
    EXECUTE PROCEDURE RECALCVB(:ORG1);
  IF (ORG2 IS NOT NULL AND ORG2 IS DISTINCT FROM ORG1) THEN
    EXECUTE PROCEDURE RECALCVB(:ORG2);
END^

CREATE OR ALTER TRIGGER PAY_VALUTE_AIUD FOR PAY_VALUTE ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
DECLARE N VARCHAR(10);
DECLARE D DATE;
DECLARE ORG1 INTEGER;
DECLARE ORG2 INTEGER;
DECLARE A NUMERIC(18,2);
DECLARE GDATE DATE;
BEGIN
  IF (UPDATING) THEN
    FOR SELECT L.ZP_NUMBER, L.ZP_DATE FROM VAL_PO_ZP L WHERE L.ID_VPAY = NEW.ID_VPAY
        INTO :N, :D DO
      EXECUTE PROCEDURE RecalcZP(:N, :D);
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'DEFER_VB') = 'GROUP') THEN
  BEGIN
    IF (UPDATING AND NEW.ID_GTD IS DISTINCT FROM OLD.ID_GTD) THEN
    BEGIN
      ORG1 = NULL;
      ORG2 = NULL;
      SELECT ID_ORG FROM GTD_ORGANIZ(OLD.ID_GTD) INTO :ORG1;
      SELECT ID_ORG FROM GTD_ORGANIZ(NEW.ID_GTD) INTO :ORG2;
      IF (ORG1 IS NOT NULL) THEN
        INSERT INTO VB_GROUP (ID_ORGANIZ, FULL_RECALC) VALUES (:ORG1, 1);
      IF (ORG2 IS NOT NULL) THEN
        INSERT INTO VB_GROUP (ID_ORGANIZ, FULL_RECALC) VALUES (:ORG2, 1);
      EXIT;
    END
    A = 0;
    IF ((INSERTING OR UPDATING) AND COALESCE(NEW.V_WHOPAID, 0) = 0) THEN
      A = A + COALESCE(NEW.V_TAMPROC, 0) + COALESCE(NEW.V_IMPPOSHL, 0) +
              COALESCE(NEW.V_AKCIZ, 0) + COALESCE(NEW.V_NDS, 0) +
              COALESCE(NEW.V_SPECPOSHL, 0) + COALESCE(NEW.V_DOP3, 0) +
              COALESCE(NEW.V_PENI, 0) + COALESCE(NEW.V_DOPLATA, 0);
    IF ((DELETING OR UPDATING) AND COALESCE(OLD.V_WHOPAID, 0) = 0) THEN
      A = A - (COALESCE(OLD.V_TAMPROC, 0) + COALESCE(OLD.V_IMPPOSHL, 0) +
               COALESCE(OLD.V_AKCIZ, 0) + COALESCE(OLD.V_NDS, 0) +
               COALESCE(OLD.V_SPECPOSHL, 0) + COALESCE(OLD.V_DOP3, 0) +
               COALESCE(OLD.V_PENI, 0) + COALESCE(OLD.V_DOPLATA, 0));
    IF (A <> 0) THEN
    BEGIN
      ORG1 = NULL;
      SELECT D.ID_ORGANIZ, G.GTD_DATE
      FROM GTD G
      JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD
      JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG
      WHERE G.ID_GTD = COALESCE(NEW.ID_GTD, OLD.ID_GTD)
      INTO :ORG1, :GDATE;
      IF (ORG1 IS NOT NULL) THEN
        INSERT INTO VB_GROUP (ID_ORGANIZ, GTD_DATE, V_SUM) VALUES (:ORG1, :GDATE, :A);
    END
    EXIT;
  END
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'DEFER_VB') IS NOT NULL) THEN
    EXIT;
  ORG1 = NULL;
  ORG2 = NULL;
  IF (DELETING OR UPDATING) THEN
    SELECT ID_ORG FROM GTD_ORGANIZ(OLD.ID_GTD) INTO :ORG1;
  IF (INSERTING OR UPDATING) THEN
    SELECT ID_ORG FROM GTD_ORGANIZ(NEW.ID_GTD) INTO :ORG2;
  IF (ORG1 IS NOT NULL) THEN
    EXECUTE PROCEDURE RECALCVB(:ORG1);
  IF (ORG2 IS NOT NULL AND ORG2 IS DISTINCT FROM ORG1) THEN
    EXECUTE PROCEDURE RECALCVB(:ORG2);
END^

SET TERM ; ^
