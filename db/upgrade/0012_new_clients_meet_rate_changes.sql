-- Version 12: an organisation made by a transaction still open meets a US-dollar rate change
-- too. A rate change writes every slot of VB_RATE_GATE first (VB_RATES_SHUT); a transaction that
-- made organisations (noted in VB_NEW_ORG) writes one slot as it commits (VB_RATES_PASS), after
-- any rate change in progress, and prices their balances again then (VB_NEW_ORG_COMMIT). The
-- slots themselves are made by the next step (a table takes rows only after its commit).

-- The meeting place of US-dollar rate changes and new organisations' balances, one row a slot.
-- A rate change writes every slot before anything else (VB_RATES_SHUT) and holds them to its
-- end; a transaction that made organisations writes one slot as it commits (VB_RATES_PASS), so
-- it waits for a rate change in progress and is seen whole by one that starts after it. New
-- organisations' commits rarely meet one another: each takes a slot of its own where it can.
-- The organisations the transaction made (ORGANIZ_AI); their balances are priced again as it
-- commits (VB_NEW_ORG_COMMIT). Each table is made unless an earlier run of this step made it.
SET TERM ^ ;

EXECUTE BLOCK
AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VB_RATE_GATE')) THEN
    EXECUTE STATEMENT 'CREATE TABLE VB_RATE_GATE (
  SLOT SMALLINT NOT NULL,
  CONSTRAINT PK_VB_RATE_GATE PRIMARY KEY (SLOT)
)';
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VB_NEW_ORG')) THEN
    EXECUTE STATEMENT 'CREATE GLOBAL TEMPORARY TABLE VB_NEW_ORG (
  ID_ORGANIZ INTEGER
) ON COMMIT DELETE ROWS';
END^

