-- Version 14: the table of changes of the virtual-account balances (VB_SUMS), which the next step
-- fills with the stored balances and gives to the routines that price them as they are read (a
-- table takes rows and routines only after its commit). A dollar rate change no longer reprices
-- stored balances, and new organisations no longer pass the rate gate as they commit: the next
-- step removes what those triggers used, which is in use till this commit. Each statement does
-- nothing where an earlier run of this step already did it.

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

SET TERM ; ^
