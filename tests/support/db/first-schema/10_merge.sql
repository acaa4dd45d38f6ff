-- Merging two organisations or two contracts (the merge window). Each procedure runs inside
-- the caller's transaction; any exception undoes everything it did.

SET TERM ^ ;

-- ORGANIZ_MERGE: merges organisation ID_ORG2 (the duplicate) into ID_ORG1.
--   Moves to ID_ORG1: every contract of ID_ORG2 (its cards, declarations, payments and
--   invoices go along with the contract), every incoming payment (OPER_IN) and every card
--   that names ID_ORG2 as receiver (UCHCARD.GRUZ_TO); then deletes ID_ORG2 (its stored
--   balance goes with it) and recomputes the balance of ID_ORG1.
--   ID_ORG1 keeps its own details. Refused: a missing key, equal keys, an organisation that
--   does not exist, merging away organisation 0 (the brokerage itself), and an incoming
--   payment of the same number and date recorded for both (the same document twice).
CREATE OR ALTER PROCEDURE ORGANIZ_MERGE (ID_ORG1 INTEGER, ID_ORG2 INTEGER)
AS
DECLARE NUM VARCHAR(10);
DECLARE DAT DATE;
BEGIN
  IF (ID_ORG1 IS NULL OR ID_ORG2 IS NULL) THEN
    EXCEPTION E_ORV 'Не выбраны организации для слияния';
  IF (ID_ORG1 = ID_ORG2) THEN
    EXCEPTION E_ORV 'Нельзя слить организацию саму с собой';
  IF (ID_ORG2 = 0) THEN
    EXCEPTION E_ORV 'Организацию-брокера (код 0) нельзя слить с другой организацией';
  IF (NOT EXISTS (SELECT 1 FROM ORGANIZ O WHERE O.ID_ORGANIZ = :ID_ORG1)) THEN
    EXCEPTION E_ORV 'Не найдена организация ' || ID_ORG1;
  IF (NOT EXISTS (SELECT 1 FROM ORGANIZ O WHERE O.ID_ORGANIZ = :ID_ORG2)) THEN
    EXCEPTION E_ORV 'Не найдена организация ' || ID_ORG2;

  NUM = NULL;
  SELECT FIRST 1 A.NUM_PP_PKO, A.DATE_PP_PKO
  FROM OPER_IN A
  JOIN OPER_IN B ON B.NUM_PP_PKO = A.NUM_PP_PKO AND B.DATE_PP_PKO = A.DATE_PP_PKO
  WHERE A.ID_ORGANIZ = :ID_ORG2 AND B.ID_ORGANIZ = :ID_ORG1
  INTO :NUM, :DAT;
  IF (NUM IS NOT NULL) THEN
    EXCEPTION E_ORV 'Поступление № ' || NUM || ' от ' || datetostring(DAT) ||
      ' записано у обеих организаций; исправьте одно из них и повторите слияние';

  UPDATE DOGOVOR SET ID_ORGANIZ = :ID_ORG1 WHERE ID_ORGANIZ = :ID_ORG2;
  UPDATE OPER_IN SET ID_ORGANIZ = :ID_ORG1 WHERE ID_ORGANIZ = :ID_ORG2;
  UPDATE UCHCARD SET GRUZ_TO = :ID_ORG1 WHERE GRUZ_TO = :ID_ORG2;
  DELETE FROM ORGANIZ WHERE ID_ORGANIZ = :ID_ORG2;
  EXECUTE PROCEDURE RECALCVB(:ID_ORG1);
END^

-- DOGOVOR_MERGE: merges contract ID_DOG2 (the duplicate) into ID_DOG1.
--   Moves every card (with its declarations and payments) and every invoice of ID_DOG2 to
--   ID_DOG1, then deletes ID_DOG2. ID_DOG1 keeps its own details; when the two contracts
--   belong to different organisations, the balances of both follow through the triggers of
--   the moved rows. Refused: a missing key, equal keys, a contract that does not exist.
CREATE OR ALTER PROCEDURE DOGOVOR_MERGE (ID_DOG1 INTEGER, ID_DOG2 INTEGER)
AS
BEGIN
  IF (ID_DOG1 IS NULL OR ID_DOG2 IS NULL) THEN
    EXCEPTION E_ORV 'Не выбраны договоры для слияния';
  IF (ID_DOG1 = ID_DOG2) THEN
    EXCEPTION E_ORV 'Нельзя слить договор сам с собой';
  IF (NOT EXISTS (SELECT 1 FROM DOGOVOR D WHERE D.ID_DOG = :ID_DOG1)) THEN
    EXCEPTION E_ORV 'Не найден договор ' || ID_DOG1;
  IF (NOT EXISTS (SELECT 1 FROM DOGOVOR D WHERE D.ID_DOG = :ID_DOG2)) THEN
    EXCEPTION E_ORV 'Не найден договор ' || ID_DOG2;

  UPDATE UCHCARD SET ID_DOG = :ID_DOG1 WHERE ID_DOG = :ID_DOG2;
  UPDATE BF SET ID_DOG = :ID_DOG1 WHERE ID_DOG = :ID_DOG2;
  DELETE FROM DOGOVOR WHERE ID_DOG = :ID_DOG2;
END^

SET TERM ; ^
