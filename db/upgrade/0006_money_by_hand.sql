-- Version 6: an empty reversal of a receipt counts as 0 (existing NULLs become 0; the next step
-- keeps the column from holding NULL); the declaration types seeded with a blank between the
-- letters and the digits are written as the loaders write them, in the type list and in the
-- declarations that took them from it; the amount text of messages (MONEY_TEXT) and the office
-- a payment order's write-off is filed under (ORDER_OFFICE), one rule for every payment report.

UPDATE OPER_IN SET STORNO = 0 WHERE STORNO IS NULL;

UPDATE GTD SET GTD_TYPE = REPLACE(GTD_TYPE, ' ', '')
WHERE GTD_TYPE IN ('ИМ 40', 'ИМ 51', 'ИМ 70', 'ЭК 10', 'ЭК 31', 'ЭК 70');

DELETE FROM ZZGTDTYPES
WHERE NAME IN ('ИМ 40', 'ИМ 51', 'ИМ 70', 'ЭК 10', 'ЭК 31', 'ЭК 70')
  AND EXISTS (SELECT 1 FROM ZZGTDTYPES T WHERE T.NAME = REPLACE(ZZGTDTYPES.NAME, ' ', ''));

UPDATE ZZGTDTYPES SET NAME = REPLACE(NAME, ' ', '')
WHERE NAME IN ('ИМ 40', 'ИМ 51', 'ИМ 70', 'ЭК 10', 'ЭК 31', 'ЭК 70');

SET TERM ^ ;

-- MONEY_TEXT(v): a money amount as messages show it: blanks between thousands, a decimal
-- comma and two decimals ("30 500,00"); an empty text for no amount.
CREATE OR ALTER FUNCTION MONEY_TEXT (V NUMERIC(18,2))
RETURNS VARCHAR(40)
AS
DECLARE S VARCHAR(30);
DECLARE W VARCHAR(30);
DECLARE R VARCHAR(40);
BEGIN
  IF (V IS NULL) THEN
    RETURN '';
  S = CAST(ABS(V) AS VARCHAR(30));
  W = LEFT(S, POSITION('.' IN S) - 1);
  R = ',' || SUBSTRING(S FROM POSITION('.' IN S) + 1);
  WHILE (CHAR_LENGTH(W) > 3) DO
  BEGIN
    R = ' ' || RIGHT(W, 3) || R;
    W = LEFT(W, CHAR_LENGTH(W) - 3);
  END
  IF (V < 0) THEN
    RETURN '-' || W || R;
  RETURN W || R;
END^

-- ORDER_OFFICE: the customs office a payment order's write-off is filed under in the payment
-- reports: the order's KOD_TAM when it names an office of ZZTAM, else the office of the
-- declaration paid (GTD_OFFICE), as for a customs-card order, whose KOD_TAM is the first five
-- characters of a declaration number.
CREATE OR ALTER FUNCTION ORDER_OFFICE (KOD_TAM VARCHAR(8), CUSTOMS_CODE VARCHAR(8), ID_GTD VARCHAR(26))
RETURNS VARCHAR(8)
AS
BEGIN
  IF (EXISTS (SELECT 1 FROM ZZTAM Z WHERE Z.KOD = TRIM(:KOD_TAM))) THEN
    RETURN TRIM(KOD_TAM);
  RETURN GTD_OFFICE(CUSTOMS_CODE, ID_GTD);
END^

SET TERM ; ^
