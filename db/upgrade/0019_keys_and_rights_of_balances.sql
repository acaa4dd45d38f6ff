-- Version 19: every key that cascades counts once, the balances are the program's own, and an
-- earlier build's rate of no value prices nothing.
--
-- A renumbered organisation, contract, card or declaration takes along what its balance counts:
-- a contract its cards and invoices, a card its declarations, a declaration its payments, each
-- moved by the renumbered row's trigger before the foreign keys' cascade would move it, so that a
-- move or re-date in the same statement counts them under the new number; the rows moved find
-- their old number gone and count nothing, since a number changes no balance. The cascade of a
-- renumbered organisation carries its receipts, contracts and stored balance likewise.
--
-- The office role reads and never writes the stored balances (ORGANIZ_VB, VB_SUMS) and a
-- transaction's notes of their changes (VB_GROUP), and does not run what adds to them (VB_ADD),
-- notes a moved payment (VB_GROUP_MOVED) or holds a payment's declaration (VB_HOLD_GTD); the
-- triggers and procedures that use them do so with rights of their own. Any value of DEFER_VB
-- notes the payments' changes, and the notes a transaction leaves are applied as it commits
-- (VB_GROUP_COMMIT), so no setting of a connection leaves a committed payment uncounted.
--
-- A dollar rate not above 0 in rate or units, which earlier builds let in, prices its date as a
-- date without a rate: by the latest rate before it.
--
-- A recompute whose balance row another transaction deleted meanwhile (a merge of its
-- organisation) is refused with the program's message instead of the engine's error.
--
-- Every statement replaces what it names, and no row is changed, so the step runs again over
-- what an earlier run left.

SET TERM ^ ;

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
-- row is held first, so two rebuilds of one organisation do not run at once. A balance row that
-- another transaction deleted meanwhile (its organisation merged into another) is refused with
-- the program's message: what the caller wrote counts under the organisation the merge left,
-- and is written again there.
CREATE OR ALTER PROCEDURE RECALCVB (ID_ORG INTEGER)
AS
DECLARE S NUMERIC(18,2);
DECLARE X NUMERIC(18,2);
DECLARE HELD SMALLINT;
BEGIN
  IF (ID_ORG IS NULL OR NOT EXISTS (SELECT 1 FROM ORGANIZ O WHERE O.ID_ORGANIZ = :ID_ORG)) THEN
    EXIT;
  HELD = NULL;
  SELECT 1 FROM ORGANIZ_VB B WHERE B.ID_ORGANIZ = :ID_ORG WITH LOCK INTO :HELD;
  IF (HELD IS NULL) THEN
  BEGIN
    IF (NOT EXISTS (SELECT 1 FROM ORGANIZ O WHERE O.ID_ORGANIZ = :ID_ORG)) THEN
      EXCEPTION E_ORV 'Запись изменена другим пользователем. Перечитайте данные и повторите операцию.';
    INSERT INTO ORGANIZ_VB (ID_ORGANIZ, VIRT_SUMMA) VALUES (:ID_ORG, 0);
  END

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
  -- The changes of this balance the transaction noted are in it now.
  DELETE FROM VB_GROUP B WHERE B.ID_ORGANIZ = :ID_ORG;
END^

