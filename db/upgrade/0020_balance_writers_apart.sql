-- Version 20: writers of different declarations, cards and invoices of one client no longer
-- meet. A re-dated, moved or deleted declaration, a moved card or contract and an issued,
-- returned or changed invoice add their change to the balances as rows (VB_SUMS), as a payment
-- does, where they recomputed the organisation's whole balance and so met every other such
-- write of the client on its balance row; the rebuild is left to RECALCVB. A payment no longer
-- holds the card or contract of a declaration its transaction wrote: a new declaration a
-- broker's payment is written on (or one moved to another card) and a new invoice (or one moved
-- to another contract) write a place row (VB_GTD_PLACE, VB_BF_PLACE) that refers to the card's
-- contract and the contract's organisation through keys a move changes (UQ_UCHCARD_DOG,
-- UQ_DOGOVOR_ORG), so that the engine refuses at once a move that meets such a row another
-- transaction has not committed, while two such rows of one card or contract never meet. A
-- deleted declaration's payments and a deleted invoice's lines go before it, each giving back
-- what it took. The office role does not run the new routines that hold, move or place what the
-- balances count (ORV_OFFICE_RIGHTS).
--
-- The balances read the same after this step: nothing stored changes. Each statement does
-- nothing where an earlier run of this step already did it.

SET TERM ^ ;

EXECUTE BLOCK
AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'UQ_UCHCARD_DOG')) THEN
    EXECUTE STATEMENT 'ALTER TABLE UCHCARD ADD CONSTRAINT UQ_UCHCARD_DOG UNIQUE (ID_UCHCARD, ID_DOG)';
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'UQ_DOGOVOR_ORG')) THEN
    EXECUTE STATEMENT 'ALTER TABLE DOGOVOR ADD CONSTRAINT UQ_DOGOVOR_ORG UNIQUE (ID_DOG, ID_ORGANIZ)';
END^

EXECUTE BLOCK
AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VB_GTD_PLACE')) THEN
    EXECUTE STATEMENT 'CREATE TABLE VB_GTD_PLACE (
  ID_GTD     VARCHAR(26) NOT NULL,
  ID_UCHCARD VARCHAR(26),
  ID_DOG     INTEGER,
  ID_ORGANIZ INTEGER,
  CONSTRAINT PK_VB_GTD_PLACE PRIMARY KEY (ID_GTD),
  CONSTRAINT FK_VB_GTD_PLACE_GTD FOREIGN KEY (ID_GTD) REFERENCES GTD (ID_GTD)
    ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_VB_GTD_PLACE_CARD FOREIGN KEY (ID_UCHCARD, ID_DOG) REFERENCES UCHCARD (ID_UCHCARD, ID_DOG)
    ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_VB_GTD_PLACE_DOG FOREIGN KEY (ID_DOG, ID_ORGANIZ) REFERENCES DOGOVOR (ID_DOG, ID_ORGANIZ)
    ON DELETE CASCADE ON UPDATE CASCADE
)';
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VB_BF_PLACE')) THEN
    EXECUTE STATEMENT 'CREATE TABLE VB_BF_PLACE (
  NUM_BF     VARCHAR(10) NOT NULL,
  DATE_BF    DATE NOT NULL,
  ID_DOG     INTEGER,
  ID_ORGANIZ INTEGER,
  CONSTRAINT PK_VB_BF_PLACE PRIMARY KEY (NUM_BF, DATE_BF),
  CONSTRAINT FK_VB_BF_PLACE_BF FOREIGN KEY (NUM_BF, DATE_BF) REFERENCES BF (NUM_BF, DATE_BF)
    ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_VB_BF_PLACE_DOG FOREIGN KEY (ID_DOG, ID_ORGANIZ) REFERENCES DOGOVOR (ID_DOG, ID_ORGANIZ)
    ON DELETE CASCADE ON UPDATE CASCADE
)';
END^