-- VB_RATES_SHUT: a US-dollar rate change writes every slot of VB_RATE_GATE not yet written by
-- this transaction, and so holds them to its end: a transaction that made organisations waits
-- at its commit until this one ends (VB_RATES_PASS). A transaction committing at this moment is
-- waited for; once it has committed, the slots are written again (read committed sees that
-- commit). Any other failure to write them (a lock wait timed out, a deadlock, a view older than
-- the slots' last commit) refuses the rate change.
CREATE OR ALTER PROCEDURE VB_RATES_SHUT
AS
DECLARE SEEN BIGINT;
DECLARE NOW BIGINT;
BEGIN
  WHILE (1 = 1) DO
  BEGIN
    SELECT SUM(G.RDB$RECORD_VERSION) FROM VB_RATE_GATE G INTO :SEEN;
    BEGIN
      UPDATE VB_RATE_GATE G SET G.SLOT = G.SLOT
      WHERE G.RDB$RECORD_VERSION IS DISTINCT FROM CURRENT_TRANSACTION;
      LEAVE;
    WHEN GDSCODE deadlock, GDSCODE update_conflict DO
    BEGIN
      SELECT SUM(G.RDB$RECORD_VERSION) FROM VB_RATE_GATE G INTO :NOW;
      IF (NOW IS NOT DISTINCT FROM SEEN) THEN
        EXCEPTION;
    END
    END
  END
END^

-- VB_RATES_PASS: a transaction that made organisations writes one slot of VB_RATE_GATE as it
-- commits. A rate change in progress holds every slot (VB_RATES_SHUT): the write waits for it to
-- end and, once it has committed, takes the next slot, so the new organisations' balances are
-- priced after it at the rates it left. The slot is held to the commit, so a rate change that
-- reaches the slots now waits and then sees the new organisations. Commits of two such
-- transactions meet only on one slot, and the later then takes the next one. A failure that no
-- commit of the slot's writer explains (a lock wait timed out, a deadlock, a view older than the
-- slot's last commit) refuses the commit.
CREATE OR ALTER PROCEDURE VB_RATES_PASS
AS
DECLARE SLOT SMALLINT;
DECLARE SEEN BIGINT;
DECLARE NOW BIGINT;
BEGIN
  SLOT = MOD(CURRENT_TRANSACTION, 16);
  WHILE (1 = 1) DO
  BEGIN
    SELECT G.RDB$RECORD_VERSION FROM VB_RATE_GATE G WHERE G.SLOT = :SLOT INTO :SEEN;
    BEGIN
      UPDATE VB_RATE_GATE G SET G.SLOT = G.SLOT WHERE G.SLOT = :SLOT;
      LEAVE;
    WHEN GDSCODE deadlock, GDSCODE update_conflict DO
    BEGIN
      SELECT G.RDB$RECORD_VERSION FROM VB_RATE_GATE G WHERE G.SLOT = :SLOT INTO :NOW;
      IF (NOW IS NOT DISTINCT FROM SEEN) THEN
        EXCEPTION;
      SLOT = MOD(SLOT + 1, 16);
    END
    END
  END
END^

-- RECALCVB_KURS: after the US-dollar rate of FROM_DATE was added, changed or deleted, brings the
-- balances that depend on it up to date. The days from FROM_DATE up to the next dollar rate are
-- those whose rate it is or was; the organisations with the broker's currency payments
-- (V_WHOPAID 0) on declarations of those days have their balances recomputed. First every
-- balance row not yet written by this transaction is written, so that another transaction
-- pricing a balance meanwhile (at the rate this one replaces, on a payment or declaration this
-- one cannot see) meets this change on that balance's row (VB_HOLD): the second of the two to
-- write the row is refused with an update conflict. Then the rate gate is shut (VB_RATES_SHUT):
-- organisations other transactions are making, which have no row here yet, are priced as those
-- commit, after this change. The gate comes second so that this change never holds it while it
-- waits for another transaction's balance row: that transaction would wait for the gate as it
-- commits.
CREATE OR ALTER PROCEDURE RECALCVB_KURS (FROM_DATE DATE)
AS
DECLARE TO_DATE DATE;
DECLARE ORG INTEGER;
BEGIN
  IF (FROM_DATE IS NULL) THEN
    EXIT;
  UPDATE ORGANIZ_VB B SET B.VIRT_SUMMA = B.VIRT_SUMMA
  WHERE B.RDB$RECORD_VERSION IS DISTINCT FROM CURRENT_TRANSACTION;
  EXECUTE PROCEDURE VB_RATES_SHUT;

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

-- A new organisation's balance row is one a US-dollar rate change running meanwhile cannot see:
-- the organisation is noted (VB_NEW_ORG) and its balance priced again at the commit.
CREATE OR ALTER TRIGGER ORGANIZ_AI FOR ORGANIZ ACTIVE AFTER INSERT POSITION 0
AS
DECLARE R INTEGER;
BEGIN
  INSERT INTO ORGANIZ_VB (ID_ORGANIZ, VIRT_SUMMA) VALUES (NEW.ID_ORGANIZ, 0);
  INSERT INTO VB_NEW_ORG (ID_ORGANIZ) VALUES (NEW.ID_ORGANIZ);
  R = RDB$SET_CONTEXT('USER_TRANSACTION', 'VB_NEW_ORG', '1');
END^

-- A transaction that made organisations waits, as it commits, for a US-dollar rate change in
-- progress to end and keeps new ones waiting till it has committed (VB_RATES_PASS); then the
-- balances of the organisations it made that still exist are recomputed (RECALCVB), at the
-- rates every committed change left.
CREATE OR ALTER TRIGGER VB_NEW_ORG_COMMIT ACTIVE ON TRANSACTION COMMIT POSITION 0
AS
DECLARE ORG INTEGER;
BEGIN
  IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'VB_NEW_ORG') IS NULL) THEN
    EXIT;
  EXECUTE PROCEDURE VB_RATES_PASS;
  FOR SELECT DISTINCT N.ID_ORGANIZ FROM VB_NEW_ORG N
      WHERE EXISTS (SELECT 1 FROM ORGANIZ O WHERE O.ID_ORGANIZ = N.ID_ORGANIZ)
      INTO :ORG DO
    EXECUTE PROCEDURE RECALCVB(:ORG);
END^

SET TERM ; ^