-- A changed payment changes the remainder of the order it is drawn on, and the balance of
-- the client's virtual account. A batch load that sets the transaction's context variable
-- DEFER_VB (USER_TRANSACTION, whatever its value) has each change noted in VB_GROUP instead (the
-- change of the broker's amounts under the declaration's organisation and date; a payment moved
-- to another declaration marks both organisations for a whole recomputation, VB_GROUP_MOVED);
-- the group brings the balances up to date from the notes before its commit (VB_GROUP_APPLY),
-- and notes left then are applied as it commits (VB_GROUP_COMMIT), so no setting leaves a
-- committed payment uncounted. A payment whose declaration is gone notes nothing: deleting the
-- declaration recomputes its organisation's balance.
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
  -- A renumbered declaration takes its payments along (GTD_AUD): what they count stays.
  IF (UPDATING AND NEW.ID_GTD IS DISTINCT FROM OLD.ID_GTD AND
      NOT EXISTS (SELECT 1 FROM GTD G WHERE G.ID_GTD = OLD.ID_GTD)) THEN
    EXIT;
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
  -- Any deferral notes the change (VB_GROUP); what is not applied before the commit is
  -- applied as the transaction commits (VB_GROUP_COMMIT).
  DEFER = IIF(RDB$GET_CONTEXT('USER_TRANSACTION', 'DEFER_VB') IS NULL, NULL, 'GROUP');
  IF (DEFER = 'GROUP' AND UPDATING AND NEW.ID_GTD IS DISTINCT FROM OLD.ID_GTD) THEN
  BEGIN
    EXECUTE PROCEDURE VB_GROUP_MOVED(OLD.ID_GTD, NEW.ID_GTD);
    EXIT;
  END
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
  -- A renumbered declaration takes its payments along (GTD_AUD): what they count stays.
  IF (UPDATING AND NEW.ID_GTD IS DISTINCT FROM OLD.ID_GTD AND
      NOT EXISTS (SELECT 1 FROM GTD G WHERE G.ID_GTD = OLD.ID_GTD)) THEN
    EXIT;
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
  -- Any deferral notes the change (VB_GROUP); what is not applied before the commit is
  -- applied as the transaction commits (VB_GROUP_COMMIT).
  DEFER = IIF(RDB$GET_CONTEXT('USER_TRANSACTION', 'DEFER_VB') IS NULL, NULL, 'GROUP');
  IF (DEFER = 'GROUP' AND UPDATING AND NEW.ID_GTD IS DISTINCT FROM OLD.ID_GTD) THEN
  BEGIN
    EXECUTE PROCEDURE VB_GROUP_MOVED(OLD.ID_GTD, NEW.ID_GTD);
    EXIT;
  END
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

-- What a transaction noted for the balances (VB_GROUP) and did not apply itself is applied as
-- it commits (VB_GROUP_APPLY), whatever it set or forgot to do: a committed payment is always
-- counted.
CREATE OR ALTER TRIGGER VB_GROUP_COMMIT ACTIVE ON TRANSACTION COMMIT POSITION 0
AS
BEGIN
  IF (EXISTS (SELECT 1 FROM VB_GROUP)) THEN
    EXECUTE PROCEDURE VB_GROUP_APPLY;
END^

-- Money received adds to the balance of its organisation, less its reversal. A renumbered
-- organisation takes its receipts and its balance along: nothing changes.
CREATE OR ALTER TRIGGER OPER_IN_AIUD FOR OPER_IN ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
  IF (UPDATING AND NEW.ID_ORGANIZ IS DISTINCT FROM OLD.ID_ORGANIZ AND
      NOT EXISTS (SELECT 1 FROM ORGANIZ O WHERE O.ID_ORGANIZ = OLD.ID_ORGANIZ)) THEN
    EXIT;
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

-- An invoice changes the balance of its contract's organisation; one whose contract was
-- renumbered (DOGOVOR_AU moves it along) changes nothing.
CREATE OR ALTER TRIGGER BF_AIUD FOR BF ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
DECLARE ORG1 INTEGER;
DECLARE ORG2 INTEGER;
BEGIN
  IF (UPDATING AND NEW.ID_DOG IS DISTINCT FROM OLD.ID_DOG AND
      NOT EXISTS (SELECT 1 FROM DOGOVOR D WHERE D.ID_DOG = OLD.ID_DOG)) THEN
    EXIT;
  ORG1 = NULL;
  ORG2 = NULL;
  IF (DELETING OR UPDATING) THEN
    SELECT D.ID_ORGANIZ FROM DOGOVOR D WHERE D.ID_DOG = OLD.ID_DOG INTO :ORG1;
  IF (INSERTING OR UPDATING) THEN
    SELECT D.ID_ORGANIZ FROM DOGOVOR D WHERE D.ID_DOG = NEW.ID_DOG INTO :ORG2;
  IF (ORG1 IS NOT NULL) THEN
    EXECUTE PROCEDURE RECALCVB(:ORG1);
  IF (ORG2 IS NOT NULL AND ORG2 IS DISTINCT FROM ORG1) THEN
    EXECUTE PROCEDURE RECALCVB(:ORG2);
