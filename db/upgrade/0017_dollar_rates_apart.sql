-- Version 17: a table of the US-dollar rates apart from the rates of every currency (KURS_USD),
-- which the next step fills and the virtual-account balances are then priced from as they are
-- read: a short table reads faster. A table takes rows only after its commit, so this step only
-- makes it.

SET TERM ^ ;

EXECUTE BLOCK
AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'KURS_USD')) THEN
    EXECUTE STATEMENT 'CREATE TABLE KURS_USD (
  DATE_KURS DATE NOT NULL,
  KURS      NUMERIC(15,4),
  EDINIC    INTEGER,
  CONSTRAINT PK_KURS_USD PRIMARY KEY (DATE_KURS)
)';
  IF (NOT EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_KURS_USD_DATE')) THEN
    EXECUTE STATEMENT 'CREATE DESCENDING INDEX IX_KURS_USD_DATE ON KURS_USD (DATE_KURS)';
END^

SET TERM ; ^
