-- Version 15: the virtual-account balances are priced as they are read. An organisation keeps
-- the part of its balance that no rate prices (ORGANIZ_VB) and rows of changes with the broker's
-- US dollars by declaration date (VB_SUMS, only ever added to), which V_ORGANIZ_VB prices at the
-- committed dollar rates. A rate change writes no balance, so nothing waits for it
-- and it waits for nothing: the rate gate, the repricing of balances after a rate change and the
-- balance rows written before pricing go (their two tables stay, unused). A broker's payment holds
-- its declaration till the commit, and a moved card or contract holds the declarations it moves,
-- so that a payment and a move of its declaration meet instead of filing the payment under the
-- organisation or date before the move.
--
-- First the stored balances move over, each one as it stood: the broker's currency payments of
-- every organisation go to VB_SUMS, one row a declaration date, and the part no rate prices is
-- the stored balance with those dates' currency added back at today's rates, which V_ORGANIZ_VB
-- takes off again as it reads it. An organisation without a balance row gets one, so that its
-- balance stays 0. A second run finds them moved and leaves them.

SET TERM ^ ;

EXECUTE BLOCK
AS
DECLARE ORG INTEGER;
DECLARE GDATE DATE;
DECLARE V NUMERIC(18,2);
DECLARE S NUMERIC(18,2);
DECLARE K NUMERIC(15,4);
DECLARE E INTEGER;
BEGIN
  INSERT INTO ORGANIZ_VB (ID_ORGANIZ, VIRT_SUMMA)
  SELECT O.ID_ORGANIZ, 0 FROM ORGANIZ O
  WHERE NOT EXISTS (SELECT 1 FROM ORGANIZ_VB B WHERE B.ID_ORGANIZ = O.ID_ORGANIZ);

  -- Balances an earlier run moved over (or a recompute since rebuilt) are priced when read
  -- already: their currency is in VB_SUMS, and ORGANIZ_VB holds only the part no rate prices.
  IF (EXISTS (SELECT 1 FROM VB_SUMS)) THEN
    EXIT;

  FOR SELECT O.ID_ORGANIZ FROM ORGANIZ O ORDER BY O.ID_ORGANIZ INTO :ORG DO
  BEGIN
    S = 0;
    FOR SELECT C.GTD_DATE, C.V_SUM FROM VB_CURRENCY_DAYS(:ORG, NULL) C
        WHERE C.V_SUM <> 0
        INTO :GDATE, :V DO
    BEGIN
      INSERT INTO VB_SUMS (ID_ORGANIZ, GTD_DATE, R_SUM, V_SUM) VALUES (:ORG, :GDATE, 0, :V);
      K = NULL;
      E = NULL;
      SELECT FIRST 1 K.KURS, COALESCE(K.EDINIC, 1) FROM KURS K
      WHERE K.ID_VAL = '840' AND K.DATE_KURS <= :GDATE
      ORDER BY K.DATE_KURS DESC
      INTO :K, :E;
      IF (K > 0 AND E > 0) THEN
        S = S + CAST(V * K / E AS NUMERIC(18,2));
    END
    IF (S <> 0) THEN
      UPDATE ORGANIZ_VB B SET B.VIRT_SUMMA = B.VIRT_SUMMA + :S WHERE B.ID_ORGANIZ = :ORG;
  END
END^

SET TERM ; ^

-- A virtual-account balance in roubles, priced at the rates committed when it is read: the part
-- no rate prices (ORGANIZ_VB, 0 without a row) with its changes since (R_SUM of VB_SUMS), less the
-- US dollars the broker paid (V_SUM of VB_SUMS), each declaration date's sum at the dollar rate of
-- that date (the latest on or before it) per its units, rounded to kopecks; a date whose rate is
-- missing, or not above 0 in rate or units, counts nothing (a rate of the date itself is looked
-- up by its key first).
CREATE OR ALTER VIEW V_ORGANIZ_VB (ID_ORGANIZ, NAME_ORGANIZ, VIRT_SUMMA)
AS
SELECT O.ID_ORGANIZ, O.NAME_ORGANIZ,
       CAST(COALESCE(B.VIRT_SUMMA, 0) + COALESCE((
         SELECT SUM(D.R - COALESCE(
                  (SELECT IIF(K.KURS > 0 AND COALESCE(K.EDINIC, 1) > 0,
                              CAST(D.V * K.KURS / COALESCE(K.EDINIC, 1) AS NUMERIC(18,2)), 0)
                   FROM KURS K
                   WHERE K.DATE_KURS = D.GTD_DATE AND K.ID_VAL = '840'),
                  (SELECT FIRST 1
                          IIF(K.KURS > 0 AND COALESCE(K.EDINIC, 1) > 0,
                              CAST(D.V * K.KURS / COALESCE(K.EDINIC, 1) AS NUMERIC(18,2)), 0)
                   FROM KURS K
                   WHERE K.ID_VAL = '840' AND K.DATE_KURS <= D.GTD_DATE
                   ORDER BY K.DATE_KURS DESC), 0))
         FROM (SELECT X.GTD_DATE, SUM(X.R_SUM) AS R, SUM(X.V_SUM) AS V
               FROM VB_SUMS X
               WHERE X.ID_ORGANIZ = O.ID_ORGANIZ
               GROUP BY X.GTD_DATE) D), 0) AS NUMERIC(18,2))
