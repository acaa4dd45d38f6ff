-- Version 11: a US-dollar rate change and a balance priced at the same time by another
-- transaction cannot both commit. Every balance row is written before the balance is priced
-- (VB_HOLD); a rate change writes every balance row first (RECALCVB_KURS). What a balance
-- counts of currency payments, and how it prices them, is one procedure each (VB_CURRENCY_DAYS,
-- VB_PRICE), used by RECALCVB and VB_GROUP_APPLY alike; a load group's moved payment is noted by one procedure (VB_GROUP_MOVED).
-- Every statement replaces what it names, so the step can run again over a database where it
-- was partly done.

SET TERM ^ ;

-- VB_CURRENCY_DAYS: the broker's currency payments of an organisation as its balance counts them
-- (PAY_VALUTE with V_WHOPAID 0, all eight amounts), one row a declaration date with their sum;
-- with ONE_DAY given, that date's row alone (none when it has no such payment). RECALCVB and
-- VB_GROUP_APPLY both read the currency a balance counts from here.
CREATE OR ALTER PROCEDURE VB_CURRENCY_DAYS (ID_ORG INTEGER, ONE_DAY DATE)
RETURNS (GTD_DATE DATE, V_SUM NUMERIC(18,2))
AS
BEGIN
  FOR SELECT G.GTD_DATE, SUM(
             COALESCE(P.V_TAMPROC, 0) + COALESCE(P.V_IMPPOSHL, 0) + COALESCE(P.V_AKCIZ, 0) +
             COALESCE(P.V_NDS, 0) + COALESCE(P.V_SPECPOSHL, 0) + COALESCE(P.V_DOP3, 0) +
             COALESCE(P.V_PENI, 0) + COALESCE(P.V_DOPLATA, 0))
      FROM DOGOVOR D
      JOIN UCHCARD U ON U.ID_DOG = D.ID_DOG
      JOIN GTD G ON G.ID_UCHCARD = U.ID_UCHCARD
      JOIN PAY_VALUTE P ON P.ID_GTD = G.ID_GTD
      WHERE D.ID_ORGANIZ = :ID_ORG AND COALESCE(P.V_WHOPAID, 0) = 0
        AND (:ONE_DAY IS NULL OR G.GTD_DATE = :ONE_DAY)
      GROUP BY G.GTD_DATE
      PLAN SORT (JOIN (D INDEX (FK_DOGOVOR_ORG), U INDEX (FK_UCHCARD_DOG),
                       G INDEX (IX_GTD_UCHCARD), P INDEX (FK_PAY_VALUTE_GTD)))
      INTO :GTD_DATE, :V_SUM DO
    SUSPEND;
END^

-- VB_PRICE: a sum of US dollars paid on declarations of a date, in roubles as a balance counts
-- it: at the dollar rate of that date, rounded to kopecks; 0 while that date has no rate.
CREATE OR ALTER PROCEDURE VB_PRICE (V NUMERIC(18,2), ON_DATE DATE)
RETURNS (RUB NUMERIC(18,2))
AS
DECLARE K NUMERIC(15,4);
DECLARE E INTEGER;
BEGIN
  RUB = 0;
  IF (V IS NULL OR V = 0) THEN
    EXIT;
  K = NULL;
  E = NULL;
  SELECT KURS, EDINIC FROM GET_VAL_KURS('840', :ON_DATE) INTO :K, :E;
  IF (K IS NOT NULL AND K > 0 AND E IS NOT NULL AND E > 0) THEN
    RUB = CAST(V * K / E AS NUMERIC(18,2));
END^

-- VB_HOLD: writes an organisation's balance row as it stands, before its balance is priced.
-- A US-dollar rate change writes every balance row first (RECALCVB_KURS), so a balance priced
-- while another transaction changes a rate meets that change on this row: whichever of the two
-- writes it second waits for the other and, once that commits, is refused with an update
-- conflict, instead of both committing (the one priced at the rate the other replaces). A row
-- not there yet is made.
CREATE OR ALTER PROCEDURE VB_HOLD (ID_ORG INTEGER)
AS
BEGIN
  UPDATE ORGANIZ_VB B SET B.VIRT_SUMMA = B.VIRT_SUMMA WHERE B.ID_ORGANIZ = :ID_ORG;
  IF (ROW_COUNT = 0) THEN
    INSERT INTO ORGANIZ_VB (ID_ORGANIZ, VIRT_SUMMA) VALUES (:ID_ORG, 0);
