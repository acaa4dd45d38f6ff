-- The full deletion of an organisation (the main window's "Полное удаление"). The procedure runs
-- inside the caller's transaction; any exception undoes everything it did.

SET TERM ^ ;

-- ORGANIZ_DELETE: deletes an organisation with every record that belongs to it:
--   the declarations of its cards (their goods and payments go with them, their blanks are
--   freed), the services of storage organisations linked to no other client's card, the
--   invoices of its contracts (their lines and stored copies), the cards (goods, documents,
--   codes, warehouse operations, transport stages, commission items and service links), the
--   contracts, the money received, and last the organisation with its stored balance.
--   Cards of other clients that name it as the receiver (GRUZ_TO) keep no reference to it;
--   services of other clients invoiced on its deleted invoices count as not invoiced again.
--   An unknown or empty key deletes nothing. Refused: organisation 0, the brokerage itself.
CREATE OR ALTER PROCEDURE ORGANIZ_DELETE (ID_ORGANIZ INTEGER)
AS
DECLARE N VARCHAR(10);
DECLARE D DATE;
DECLARE S INTEGER;
BEGIN
  IF (ID_ORGANIZ IS NULL) THEN
    EXIT;
  IF (ID_ORGANIZ = 0) THEN
    EXCEPTION E_ORV 'Организацию-брокера (код 0) нельзя удалить';
  IF (NOT EXISTS (SELECT 1 FROM ORGANIZ O WHERE O.ID_ORGANIZ = :ID_ORGANIZ)) THEN
    EXIT;

  UPDATE UCHCARD SET GRUZ_TO = NULL WHERE GRUZ_TO = :ID_ORGANIZ;

  -- Services linked to its cards and to no card of another client.
  FOR SELECT DISTINCT L.NUM_BF_STORG, L.DATE_BF_STORG, L.ID_STOR_ORGANIZ
      FROM UCHCARD_USL L
      JOIN UCHCARD U ON U.ID_UCHCARD = L.ID_UCHCARD
      JOIN DOGOVOR DG ON DG.ID_DOG = U.ID_DOG
      WHERE DG.ID_ORGANIZ = :ID_ORGANIZ
      INTO :N, :D, :S DO
  BEGIN
    IF (NOT EXISTS (SELECT 1
                    FROM UCHCARD_USL L2
                    JOIN UCHCARD U2 ON U2.ID_UCHCARD = L2.ID_UCHCARD
                    LEFT JOIN DOGOVOR D2 ON D2.ID_DOG = U2.ID_DOG
                    WHERE L2.NUM_BF_STORG = :N AND L2.DATE_BF_STORG = :D
                      AND L2.ID_STOR_ORGANIZ = :S
                      AND D2.ID_ORGANIZ IS DISTINCT FROM :ID_ORGANIZ)) THEN
      DELETE FROM OKAZALA_USLUGU
      WHERE NUM_BF_STORG = :N AND DATE_BF_STORG = :D AND ID_STOR_ORGANIZ = :S;
  END

  DELETE FROM GTD G
  WHERE G.ID_UCHCARD IN (SELECT U.ID_UCHCARD FROM UCHCARD U
                         JOIN DOGOVOR DG ON DG.ID_DOG = U.ID_DOG
                         WHERE DG.ID_ORGANIZ = :ID_ORGANIZ);

  UPDATE OKAZALA_USLUGU OU SET OU.ID_STAT = NULL
  WHERE OU.ID_STAT IN (SELECT BS.ID_STAT FROM BF_SOSTAV BS
                       JOIN BF B ON B.NUM_BF = BS.NUM_BF AND B.DATE_BF = BS.DATE_BF
                       JOIN DOGOVOR DG ON DG.ID_DOG = B.ID_DOG
                       WHERE DG.ID_ORGANIZ = :ID_ORGANIZ);

  DELETE FROM BF B
  WHERE B.ID_DOG IN (SELECT DG.ID_DOG FROM DOGOVOR DG WHERE DG.ID_ORGANIZ = :ID_ORGANIZ);

  DELETE FROM UCHCARD U
  WHERE U.ID_DOG IN (SELECT DG.ID_DOG FROM DOGOVOR DG WHERE DG.ID_ORGANIZ = :ID_ORGANIZ);

  DELETE FROM DOGOVOR DG WHERE DG.ID_ORGANIZ = :ID_ORGANIZ;
  DELETE FROM OPER_IN OI WHERE OI.ID_ORGANIZ = :ID_ORGANIZ;
  DELETE FROM ORGANIZ O WHERE O.ID_ORGANIZ = :ID_ORGANIZ;
END^

SET TERM ; ^