FROM ORGANIZ O
LEFT JOIN ORGANIZ_VB B ON B.ID_ORGANIZ = O.ID_ORGANIZ;

SET TERM ^ ;

-- VB_ADD: adds a change to an organisation's balance (VB_SUMS): R roubles to the part no rate
-- prices, V US dollars paid by the broker on declarations of ON_DATE. A new row each time, so
-- two writers of one balance never meet; nothing for no change or an organisation not there
-- (any more).
CREATE OR ALTER PROCEDURE VB_ADD (ID_ORG INTEGER, ON_DATE DATE, R NUMERIC(18,2), V NUMERIC(18,2))
AS
BEGIN
  R = COALESCE(R, 0);
  V = COALESCE(V, 0);
  IF (ID_ORG IS NULL OR (R = 0 AND V = 0) OR
      NOT EXISTS (SELECT 1 FROM ORGANIZ O WHERE O.ID_ORGANIZ = :ID_ORG)) THEN
    EXIT;
  IF (V = 0) THEN
    ON_DATE = NULL;
  INSERT INTO VB_SUMS (ID_ORGANIZ, GTD_DATE, R_SUM, V_SUM) VALUES (:ID_ORG, :ON_DATE, :R, :V);
END^

-- RECALCVB: rebuilds the stored sums of an organisation's virtual-account balance from its
-- records. ORGANIZ_VB takes the part no rate prices:
--   money received (OPER_IN: SUMMA_PP_PKO less STORNO)
--   less the customs payments the broker made for it in roubles (R_WHOPAID 0, all nine amounts)
--   less the issued invoices (CLOSED 1 or 2) of its contracts, by their lines other than
--     customs payments (STATUS 1 and 4 re-invoice payments already counted here);
-- VB_SUMS takes, in place of the organisation's rows, one row a declaration date with the
-- broker's currency payments of that date (VB_CURRENCY_DAYS), which V_ORGANIZ_VB prices.
-- Rows of the organisation that other transactions commit while the records are read are
-- taken in and the records read again, so that every change is counted once: what committed
-- before is in the records read, what commits after stays beside the rebuilt rows. The balance
-- row is written first, so two rebuilds of one organisation do not run at once.
CREATE OR ALTER PROCEDURE RECALCVB (ID_ORG INTEGER)
AS
DECLARE S NUMERIC(18,2);
DECLARE X NUMERIC(18,2);
BEGIN
  IF (ID_ORG IS NULL OR NOT EXISTS (SELECT 1 FROM ORGANIZ O WHERE O.ID_ORGANIZ = :ID_ORG)) THEN
    EXIT;
  UPDATE ORGANIZ_VB B SET B.VIRT_SUMMA = B.VIRT_SUMMA WHERE B.ID_ORGANIZ = :ID_ORG;
  IF (ROW_COUNT = 0) THEN
    INSERT INTO ORGANIZ_VB (ID_ORGANIZ, VIRT_SUMMA) VALUES (:ID_ORG, 0);

  WHILE (1 = 1) DO
  BEGIN
    DELETE FROM VB_SUMS X WHERE X.ID_ORGANIZ = :ID_ORG;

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

    SELECT COALESCE(SUM(COALESCE(BS.SUM_RUB, 0)), 0)
    FROM DOGOVOR D
    JOIN BF B ON B.ID_DOG = D.ID_DOG
    JOIN BF_SOSTAV BS ON BS.NUM_BF = B.NUM_BF AND BS.DATE_BF = B.DATE_BF
    WHERE D.ID_ORGANIZ = :ID_ORG AND COALESCE(B.CLOSED, 0) >= 1
      AND COALESCE(BS.STATUS, 0) NOT IN (1, 4)
    PLAN JOIN (D INDEX (FK_DOGOVOR_ORG), B INDEX (IX_BF_DOG), BS INDEX (IX_BF_SOSTAV_BF))
    INTO :X;
    S = S - X;

    INSERT INTO VB_SUMS (ID_ORGANIZ, GTD_DATE, R_SUM, V_SUM)
    SELECT :ID_ORG, C.GTD_DATE, 0, C.V_SUM FROM VB_CURRENCY_DAYS(:ID_ORG, NULL) C
    WHERE C.V_SUM <> 0;

    -- Rows this transaction did not write were committed meanwhile: read again.
    IF (NOT EXISTS (SELECT 1 FROM VB_SUMS X WHERE X.ID_ORGANIZ = :ID_ORG
                    AND X.RDB$RECORD_VERSION IS DISTINCT FROM CURRENT_TRANSACTION)) THEN
      LEAVE;
  END

  UPDATE ORGANIZ_VB B SET B.VIRT_SUMMA = :S WHERE B.ID_ORGANIZ = :ID_ORG;
  -- A load group's changes of this balance are in it now.
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'DEFER_VB') = 'GROUP') THEN
    DELETE FROM VB_GROUP B WHERE B.ID_ORGANIZ = :ID_ORG;