-- VB_HOLD_GTD: holds till the commit the row of the declaration ID_GTD, on which a broker's
-- payment is written, so that no re-date or move of it, of its card or of its contract passes
-- the payment unseen: a re-date or move writes the declaration, a moved card or contract holds
-- its declarations, and the later of the two waits or is refused. A declaration this
-- transaction wrote itself (a new one, or one it moved) is seen by nobody else: its place row
-- (VB_GTD_PLACE, written here for a new one) meets a move of its card or contract instead.
-- Nothing for a declaration not there.
CREATE OR ALTER PROCEDURE VB_HOLD_GTD (ID_GTD VARCHAR(26))
AS
DECLARE V BIGINT;
DECLARE X INTEGER;
BEGIN
  V = NULL;
  SELECT G.RDB$RECORD_VERSION FROM GTD G WHERE G.ID_GTD = :ID_GTD INTO :V;
  IF (V IS NULL) THEN
    EXIT;
  IF (V IS DISTINCT FROM CURRENT_TRANSACTION) THEN
    SELECT 1 FROM GTD G WHERE G.ID_GTD = :ID_GTD WITH LOCK INTO :X;
  ELSE IF (NOT EXISTS (SELECT 1 FROM VB_GTD_PLACE P WHERE P.ID_GTD = :ID_GTD)) THEN
    INSERT INTO VB_GTD_PLACE (ID_GTD, ID_UCHCARD, ID_DOG, ID_ORGANIZ)
    SELECT G.ID_GTD, U.ID_UCHCARD, U.ID_DOG, D.ID_ORGANIZ
    FROM GTD G
    JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD
    LEFT JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG
    WHERE G.ID_GTD = :ID_GTD;
END^

-- VB_PLACE_GTD: writes the place row of the declaration ID_GTD (VB_GTD_PLACE): its card, the
-- card's contract and the contract's organisation as this transaction sees them.
CREATE OR ALTER PROCEDURE VB_PLACE_GTD (ID_GTD VARCHAR(26))
AS
DECLARE CARD VARCHAR(26);
DECLARE DOG INTEGER;
DECLARE ORG INTEGER;
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM GTD G WHERE G.ID_GTD = :ID_GTD)) THEN
    EXIT;
  SELECT G.ID_UCHCARD, U.ID_DOG, D.ID_ORGANIZ
  FROM GTD G
  LEFT JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD
  LEFT JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG
  WHERE G.ID_GTD = :ID_GTD
  INTO :CARD, :DOG, :ORG;
  UPDATE OR INSERT INTO VB_GTD_PLACE (ID_GTD, ID_UCHCARD, ID_DOG, ID_ORGANIZ)
  VALUES (:ID_GTD, :CARD, :DOG, :ORG) MATCHING (ID_GTD);
END^

-- VB_PLACE_BF: writes the place row of the invoice NUM_BF of DATE_BF (VB_BF_PLACE): its contract
-- and the contract's organisation as this transaction sees them.
CREATE OR ALTER PROCEDURE VB_PLACE_BF (NUM_BF VARCHAR(10), DATE_BF DATE)
AS
DECLARE DOG INTEGER;
DECLARE ORG INTEGER;
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM BF B WHERE B.NUM_BF = :NUM_BF AND B.DATE_BF = :DATE_BF)) THEN
    EXIT;
  SELECT B.ID_DOG, D.ID_ORGANIZ
  FROM BF B
  LEFT JOIN DOGOVOR D ON D.ID_DOG = B.ID_DOG
  WHERE B.NUM_BF = :NUM_BF AND B.DATE_BF = :DATE_BF
  INTO :DOG, :ORG;
  UPDATE OR INSERT INTO VB_BF_PLACE (NUM_BF, DATE_BF, ID_DOG, ID_ORGANIZ)
  VALUES (:NUM_BF, :DATE_BF, :DOG, :ORG) MATCHING (NUM_BF, DATE_BF);
END^

-- VB_MOVE_GTD: the broker's payments of the declaration ID_GTD, as they stand, leave the balance
-- of ORG1 under DATE1 and join that of ORG2 under DATE2 (a declaration re-dated or moved, or its
-- card or contract moved): rows of changes (VB_ADD), as a payment adds them; the rebuild is left
-- to RECALCVB. The caller holds the declaration, so no payment on it is written meanwhile.
CREATE OR ALTER PROCEDURE VB_MOVE_GTD (ID_GTD VARCHAR(26), ORG1 INTEGER, DATE1 DATE, ORG2 INTEGER,
  DATE2 DATE)
