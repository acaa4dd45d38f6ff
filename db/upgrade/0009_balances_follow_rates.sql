-- Version 9: the balances follow the US-dollar rate. A rate added, changed or deleted recomputes
-- the balances of the organisations whose currency payments it prices (RECALCVB_KURS, trigger
-- KURS_AIUD); the balances that went stale before are recomputed once here, every organisation's.
-- A run over balances priced as they are read (a later step made their table of changes) finds
-- nothing stale and leaves them as they read: a recompute would drop the kopecks the later steps
-- kept for balances rounded a date at a time.

SET TERM ^ ;

EXECUTE BLOCK
AS
DECLARE ORG INTEGER;
BEGIN
  IF (EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VB_SUMS')) THEN
    EXIT;
  FOR SELECT O.ID_ORGANIZ FROM ORGANIZ O ORDER BY O.ID_ORGANIZ INTO :ORG DO
    EXECUTE PROCEDURE RECALCVB(:ORG);
END^

-- RECALCVB_KURS: after the US-dollar rate of FROM_DATE was added, changed or deleted, brings the
-- balances that depend on it up to date. The days from FROM_DATE up to the next dollar rate are
-- those whose rate it is or was; the organisations with the broker's currency payments
-- (V_WHOPAID 0) on declarations of those days have their balances recomputed. The balance rows
-- of every organisation with declarations of those days are written first, so that a payment
-- another transaction enters on them meanwhile (priced at the rate this one replaces) conflicts
-- with this change instead of both being committed.
CREATE OR ALTER PROCEDURE RECALCVB_KURS (FROM_DATE DATE)
AS
DECLARE TO_DATE DATE;
DECLARE ORG INTEGER;
BEGIN
  IF (FROM_DATE IS NULL) THEN
    EXIT;
  TO_DATE = NULL;
  SELECT FIRST 1 K.DATE_KURS FROM KURS K
  WHERE K.ID_VAL = '840' AND K.DATE_KURS > :FROM_DATE
  ORDER BY K.DATE_KURS
  INTO :TO_DATE;
  TO_DATE = COALESCE(TO_DATE, DATE '9999-12-31');

  FOR SELECT DISTINCT D.ID_ORGANIZ
      FROM GTD G
      JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD
      JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG
      WHERE G.GTD_DATE >= :FROM_DATE AND G.GTD_DATE < :TO_DATE
      INTO :ORG DO
    UPDATE ORGANIZ_VB B SET B.VIRT_SUMMA = B.VIRT_SUMMA WHERE B.ID_ORGANIZ = :ORG;

  FOR SELECT DISTINCT D.ID_ORGANIZ
      FROM GTD G
      JOIN PAY_VALUTE P ON P.ID_GTD = G.ID_GTD
      JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD
      JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG
      WHERE G.GTD_DATE >= :FROM_DATE AND G.GTD_DATE < :TO_DATE AND COALESCE(P.V_WHOPAID, 0) = 0
      INTO :ORG DO
    EXECUTE PROCEDURE RECALCVB(:ORG);
END^

-- A changed US-dollar rate reprices the broker's currency payments of the days whose rate it is
-- or was (RECALCVB_KURS): a rate added or deleted, a changed rate or unit count, a rate moved to
-- another day or currency. The rates of other currencies price nothing that is stored.
CREATE OR ALTER TRIGGER KURS_AIUD FOR KURS ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
  IF (UPDATING) THEN
    IF (NEW.DATE_KURS = OLD.DATE_KURS AND NEW.ID_VAL = OLD.ID_VAL AND
        NEW.KURS IS NOT DISTINCT FROM OLD.KURS AND
        COALESCE(NEW.EDINIC, 1) = COALESCE(OLD.EDINIC, 1)) THEN
      EXIT;
  IF ((DELETING OR UPDATING) AND OLD.ID_VAL = '840') THEN
    EXECUTE PROCEDURE RECALCVB_KURS(OLD.DATE_KURS);
  IF (INSERTING AND NEW.ID_VAL = '840') THEN
    EXECUTE PROCEDURE RECALCVB_KURS(NEW.DATE_KURS);
  IF (UPDATING AND NEW.ID_VAL = '840' AND
      (OLD.ID_VAL <> '840' OR NEW.DATE_KURS <> OLD.DATE_KURS)) THEN
    EXECUTE PROCEDURE RECALCVB_KURS(NEW.DATE_KURS);
END^

SET TERM ; ^