END^

-- VB_GROUP_APPLY: adds to the balances what a load group noted (VB_GROUP), in the group's
-- transaction. An organisation marked FULL_RECALC is rebuilt whole (RECALCVB); any other takes
-- the change of its broker's rouble amounts and, one row a declaration date, of its currency
-- amounts (VB_SUMS). VB_GROUP is emptied.
CREATE OR ALTER PROCEDURE VB_GROUP_APPLY
AS
DECLARE ORG INTEGER;
DECLARE GDATE DATE;
DECLARE R NUMERIC(18,2);
DECLARE V NUMERIC(18,2);
BEGIN
  FOR SELECT DISTINCT B.ID_ORGANIZ FROM VB_GROUP B WHERE B.FULL_RECALC = 1 INTO :ORG DO
    EXECUTE PROCEDURE RECALCVB(:ORG);

  FOR SELECT B.ID_ORGANIZ, B.GTD_DATE, SUM(COALESCE(B.R_SUM, 0)), SUM(COALESCE(B.V_SUM, 0))
      FROM VB_GROUP B
      GROUP BY B.ID_ORGANIZ, B.GTD_DATE
      INTO :ORG, :GDATE, :R, :V DO
    EXECUTE PROCEDURE VB_ADD(:ORG, :GDATE, -:R, :V);

  DELETE FROM VB_GROUP;
END^

-- A new organisation starts with a balance row of 0.
CREATE OR ALTER TRIGGER ORGANIZ_AI FOR ORGANIZ ACTIVE AFTER INSERT POSITION 0
AS
BEGIN
  INSERT INTO ORGANIZ_VB (ID_ORGANIZ, VIRT_SUMMA) VALUES (NEW.ID_ORGANIZ, 0);
END^

-- Money received adds to the balance of its organisation, less its reversal.
CREATE OR ALTER TRIGGER OPER_IN_AIUD FOR OPER_IN ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
  IF (UPDATING AND NEW.ID_ORGANIZ IS NOT DISTINCT FROM OLD.ID_ORGANIZ) THEN
    EXECUTE PROCEDURE VB_ADD(NEW.ID_ORGANIZ, NULL,
      (COALESCE(NEW.SUMMA_PP_PKO, 0) - COALESCE(NEW.STORNO, 0)) -
      (COALESCE(OLD.SUMMA_PP_PKO, 0) - COALESCE(OLD.STORNO, 0)), 0);
  ELSE
  BEGIN
    IF (DELETING OR UPDATING) THEN
      EXECUTE PROCEDURE VB_ADD(OLD.ID_ORGANIZ, NULL,
        -(COALESCE(OLD.SUMMA_PP_PKO, 0) - COALESCE(OLD.STORNO, 0)), 0);
    IF (INSERTING OR UPDATING) THEN
      EXECUTE PROCEDURE VB_ADD(NEW.ID_ORGANIZ, NULL,
        COALESCE(NEW.SUMMA_PP_PKO, 0) - COALESCE(NEW.STORNO, 0), 0);
  END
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
DECLARE B NUMERIC(18,2);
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
  -- The broker's amounts before go back to the balance they were taken from, those after
  -- are taken from theirs.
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
  IF (ORG1 IS NOT DISTINCT FROM ORG2) THEN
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
  -- The broker's amounts before leave the balance under their declaration's date, those after
  -- join theirs.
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
  IF (ORG1 IS NOT DISTINCT FROM ORG2 AND DATE1 IS NOT DISTINCT FROM GDATE) THEN
    EXECUTE PROCEDURE VB_ADD(:ORG2, :GDATE, 0, :B - :A);
  ELSE
  BEGIN
    EXECUTE PROCEDURE VB_ADD(:ORG1, :DATE1, 0, -:A);
    EXECUTE PROCEDURE VB_ADD(:ORG2, :GDATE, 0, :B);
  END