AS
DECLARE R NUMERIC(18,2);
DECLARE V NUMERIC(18,2);
BEGIN
  IF (ORG1 IS NOT DISTINCT FROM ORG2 AND DATE1 IS NOT DISTINCT FROM DATE2) THEN
    EXIT;
  IF (ORG1 IS DISTINCT FROM ORG2) THEN
  BEGIN
    SELECT COALESCE(SUM(
             COALESCE(P.R_TAMPROC, 0) + COALESCE(P.R_IMPPOSHL, 0) + COALESCE(P.R_AKCIZ, 0) +
             COALESCE(P.R_NDS, 0) + COALESCE(P.R_SPECPOSHL, 0) + COALESCE(P.R_DOP3, 0) +
             COALESCE(P.R_PENI, 0) + COALESCE(P.R_DOPLATA, 0) + COALESCE(P.R_KTS, 0)), 0)
    FROM PAY_RUBLE P WHERE P.ID_GTD = :ID_GTD AND COALESCE(P.R_WHOPAID, 0) = 0
    INTO :R;
    EXECUTE PROCEDURE VB_ADD(:ORG1, NULL, :R, 0);
    EXECUTE PROCEDURE VB_ADD(:ORG2, NULL, -:R, 0);
  END
  SELECT COALESCE(SUM(
           COALESCE(P.V_TAMPROC, 0) + COALESCE(P.V_IMPPOSHL, 0) + COALESCE(P.V_AKCIZ, 0) +
           COALESCE(P.V_NDS, 0) + COALESCE(P.V_SPECPOSHL, 0) + COALESCE(P.V_DOP3, 0) +
           COALESCE(P.V_PENI, 0) + COALESCE(P.V_DOPLATA, 0)), 0)
  FROM PAY_VALUTE P WHERE P.ID_GTD = :ID_GTD AND COALESCE(P.V_WHOPAID, 0) = 0
  INTO :V;
  EXECUTE PROCEDURE VB_ADD(:ORG1, :DATE1, 0, -:V);
  EXECUTE PROCEDURE VB_ADD(:ORG2, :DATE2, 0, :V);
END^

-- VB_PAID_DAYS: the broker's currency payments on the declarations of the card ID_UCHCARD (or,
-- with no card given, of every card of the contract ID_DOG), one row a declaration date.
CREATE OR ALTER PROCEDURE VB_PAID_DAYS (ID_DOG INTEGER, ID_UCHCARD VARCHAR(26))
RETURNS (GTD_DATE DATE, V_SUM NUMERIC(18,2))
AS
BEGIN
  IF (ID_UCHCARD IS NOT NULL) THEN
    FOR SELECT G.GTD_DATE, SUM(
               COALESCE(P.V_TAMPROC, 0) + COALESCE(P.V_IMPPOSHL, 0) + COALESCE(P.V_AKCIZ, 0) +
               COALESCE(P.V_NDS, 0) + COALESCE(P.V_SPECPOSHL, 0) + COALESCE(P.V_DOP3, 0) +
               COALESCE(P.V_PENI, 0) + COALESCE(P.V_DOPLATA, 0))
        FROM GTD G JOIN PAY_VALUTE P ON P.ID_GTD = G.ID_GTD
        WHERE G.ID_UCHCARD = :ID_UCHCARD AND COALESCE(P.V_WHOPAID, 0) = 0
        GROUP BY G.GTD_DATE
        INTO :GTD_DATE, :V_SUM DO
      SUSPEND;
  ELSE
    FOR SELECT G.GTD_DATE, SUM(
               COALESCE(P.V_TAMPROC, 0) + COALESCE(P.V_IMPPOSHL, 0) + COALESCE(P.V_AKCIZ, 0) +
               COALESCE(P.V_NDS, 0) + COALESCE(P.V_SPECPOSHL, 0) + COALESCE(P.V_DOP3, 0) +
               COALESCE(P.V_PENI, 0) + COALESCE(P.V_DOPLATA, 0))
        FROM UCHCARD U JOIN GTD G ON G.ID_UCHCARD = U.ID_UCHCARD JOIN PAY_VALUTE P ON P.ID_GTD = G.ID_GTD
        WHERE U.ID_DOG = :ID_DOG AND COALESCE(P.V_WHOPAID, 0) = 0
        GROUP BY G.GTD_DATE
        INTO :GTD_DATE, :V_SUM DO
      SUSPEND;
END^

-- VB_MOVE_PAID: the broker's payments on the declarations of the card ID_UCHCARD (or, with no
-- card given, of every card of the contract ID_DOG), as they stand, leave the balance of ORG1
-- and join that of ORG2, the currency under each declaration's date: rows of changes (VB_ADD),
-- one a date. The caller holds the declarations, so no payment on them is written meanwhile.
CREATE OR ALTER PROCEDURE VB_MOVE_PAID (ID_DOG INTEGER, ID_UCHCARD VARCHAR(26), ORG1 INTEGER,
  ORG2 INTEGER)