END^

-- A renumbered contract takes its cards and invoices along first, before the foreign keys'
-- cascade would, so that what follows counts them under the new number; their own triggers
-- find the old number gone and count nothing, as the balance does not change by it. Moving a
-- contract to another organisation (a merge) moves its payments and invoices. Its cards and
-- their declarations are held till the commit, so that a payment written on them meanwhile
-- meets the move (VB_HOLD_GTD) instead of being filed under the organisation before. A contract
-- whose organisation was renumbered stays where it was.
CREATE OR ALTER TRIGGER DOGOVOR_AU FOR DOGOVOR ACTIVE AFTER UPDATE POSITION 0
AS
DECLARE CARD VARCHAR(26);
DECLARE G VARCHAR(26);
BEGIN
  IF (NEW.ID_DOG IS DISTINCT FROM OLD.ID_DOG) THEN
  BEGIN
    UPDATE UCHCARD U SET U.ID_DOG = NEW.ID_DOG WHERE U.ID_DOG = OLD.ID_DOG;
    UPDATE BF B SET B.ID_DOG = NEW.ID_DOG WHERE B.ID_DOG = OLD.ID_DOG;
  END
  IF (NEW.ID_ORGANIZ IS DISTINCT FROM OLD.ID_ORGANIZ AND
      EXISTS (SELECT 1 FROM ORGANIZ O WHERE O.ID_ORGANIZ = OLD.ID_ORGANIZ)) THEN
  BEGIN
    FOR SELECT U.ID_UCHCARD FROM UCHCARD U WHERE U.ID_DOG = NEW.ID_DOG WITH LOCK INTO :CARD DO
      FOR SELECT X.ID_GTD FROM GTD X WHERE X.ID_UCHCARD = :CARD WITH LOCK INTO :G DO
        G = NULL;
    EXECUTE PROCEDURE RECALCVB(OLD.ID_ORGANIZ);
    EXECUTE PROCEDURE RECALCVB(NEW.ID_ORGANIZ);
  END
END^

-- A renumbered card takes its declarations along first (see DOGOVOR_AU). Moving a card to
-- another contract moves its declarations' payments. Its declarations are held till the
-- commit, so that a payment written on them meanwhile meets the move (VB_HOLD_GTD) instead of
-- being filed under the organisation before. A card whose contract was renumbered stays where
-- it was.
CREATE OR ALTER TRIGGER UCHCARD_AU FOR UCHCARD ACTIVE AFTER UPDATE POSITION 0
AS
DECLARE ORG1 INTEGER;
DECLARE ORG2 INTEGER;
DECLARE G VARCHAR(26);
BEGIN
  IF (NEW.ID_UCHCARD IS DISTINCT FROM OLD.ID_UCHCARD) THEN
    UPDATE GTD X SET X.ID_UCHCARD = NEW.ID_UCHCARD WHERE X.ID_UCHCARD = OLD.ID_UCHCARD;
  IF (NEW.ID_DOG IS DISTINCT FROM OLD.ID_DOG AND
      EXISTS (SELECT 1 FROM DOGOVOR D WHERE D.ID_DOG = OLD.ID_DOG)) THEN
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