END^

-- Moving a contract to another organisation (a merge) moves its payments and invoices. Its
-- cards and their declarations are held till the commit, so that a payment written on them
-- meanwhile meets the move (VB_HOLD_GTD) instead of being filed under the organisation before.
CREATE OR ALTER TRIGGER DOGOVOR_AU FOR DOGOVOR ACTIVE AFTER UPDATE POSITION 0
AS
DECLARE CARD VARCHAR(26);
DECLARE G VARCHAR(26);
BEGIN
  IF (NEW.ID_ORGANIZ IS DISTINCT FROM OLD.ID_ORGANIZ) THEN
  BEGIN
    FOR SELECT U.ID_UCHCARD FROM UCHCARD U WHERE U.ID_DOG = NEW.ID_DOG WITH LOCK INTO :CARD DO
      FOR SELECT X.ID_GTD FROM GTD X WHERE X.ID_UCHCARD = :CARD WITH LOCK INTO :G DO
        G = NULL;
    EXECUTE PROCEDURE RECALCVB(OLD.ID_ORGANIZ);
    EXECUTE PROCEDURE RECALCVB(NEW.ID_ORGANIZ);
  END
END^

-- Moving a card to another contract moves its declarations' payments. Its declarations are
-- held till the commit, so that a payment written on them meanwhile meets the move
-- (VB_HOLD_GTD) instead of being filed under the organisation before.
CREATE OR ALTER TRIGGER UCHCARD_AU FOR UCHCARD ACTIVE AFTER UPDATE POSITION 0
AS
DECLARE ORG1 INTEGER;
DECLARE ORG2 INTEGER;
DECLARE G VARCHAR(26);
BEGIN
  IF (NEW.ID_DOG IS DISTINCT FROM OLD.ID_DOG) THEN
  BEGIN
    FOR SELECT X.ID_GTD FROM GTD X WHERE X.ID_UCHCARD = NEW.ID_UCHCARD WITH LOCK INTO :G DO
      G = NULL;
    ORG1 = NULL;
    ORG2 = NULL;
    SELECT D.ID_ORGANIZ FROM DOGOVOR D WHERE D.ID_DOG = OLD.ID_DOG INTO :ORG1;
    SELECT D.ID_ORGANIZ FROM DOGOVOR D WHERE D.ID_DOG = NEW.ID_DOG INTO :ORG2;
    IF (ORG1 IS NOT NULL) THEN
      EXECUTE PROCEDURE RECALCVB(:ORG1);
    IF (ORG2 IS NOT NULL AND ORG2 IS DISTINCT FROM ORG1) THEN
      EXECUTE PROCEDURE RECALCVB(:ORG2);
  END
END^

SET TERM ; ^

SET TERM ^ ;

EXECUTE BLOCK
AS
DECLARE NAME VARCHAR(63);
BEGIN
  FOR SELECT TRIM(P.RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES P
      WHERE P.RDB$PROCEDURE_NAME IN ('RECALCVB_KURS', 'VB_RATES_SHUT', 'VB_RATES_PASS', 'VB_HOLD', 'VB_PRICE')
      ORDER BY POSITION(TRIM(P.RDB$PROCEDURE_NAME) IN 'RECALCVB_KURS VB_RATES_SHUT VB_RATES_PASS VB_HOLD VB_PRICE')
      INTO :NAME DO
    EXECUTE STATEMENT 'DROP PROCEDURE ' || NAME;
END^

SET TERM ; ^