AS
DECLARE R NUMERIC(18,2);
DECLARE V NUMERIC(18,2);
DECLARE GDATE DATE;
BEGIN
  IF (ORG1 IS NOT DISTINCT FROM ORG2) THEN
    EXIT;
  IF (ID_UCHCARD IS NOT NULL) THEN
    SELECT COALESCE(SUM(
             COALESCE(P.R_TAMPROC, 0) + COALESCE(P.R_IMPPOSHL, 0) + COALESCE(P.R_AKCIZ, 0) +
             COALESCE(P.R_NDS, 0) + COALESCE(P.R_SPECPOSHL, 0) + COALESCE(P.R_DOP3, 0) +
             COALESCE(P.R_PENI, 0) + COALESCE(P.R_DOPLATA, 0) + COALESCE(P.R_KTS, 0)), 0)
    FROM GTD G JOIN PAY_RUBLE P ON P.ID_GTD = G.ID_GTD
    WHERE G.ID_UCHCARD = :ID_UCHCARD AND COALESCE(P.R_WHOPAID, 0) = 0
    INTO :R;
  ELSE
    SELECT COALESCE(SUM(
             COALESCE(P.R_TAMPROC, 0) + COALESCE(P.R_IMPPOSHL, 0) + COALESCE(P.R_AKCIZ, 0) +
             COALESCE(P.R_NDS, 0) + COALESCE(P.R_SPECPOSHL, 0) + COALESCE(P.R_DOP3, 0) +
             COALESCE(P.R_PENI, 0) + COALESCE(P.R_DOPLATA, 0) + COALESCE(P.R_KTS, 0)), 0)
    FROM UCHCARD U JOIN GTD G ON G.ID_UCHCARD = U.ID_UCHCARD JOIN PAY_RUBLE P ON P.ID_GTD = G.ID_GTD
    WHERE U.ID_DOG = :ID_DOG AND COALESCE(P.R_WHOPAID, 0) = 0
    INTO :R;
  EXECUTE PROCEDURE VB_ADD(:ORG1, NULL, :R, 0);
  EXECUTE PROCEDURE VB_ADD(:ORG2, NULL, -:R, 0);
  -- The currency one declaration date at a time, the card's or the contract's.
  FOR SELECT D.GTD_DATE, D.V_SUM FROM VB_PAID_DAYS(:ID_DOG, :ID_UCHCARD) D INTO :GDATE, :V DO
  BEGIN
    EXECUTE PROCEDURE VB_ADD(:ORG1, :GDATE, 0, -:V);
    EXECUTE PROCEDURE VB_ADD(:ORG2, :GDATE, 0, :V);
  END
END^

