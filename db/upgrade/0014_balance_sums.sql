-- Version 14: the table of changes of the virtual-account balances (VB_SUMS), which the next step
-- fills with the stored balances and gives to the routines that price them as they are read (a
-- table takes rows and routines only after its commit). A dollar rate change no longer reprices
-- stored balances, and new organisations no longer pass the rate gate as they commit: the next
-- step removes what those triggers used, which is in use till this commit. The procedure that
-- holds a payment's declaration till the commit (VB_HOLD_GTD) comes here too, for the next step's
-- triggers to call. Each statement does nothing where an earlier run of this step already did it.

SET TERM ^ ;

EXECUTE BLOCK
AS
BEGIN
  IF (EXISTS (SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'KURS_AIUD')) THEN
    EXECUTE STATEMENT 'DROP TRIGGER KURS_AIUD';
  IF (EXISTS (SELECT 1 FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'VB_NEW_ORG_COMMIT')) THEN
    EXECUTE STATEMENT 'DROP TRIGGER VB_NEW_ORG_COMMIT';
END^

-- The rest of the virtual-account balances, one row a change, never updated: writers of one
-- organisation's balance only add rows, so they never meet. R_SUM is a change of the part no
-- rate prices (ORGANIZ_VB); V_SUM is US dollars the broker paid on declarations of GTD_DATE (or
-- no longer paid, below 0), priced as the balance is read (V_ORGANIZ_VB). RECALCVB puts one row a
-- declaration date in place of an organisation's rows.
EXECUTE BLOCK
AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VB_SUMS')) THEN
    EXECUTE STATEMENT 'CREATE TABLE VB_SUMS (
  ID_ORGANIZ INTEGER NOT NULL,
  GTD_DATE   DATE,
  R_SUM      NUMERIC(18,2) DEFAULT 0 NOT NULL,
  V_SUM      NUMERIC(18,2) DEFAULT 0 NOT NULL,
  CONSTRAINT FK_VB_SUMS_ORG FOREIGN KEY (ID_ORGANIZ) REFERENCES ORGANIZ (ID_ORGANIZ)
    ON DELETE CASCADE ON UPDATE CASCADE
)';
  IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_VB_SUMS_ORG_DATE')) THEN
    EXECUTE STATEMENT 'CREATE INDEX IX_VB_SUMS_ORG_DATE ON VB_SUMS (ID_ORGANIZ, GTD_DATE)';
END^

-- VB_HOLD_GTD: holds till the commit the rows that say where a broker's payment on the
-- declaration ID_GTD counts: the declaration's row; where this transaction wrote that row itself
-- (a new declaration, or one it moved), the row of its card instead; and where it wrote the card
-- too, the card's contract. A re-date or a move of the declaration, its card or its contract
-- writes the row held (a moved card holds its declarations, a moved contract its cards and
-- their declarations), so the payment and the move meet and the later one waits or is refused:
-- the payment is filed under the organisation and date that commit, and the move's recompute
-- counts every payment of its declarations. Nothing for a declaration not there.
CREATE OR ALTER PROCEDURE VB_HOLD_GTD (ID_GTD VARCHAR(26))
AS
DECLARE CARD VARCHAR(26);
DECLARE DOG INTEGER;
DECLARE V BIGINT;
DECLARE X INTEGER;
BEGIN
  V = NULL;
  SELECT G.ID_UCHCARD, G.RDB$RECORD_VERSION FROM GTD G WHERE G.ID_GTD = :ID_GTD INTO :CARD, :V;
  IF (V IS NULL) THEN
    EXIT;
  IF (V IS DISTINCT FROM CURRENT_TRANSACTION) THEN
  BEGIN
    SELECT 1 FROM GTD G WHERE G.ID_GTD = :ID_GTD WITH LOCK INTO :X;
    EXIT;
  END
  V = NULL;
  SELECT U.ID_DOG, U.RDB$RECORD_VERSION FROM UCHCARD U WHERE U.ID_UCHCARD = :CARD INTO :DOG, :V;
  IF (V IS NULL) THEN
    EXIT;
  IF (V IS DISTINCT FROM CURRENT_TRANSACTION) THEN
  BEGIN
    SELECT 1 FROM UCHCARD U WHERE U.ID_UCHCARD = :CARD WITH LOCK INTO :X;
    EXIT;
  END
  IF (EXISTS (SELECT 1 FROM DOGOVOR D WHERE D.ID_DOG = :DOG
              AND D.RDB$RECORD_VERSION IS DISTINCT FROM CURRENT_TRANSACTION)) THEN
    SELECT 1 FROM DOGOVOR D WHERE D.ID_DOG = :DOG WITH LOCK INTO :X;
END^

SET TERM ; ^