-- A deleted declaration frees its blanks (its goods and payments go with it through the
-- foreign keys); a renumbered one keeps them, and takes its payments along first (see
-- DOGOVOR_AU). A declaration whose card was renumbered stays where it was.
CREATE OR ALTER TRIGGER GTD_AUD FOR GTD ACTIVE AFTER UPDATE OR DELETE POSITION 0
AS
DECLARE ORG1 INTEGER;
DECLARE ORG2 INTEGER;
BEGIN
  IF (UPDATING AND NEW.ID_GTD IS DISTINCT FROM OLD.ID_GTD) THEN
  BEGIN
    UPDATE PAY_RUBLE P SET P.ID_GTD = NEW.ID_GTD WHERE P.ID_GTD = OLD.ID_GTD;
    UPDATE PAY_VALUTE P SET P.ID_GTD = NEW.ID_GTD WHERE P.ID_GTD = OLD.ID_GTD;
  END
  IF (UPDATING AND NEW.ID_UCHCARD IS DISTINCT FROM OLD.ID_UCHCARD AND
      NEW.GTD_DATE IS NOT DISTINCT FROM OLD.GTD_DATE AND
      NOT EXISTS (SELECT 1 FROM UCHCARD U WHERE U.ID_UCHCARD = OLD.ID_UCHCARD)) THEN
    EXIT;
  IF (DELETING) THEN
  BEGIN
    UPDATE BLANKS SET ID_GTD = NULL WHERE ID_GTD = OLD.ID_GTD;
    -- The payments no longer reach the organisation once the declaration is gone.
    ORG1 = NULL;
    SELECT D.ID_ORGANIZ FROM UCHCARD U JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG
    WHERE U.ID_UCHCARD = OLD.ID_UCHCARD INTO :ORG1;
    IF (ORG1 IS NOT NULL) THEN
      EXECUTE PROCEDURE RECALCVB(:ORG1);
  END
  ELSE
  BEGIN
    IF (NEW.ID_GTD IS DISTINCT FROM OLD.ID_GTD) THEN
      UPDATE BLANKS SET ID_GTD = NEW.ID_GTD WHERE ID_GTD = OLD.ID_GTD;
    IF (NEW.ID_UCHCARD IS DISTINCT FROM OLD.ID_UCHCARD OR
        NEW.GTD_DATE IS DISTINCT FROM OLD.GTD_DATE) THEN
    BEGIN
      ORG1 = NULL;
      ORG2 = NULL;
      SELECT D.ID_ORGANIZ FROM UCHCARD U JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG
      WHERE U.ID_UCHCARD = OLD.ID_UCHCARD INTO :ORG1;
      SELECT D.ID_ORGANIZ FROM UCHCARD U JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG
      WHERE U.ID_UCHCARD = NEW.ID_UCHCARD INTO :ORG2;
      IF (ORG1 IS NOT NULL) THEN
        EXECUTE PROCEDURE RECALCVB(:ORG1);
      IF (ORG2 IS NOT NULL AND ORG2 IS DISTINCT FROM ORG1) THEN
        EXECUTE PROCEDURE RECALCVB(:ORG2);
    END
  END
END^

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

SET TERM ; ^

-- A virtual-account balance in roubles, priced at the rates committed when it is read: the part
-- no rate prices (ORGANIZ_VB, 0 without a row) with its changes since (R_SUM of VB_SUMS), less the
-- US dollars the broker paid (V_SUM of VB_SUMS), each row's at the dollar rate of its declaration
-- date (the latest on or before it, KURS_USD) per its units, the whole rounded once to kopecks. A
-- rate not above 0 in rate or units (an earlier build's row) is no rate: its date is priced as a
-- date without one, by the latest before it; a date with none counts nothing. A rate of the date
-- itself is joined by its key; only a date without one looks for the latest before it.
CREATE OR ALTER VIEW V_ORGANIZ_VB (ID_ORGANIZ, NAME_ORGANIZ, VIRT_SUMMA)
AS
SELECT O.ID_ORGANIZ, O.NAME_ORGANIZ,
       CAST(COALESCE(B.VIRT_SUMMA, 0) + COALESCE((
         SELECT SUM(X.R_SUM - IIF(X.V_SUM = 0, 0, COALESCE(
                  X.V_SUM * K.KURS / COALESCE(K.EDINIC, 1),
                  (SELECT FIRST 1 X.V_SUM * F.KURS / COALESCE(F.EDINIC, 1)
                   FROM KURS_USD F
                   WHERE F.DATE_KURS < X.GTD_DATE AND F.KURS > 0 AND COALESCE(F.EDINIC, 1) > 0
                   ORDER BY F.DATE_KURS DESC), 0)))
         FROM VB_SUMS X
         LEFT JOIN KURS_USD K ON K.DATE_KURS = X.GTD_DATE AND K.KURS > 0 AND COALESCE(K.EDINIC, 1) > 0
         WHERE X.ID_ORGANIZ = O.ID_ORGANIZ), 0) AS NUMERIC(18,2))
FROM ORGANIZ O
LEFT JOIN ORGANIZ_VB B ON B.ID_ORGANIZ = O.ID_ORGANIZ;