END^

-- RECALCVB: recomputes and stores the virtual-account balance of an organisation:
--   money received (OPER_IN: SUMMA_PP_PKO less STORNO)
--   less the customs payments the broker made for it (rouble payments with R_WHOPAID 0,
--     all nine amounts; currency payments as VB_CURRENCY_DAYS counts them, each date's sum
--     at the US-dollar rate of that date, VB_PRICE)
--   less the issued invoices (CLOSED 1 or 2) of its contracts, by their lines other than
--     customs payments (STATUS 1 and 4 re-invoice payments already counted above).
-- The balance row is written before anything is read (VB_HOLD).
CREATE OR ALTER PROCEDURE RECALCVB (ID_ORG INTEGER)
AS
DECLARE S NUMERIC(18,2);
DECLARE X NUMERIC(18,2);
DECLARE V NUMERIC(18,2);
DECLARE R NUMERIC(18,2);
DECLARE GDATE DATE;
BEGIN
  IF (ID_ORG IS NULL OR NOT EXISTS (SELECT 1 FROM ORGANIZ O WHERE O.ID_ORGANIZ = :ID_ORG)) THEN
    EXIT;
  EXECUTE PROCEDURE VB_HOLD(:ID_ORG);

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

  FOR SELECT C.GTD_DATE, C.V_SUM FROM VB_CURRENCY_DAYS(:ID_ORG, NULL) C INTO :GDATE, :V DO
  BEGIN
    EXECUTE PROCEDURE VB_PRICE(:V, :GDATE) RETURNING_VALUES :R;
    S = S - R;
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

  UPDATE ORGANIZ_VB B SET B.VIRT_SUMMA = :S WHERE B.ID_ORGANIZ = :ID_ORG;
  -- A load group's changes of this balance are in it now.
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'DEFER_VB') = 'GROUP') THEN
    DELETE FROM VB_GROUP B WHERE B.ID_ORGANIZ = :ID_ORG;
END^

-- VB_GROUP_APPLY: writes the balance of each organisation a load group noted (VB_GROUP: the
-- changes of its payments, and the organisations it touched as rows without amounts) in the
-- group's transaction, each once. An organisation marked FULL_RECALC, or without a balance row,
-- is recomputed whole (RECALCVB); any other has its balance row written first (VB_HOLD) and then
-- takes the change of its payments priced as RECALCVB prices them: the rouble amounts as they
-- are, the currency amounts of each date as that date's sum (VB_CURRENCY_DAYS) at its dollar rate
-- (VB_PRICE), so the change is the date's priced sum now less its priced sum before the group.
-- VB_GROUP is emptied.
CREATE OR ALTER PROCEDURE VB_GROUP_APPLY
AS
DECLARE ORG INTEGER;
DECLARE GDATE DATE;
DECLARE S NUMERIC(18,2);
DECLARE V NUMERIC(18,2);
DECLARE T NUMERIC(18,2);
DECLARE R1 NUMERIC(18,2);
DECLARE R0 NUMERIC(18,2);
BEGIN
  FOR SELECT DISTINCT B.ID_ORGANIZ FROM VB_GROUP B WHERE B.FULL_RECALC = 1 INTO :ORG DO
    EXECUTE PROCEDURE RECALCVB(:ORG);

  FOR SELECT B.ID_ORGANIZ, COALESCE(SUM(B.R_SUM), 0) FROM VB_GROUP B
      GROUP BY B.ID_ORGANIZ
      INTO :ORG, :S DO
  BEGIN
    IF (NOT EXISTS (SELECT 1 FROM ORGANIZ_VB B WHERE B.ID_ORGANIZ = :ORG)) THEN
      EXECUTE PROCEDURE RECALCVB(:ORG);
    ELSE
    BEGIN
      EXECUTE PROCEDURE VB_HOLD(:ORG);
      S = -S;
      FOR SELECT B.GTD_DATE, SUM(B.V_SUM) FROM VB_GROUP B
          WHERE B.ID_ORGANIZ = :ORG AND B.V_SUM IS NOT NULL
          GROUP BY B.GTD_DATE
          HAVING SUM(B.V_SUM) <> 0
          INTO :GDATE, :V DO
      BEGIN
        T = 0;
        SELECT C.V_SUM FROM VB_CURRENCY_DAYS(:ORG, :GDATE) C INTO :T;
        EXECUTE PROCEDURE VB_PRICE(:T, :GDATE) RETURNING_VALUES :R1;
        EXECUTE PROCEDURE VB_PRICE(:T - :V, :GDATE) RETURNING_VALUES :R0;
        S = S - (R1 - R0);
      END
      UPDATE ORGANIZ_VB B SET B.VIRT_SUMMA = B.VIRT_SUMMA + :S WHERE B.ID_ORGANIZ = :ORG;
    END
  END

  DELETE FROM VB_GROUP;