-- VB_HOLD_BF: holds till the commit the invoice NUM_BF of DATE_BF, whose lines a write changes
-- while it is issued, so that a move of its contract to another organisation (which holds the
-- contract's invoices) and the change meet. Nothing for an invoice this transaction wrote.
CREATE OR ALTER PROCEDURE VB_HOLD_BF (NUM_BF VARCHAR(10), DATE_BF DATE)
AS
DECLARE V BIGINT;
DECLARE X INTEGER;
BEGIN
  V = NULL;
  SELECT B.RDB$RECORD_VERSION FROM BF B WHERE B.NUM_BF = :NUM_BF AND B.DATE_BF = :DATE_BF INTO :V;
  IF (V IS NOT NULL AND V IS DISTINCT FROM CURRENT_TRANSACTION) THEN
    SELECT 1 FROM BF B WHERE B.NUM_BF = :NUM_BF AND B.DATE_BF = :DATE_BF WITH LOCK INTO :X;
END^

-- VB_BF_SUM: what the issued invoice NUM_BF of DATE_BF takes off its client's balance: the sum of
-- its lines other than customs payments (STATUS 1 and 4 re-invoice payments the balance counts
-- already); 0 for an invoice not issued (CLOSED below 1) or not there.
CREATE OR ALTER PROCEDURE VB_BF_SUM (NUM_BF VARCHAR(10), DATE_BF DATE)
RETURNS (S NUMERIC(18,2))
AS
BEGIN
  S = 0;
  IF (EXISTS (SELECT 1 FROM BF B WHERE B.NUM_BF = :NUM_BF AND B.DATE_BF = :DATE_BF
              AND COALESCE(B.CLOSED, 0) >= 1)) THEN
    SELECT COALESCE(SUM(COALESCE(BS.SUM_RUB, 0)), 0) FROM BF_SOSTAV BS
    WHERE BS.NUM_BF = :NUM_BF AND BS.DATE_BF = :DATE_BF AND COALESCE(BS.STATUS, 0) NOT IN (1, 4)
    INTO :S;
  SUSPEND;
END^

-- The place row of a declaration follows a move of its card to another contract
-- (UQ_UCHCARD_DOG): the organisation goes with the contract.
CREATE OR ALTER TRIGGER VB_GTD_PLACE_BU FOR VB_GTD_PLACE ACTIVE BEFORE UPDATE POSITION 0
AS
BEGIN
  IF (NEW.ID_DOG IS DISTINCT FROM OLD.ID_DOG) THEN
  BEGIN
    NEW.ID_ORGANIZ = NULL;
    SELECT D.ID_ORGANIZ FROM DOGOVOR D WHERE D.ID_DOG = NEW.ID_DOG INTO NEW.ID_ORGANIZ;
  END
END^

-- An issued invoice (CLOSED 1 or 2) takes its lines other than customs payments off its
-- client's balance (VB_BF_SUM). Issuing it, taking it back or moving it to another client's
-- contract adds the change (VB_ADD); a deleted invoice's lines go first (BF_BD), each giving
-- back what it took. A new invoice, or one moved to another contract, writes its place row
-- (VB_PLACE_BF), which meets a move of its contract to another client.
CREATE OR ALTER TRIGGER BF_AIUD FOR BF ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
DECLARE ORG1 INTEGER;
DECLARE ORG2 INTEGER;
DECLARE S NUMERIC(18,2);
DECLARE C1 SMALLINT;
DECLARE C2 SMALLINT;
BEGIN
  IF (INSERTING) THEN
  BEGIN
    EXECUTE PROCEDURE VB_PLACE_BF(NEW.NUM_BF, NEW.DATE_BF);
    EXIT;
  END
  IF (DELETING) THEN
    EXIT;
  ORG1 = NULL;
  ORG2 = NULL;
  SELECT D.ID_ORGANIZ FROM DOGOVOR D WHERE D.ID_DOG = NEW.ID_DOG INTO :ORG2;
  IF (NEW.ID_DOG IS DISTINCT FROM OLD.ID_DOG) THEN
  BEGIN
    -- A renumbered contract (its invoices follow its key) is the same client's.
    IF (OLD.ID_DOG IS NOT NULL AND NOT EXISTS (SELECT 1 FROM DOGOVOR D WHERE D.ID_DOG = OLD.ID_DOG)) THEN
      ORG1 = ORG2;
    ELSE
    BEGIN
      SELECT D.ID_ORGANIZ FROM DOGOVOR D WHERE D.ID_DOG = OLD.ID_DOG INTO :ORG1;
      EXECUTE PROCEDURE VB_PLACE_BF(NEW.NUM_BF, NEW.DATE_BF);
    END
  END
  ELSE
    ORG1 = ORG2;
  C1 = IIF(COALESCE(OLD.CLOSED, 0) >= 1, 1, 0);
  C2 = IIF(COALESCE(NEW.CLOSED, 0) >= 1, 1, 0);
  IF (C1 = C2 AND (C1 = 0 OR ORG1 IS NOT DISTINCT FROM ORG2)) THEN
    EXIT;
  -- Its lines, under its key before or after (a renamed invoice's lines follow its key).
  SELECT COALESCE(SUM(COALESCE(BS.SUM_RUB, 0)), 0) FROM BF_SOSTAV BS
  WHERE ((BS.NUM_BF = NEW.NUM_BF AND BS.DATE_BF = NEW.DATE_BF) OR
         (BS.NUM_BF = OLD.NUM_BF AND BS.DATE_BF = OLD.DATE_BF))
    AND COALESCE(BS.STATUS, 0) NOT IN (1, 4)
  INTO :S;
  IF (C1 = 1) THEN
    EXECUTE PROCEDURE VB_ADD(:ORG1, NULL, :S, 0);
  IF (C2 = 1) THEN
    EXECUTE PROCEDURE VB_ADD(:ORG2, NULL, -:S, 0);
END^

-- A deleted invoice's lines go before it, so that each gives back to the balance what it took
-- while the invoice still says whether it was issued and to whom.
CREATE OR ALTER TRIGGER BF_BD FOR BF ACTIVE BEFORE DELETE POSITION 0
AS
BEGIN
  DELETE FROM BF_SOSTAV BS WHERE BS.NUM_BF = OLD.NUM_BF AND BS.DATE_BF = OLD.DATE_BF;
END^

-- A line of an issued invoice, other than customs payments, takes its amount off the client's
-- balance: a line added, changed or removed adds the change (VB_ADD), holding its invoice till
-- the commit (VB_HOLD_BF) so that a move of the contract meets it.
CREATE OR ALTER TRIGGER BF_SOSTAV_AIUD FOR BF_SOSTAV ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
DECLARE ORG1 INTEGER;
DECLARE ORG2 INTEGER;
DECLARE A NUMERIC(18,2);
DECLARE B NUMERIC(18,2);
DECLARE DOG INTEGER;
DECLARE CLOSED SMALLINT;
BEGIN
  ORG1 = NULL;
  ORG2 = NULL;
  A = 0;
  B = 0;
  IF ((DELETING OR UPDATING) AND COALESCE(OLD.STATUS, 0) NOT IN (1, 4)) THEN
  BEGIN
    DOG = NULL;
    CLOSED = NULL;
    SELECT B.ID_DOG, B.CLOSED FROM BF B WHERE B.NUM_BF = OLD.NUM_BF AND B.DATE_BF = OLD.DATE_BF
    INTO :DOG, :CLOSED;
    -- A renamed invoice: the line followed its key.
    IF (ROW_COUNT = 0 AND UPDATING) THEN
      SELECT B.ID_DOG, B.CLOSED FROM BF B WHERE B.NUM_BF = NEW.NUM_BF AND B.DATE_BF = NEW.DATE_BF
      INTO :DOG, :CLOSED;
    IF (COALESCE(CLOSED, 0) >= 1) THEN
    BEGIN
      SELECT D.ID_ORGANIZ FROM DOGOVOR D WHERE D.ID_DOG = :DOG INTO :ORG1;
      A = COALESCE(OLD.SUM_RUB, 0);
    END
  END
  IF ((INSERTING OR UPDATING) AND COALESCE(NEW.STATUS, 0) NOT IN (1, 4)) THEN
  BEGIN
    DOG = NULL;
    CLOSED = NULL;
    SELECT B.ID_DOG, B.CLOSED FROM BF B WHERE B.NUM_BF = NEW.NUM_BF AND B.DATE_BF = NEW.DATE_BF
    INTO :DOG, :CLOSED;
    IF (COALESCE(CLOSED, 0) >= 1) THEN
    BEGIN
      SELECT D.ID_ORGANIZ FROM DOGOVOR D WHERE D.ID_DOG = :DOG INTO :ORG2;
      B = COALESCE(NEW.SUM_RUB, 0);
    END
  END
  IF (ORG1 IS NOT DISTINCT FROM ORG2 AND A = B) THEN
    EXIT;
  IF (DELETING OR UPDATING) THEN
    EXECUTE PROCEDURE VB_HOLD_BF(OLD.NUM_BF, OLD.DATE_BF);
  IF (INSERTING OR UPDATING) THEN
    EXECUTE PROCEDURE VB_HOLD_BF(NEW.NUM_BF, NEW.DATE_BF);
  IF (ORG1 IS NOT DISTINCT FROM ORG2) THEN
    EXECUTE PROCEDURE VB_ADD(:ORG1, NULL, :A - :B, 0);
  ELSE
  BEGIN
    EXECUTE PROCEDURE VB_ADD(:ORG1, NULL, :A, 0);
    EXECUTE PROCEDURE VB_ADD(:ORG2, NULL, -:B, 0);
  END
END^

-- Moving a contract to another organisation (a merge) moves its payments and issued invoices:
-- the change goes to both balances as rows (VB_MOVE_PAID, VB_ADD). Its cards, their declarations
-- and its invoices are held till the commit, so that a payment or an invoice line written on
-- them meanwhile meets the move instead of being filed under the organisation before; the
-- contract's new key (UQ_DOGOVOR_ORG) meets the place rows of declarations and invoices other
-- transactions wrote on it. A renumbered contract takes its cards and invoices along first,
-- before the foreign keys' cascade would, so that what follows counts them under the new
-- number; their own triggers find the old number gone and count nothing, as the balance does
-- not change by it. A contract whose organisation was renumbered stays where it was.
CREATE OR ALTER TRIGGER DOGOVOR_AU FOR DOGOVOR ACTIVE AFTER UPDATE POSITION 0
AS
DECLARE CARD VARCHAR(26);
DECLARE G VARCHAR(26);
DECLARE N VARCHAR(10);
DECLARE D DATE;
DECLARE S NUMERIC(18,2);
BEGIN
  IF (NEW.ID_DOG IS DISTINCT FROM OLD.ID_DOG) THEN
  BEGIN
    UPDATE UCHCARD U SET U.ID_DOG = NEW.ID_DOG WHERE U.ID_DOG = OLD.ID_DOG;
    UPDATE BF B SET B.ID_DOG = NEW.ID_DOG WHERE B.ID_DOG = OLD.ID_DOG;
  END
  IF (NEW.ID_ORGANIZ IS NOT DISTINCT FROM OLD.ID_ORGANIZ OR
      (OLD.ID_ORGANIZ IS NOT NULL AND
       NOT EXISTS (SELECT 1 FROM ORGANIZ O WHERE O.ID_ORGANIZ = OLD.ID_ORGANIZ))) THEN
    EXIT;
  FOR SELECT U.ID_UCHCARD FROM UCHCARD U WHERE U.ID_DOG = NEW.ID_DOG WITH LOCK INTO :CARD DO
    FOR SELECT X.ID_GTD FROM GTD X WHERE X.ID_UCHCARD = :CARD WITH LOCK INTO :G DO
      G = NULL;
  FOR SELECT B.NUM_BF, B.DATE_BF FROM BF B WHERE B.ID_DOG = NEW.ID_DOG WITH LOCK INTO :N, :D DO
    N = NULL;
  EXECUTE PROCEDURE VB_MOVE_PAID(NEW.ID_DOG, NULL, OLD.ID_ORGANIZ, NEW.ID_ORGANIZ);
  FOR SELECT B.NUM_BF, B.DATE_BF FROM BF B WHERE B.ID_DOG = NEW.ID_DOG AND COALESCE(B.CLOSED, 0) >= 1
      INTO :N, :D DO
  BEGIN
    SELECT S FROM VB_BF_SUM(:N, :D) INTO :S;
    EXECUTE PROCEDURE VB_ADD(OLD.ID_ORGANIZ, NULL, :S, 0);
    EXECUTE PROCEDURE VB_ADD(NEW.ID_ORGANIZ, NULL, -:S, 0);
  END
END^

-- Moving a card to another contract moves its declarations' payments: the change goes to both
-- balances as rows (VB_MOVE_PAID). Its declarations are held till the commit, so that a payment
-- written on them meanwhile meets the move (VB_HOLD_GTD) instead of being filed under the
-- organisation before, and their place rows follow the card (VB_PLACE_GTD); the card's new key
-- (UQ_UCHCARD_DOG) meets the place rows of declarations other transactions wrote on it. A
-- renumbered card takes its declarations along first (see DOGOVOR_AU). A card whose contract
-- was renumbered stays where it was.
CREATE OR ALTER TRIGGER UCHCARD_AU FOR UCHCARD ACTIVE AFTER UPDATE POSITION 0
AS
DECLARE ORG1 INTEGER;
DECLARE ORG2 INTEGER;
DECLARE G VARCHAR(26);
BEGIN
  IF (NEW.ID_UCHCARD IS DISTINCT FROM OLD.ID_UCHCARD) THEN
    UPDATE GTD X SET X.ID_UCHCARD = NEW.ID_UCHCARD WHERE X.ID_UCHCARD = OLD.ID_UCHCARD;
  IF (NEW.ID_DOG IS NOT DISTINCT FROM OLD.ID_DOG OR
      (OLD.ID_DOG IS NOT NULL AND NOT EXISTS (SELECT 1 FROM DOGOVOR D WHERE D.ID_DOG = OLD.ID_DOG))) THEN
    EXIT;
  FOR SELECT X.ID_GTD FROM GTD X WHERE X.ID_UCHCARD = NEW.ID_UCHCARD WITH LOCK INTO :G DO
    EXECUTE PROCEDURE VB_PLACE_GTD(:G);
  ORG1 = NULL;
  ORG2 = NULL;
  SELECT D.ID_ORGANIZ FROM DOGOVOR D WHERE D.ID_DOG = OLD.ID_DOG INTO :ORG1;
  SELECT D.ID_ORGANIZ FROM DOGOVOR D WHERE D.ID_DOG = NEW.ID_DOG INTO :ORG2;
  EXECUTE PROCEDURE VB_MOVE_PAID(NULL, NEW.ID_UCHCARD, :ORG1, :ORG2);
END^

-- A deleted declaration's payments go before it, so that each gives back to the balance what
-- it took while the declaration still says whose it was and of which date.
CREATE OR ALTER TRIGGER GTD_BD FOR GTD ACTIVE BEFORE DELETE POSITION 0
AS
BEGIN
  DELETE FROM PAY_RUBLE P WHERE P.ID_GTD = OLD.ID_GTD;
  DELETE FROM PAY_VALUTE P WHERE P.ID_GTD = OLD.ID_GTD;
END^

-- A deleted declaration frees its blanks (its goods go with it through the foreign keys); a
-- renumbered one keeps them, and takes its payments and place row along first (see
-- DOGOVOR_AU). A
-- declaration re-dated or moved to another card moves its payments to the balance and date it
-- now counts under, as rows (VB_MOVE_GTD); one moved to another card writes its place row there
-- (VB_PLACE_GTD). A declaration whose card was renumbered stays where it was.
CREATE OR ALTER TRIGGER GTD_AUD FOR GTD ACTIVE AFTER UPDATE OR DELETE POSITION 0
AS
DECLARE ORG1 INTEGER;
DECLARE ORG2 INTEGER;
BEGIN
  IF (DELETING) THEN
  BEGIN
    UPDATE BLANKS SET ID_GTD = NULL WHERE ID_GTD = OLD.ID_GTD;
    EXIT;
  END
  IF (NEW.ID_GTD IS DISTINCT FROM OLD.ID_GTD) THEN
  BEGIN
    UPDATE PAY_RUBLE P SET P.ID_GTD = NEW.ID_GTD WHERE P.ID_GTD = OLD.ID_GTD;
    UPDATE PAY_VALUTE P SET P.ID_GTD = NEW.ID_GTD WHERE P.ID_GTD = OLD.ID_GTD;
    UPDATE VB_GTD_PLACE P SET P.ID_GTD = NEW.ID_GTD WHERE P.ID_GTD = OLD.ID_GTD;
    UPDATE BLANKS SET ID_GTD = NEW.ID_GTD WHERE ID_GTD = OLD.ID_GTD;
  END
  IF (NEW.ID_UCHCARD IS NOT DISTINCT FROM OLD.ID_UCHCARD AND
      NEW.GTD_DATE IS NOT DISTINCT FROM OLD.GTD_DATE) THEN
    EXIT;
  ORG1 = NULL;
  ORG2 = NULL;
  SELECT D.ID_ORGANIZ FROM UCHCARD U JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG
  WHERE U.ID_UCHCARD = NEW.ID_UCHCARD INTO :ORG2;
  -- A renumbered card (its declarations follow its key) is the same organisation's.
  IF (NEW.ID_UCHCARD IS DISTINCT FROM OLD.ID_UCHCARD AND OLD.ID_UCHCARD IS NOT NULL AND
      NOT EXISTS (SELECT 1 FROM UCHCARD U WHERE U.ID_UCHCARD = OLD.ID_UCHCARD)) THEN
    ORG1 = ORG2;
  ELSE
  BEGIN
    SELECT D.ID_ORGANIZ FROM UCHCARD U JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG
    WHERE U.ID_UCHCARD = OLD.ID_UCHCARD INTO :ORG1;
    IF (NEW.ID_UCHCARD IS DISTINCT FROM OLD.ID_UCHCARD) THEN
      EXECUTE PROCEDURE VB_PLACE_GTD(NEW.ID_GTD);
  END
  EXECUTE PROCEDURE VB_MOVE_GTD(NEW.ID_GTD, :ORG1, OLD.GTD_DATE, :ORG2, NEW.GTD_DATE);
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
    -- What a balance's change adds, what a payment, an invoice line or a move holds, moves,
    -- notes or places: run by the triggers of what the balances count and by the balances'
    -- procedures alone.
    GIVEN = IIF(OBJ IN ('VB_ADD', 'VB_GROUP_MOVED', 'VB_HOLD_GTD', 'VB_HOLD_BF', 'VB_MOVE_GTD',
                        'VB_MOVE_PAID', 'VB_PLACE_GTD', 'VB_PLACE_BF'), 0, 1);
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

SET TERM ; ^