END^

-- VB_GROUP_MOVED: in a load group, a payment moved from the declaration OLD_GTD to NEW_GTD
-- marks the organisations of both for a whole recomputation (VB_GROUP FULL_RECALC).
CREATE OR ALTER PROCEDURE VB_GROUP_MOVED (OLD_GTD VARCHAR(26), NEW_GTD VARCHAR(26))
AS
DECLARE ORG INTEGER;
BEGIN
  ORG = NULL;
  SELECT ID_ORG FROM GTD_ORGANIZ(:OLD_GTD) INTO :ORG;
  IF (ORG IS NOT NULL) THEN
    INSERT INTO VB_GROUP (ID_ORGANIZ, FULL_RECALC) VALUES (:ORG, 1);
  ORG = NULL;
  SELECT ID_ORG FROM GTD_ORGANIZ(:NEW_GTD) INTO :ORG;
  IF (ORG IS NOT NULL) THEN
    INSERT INTO VB_GROUP (ID_ORGANIZ, FULL_RECALC) VALUES (:ORG, 1);
END^

-- RECALCVB_KURS: after the US-dollar rate of FROM_DATE was added, changed or deleted, brings the
-- balances that depend on it up to date. The days from FROM_DATE up to the next dollar rate are
-- those whose rate it is or was; the organisations with the broker's currency payments
-- (V_WHOPAID 0) on declarations of those days have their balances recomputed. First every
-- balance row not yet written by this transaction is written, so that another transaction
-- pricing a balance meanwhile (at the rate this one replaces, on a payment or declaration this
-- one cannot see) meets this change on that balance's row (VB_HOLD): the second of the two to
-- write the row is refused with an update conflict.
CREATE OR ALTER PROCEDURE RECALCVB_KURS (FROM_DATE DATE)
AS
DECLARE TO_DATE DATE;
DECLARE ORG INTEGER;
BEGIN
  IF (FROM_DATE IS NULL) THEN
    EXIT;
  UPDATE ORGANIZ_VB B SET B.VIRT_SUMMA = B.VIRT_SUMMA
  WHERE B.RDB$RECORD_VERSION IS DISTINCT FROM CURRENT_TRANSACTION;

  TO_DATE = NULL;
  SELECT FIRST 1 K.DATE_KURS FROM KURS K
  WHERE K.ID_VAL = '840' AND K.DATE_KURS > :FROM_DATE
  ORDER BY K.DATE_KURS
  INTO :TO_DATE;
  TO_DATE = COALESCE(TO_DATE, DATE '9999-12-31');

  FOR SELECT DISTINCT D.ID_ORGANIZ
      FROM GTD G
      JOIN PAY_VALUTE P ON P.ID_GTD = G.ID_GTD
      JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD
      JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG
      WHERE G.GTD_DATE >= :FROM_DATE AND G.GTD_DATE < :TO_DATE AND COALESCE(P.V_WHOPAID, 0) = 0
      INTO :ORG DO
    EXECUTE PROCEDURE RECALCVB(:ORG);
END^

-- A changed payment changes the remainder of the order it is drawn on, and the balance of
-- the client's virtual account. A batch load that sets the transaction's context variable
-- DEFER_VB (USER_TRANSACTION) recomputes the balances of the organisations it touched itself,
-- once before each commit, so the payments it writes leave the balance alone. With DEFER_VB
-- 'GROUP' each change is noted in VB_GROUP instead (the change of the broker's amounts under
-- the declaration's organisation and date; a payment moved to another declaration marks both
-- organisations for a whole recomputation, VB_GROUP_MOVED), and the group brings the balances
-- up to date from the notes before its commit (VB_GROUP_APPLY). A payment whose declaration is gone notes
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
      EXECUTE PROCEDURE VB_GROUP_MOVED(OLD.ID_GTD, NEW.ID_GTD);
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
      EXECUTE PROCEDURE VB_GROUP_MOVED(OLD.ID_GTD, NEW.ID_GTD);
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
