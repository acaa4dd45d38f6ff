-- The lists of the main window's finds: the declarations not yet invoiced and the
-- completeness check of the declarations of a period.

SET TERM ^ ;

-- GET_GTD_WITHOUT_BF: every declaration not yet on an invoice (ID_STAT null) with its card,
-- contract and organisation, and what the broker paid on it in roubles (the broker's side of
-- GTD_PAID_SUMS; null when a currency payment has no dollar rate for the declaration's date);
-- by organisation name, then declaration number.
CREATE OR ALTER PROCEDURE GET_GTD_WITHOUT_BF
RETURNS (ID_GTD VARCHAR(26), GTD_DATE DATE, GTD_TYPE VARCHAR(7), ID_UCHCARD VARCHAR(26),
         ID_DOG INTEGER, ID_ORGANIZ INTEGER, NAME_ORGANIZ VARCHAR(80), SUM_GTD_BR NUMERIC(18,2))
AS
DECLARE BR VARCHAR(15);
BEGIN
  FOR SELECT G.ID_GTD, G.GTD_DATE, G.GTD_TYPE, U.ID_UCHCARD, D.ID_DOG, O.ID_ORGANIZ, O.NAME_ORGANIZ
      FROM GTD G
      JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD
      JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG
      JOIN ORGANIZ O ON O.ID_ORGANIZ = D.ID_ORGANIZ
      WHERE G.ID_STAT IS NULL
      ORDER BY O.NAME_ORGANIZ, G.ID_GTD
      INTO :ID_GTD, :GTD_DATE, :GTD_TYPE, :ID_UCHCARD, :ID_DOG, :ID_ORGANIZ, :NAME_ORGANIZ DO
  BEGIN
    BR = NULL;
    SELECT SUM_GTD_BR FROM GTD_PAID_SUMS(:ID_GTD) INTO :BR;
    SUM_GTD_BR = CASE WHEN BR IS NULL OR BR = '???' THEN NULL ELSE CAST(BR AS NUMERIC(18,2)) END;
    SUSPEND;
  END
END^

-- CHECK_GTD: the completeness check of the declarations dated within the period (both ends
-- included): one row per gap found, with the declaration's card, contract and organisation.
-- A declaration is incomplete when it has no goods, when it has no payment at all (neither
-- rouble nor currency), when a customs declaration (TPO null) has no type, or when the
-- declarant is not named. By declaration date, then number, then the order of the checks.
CREATE OR ALTER PROCEDURE CHECK_GTD (DATE_FROM DATE, DATE_TO DATE)
RETURNS (ID_GTD VARCHAR(26), GTD_DATE DATE, GTD_TYPE VARCHAR(7), ERROR_MESSAGE VARCHAR(100),
         ID_ORGANIZ INTEGER, ID_DOG INTEGER, ID_UCHCARD VARCHAR(26))
AS
DECLARE KIND VARCHAR(1);
DECLARE FIO VARCHAR(50);
BEGIN
  FOR SELECT G.ID_GTD, G.GTD_DATE, G.GTD_TYPE, G.TPO, G.DECL_FIO, U.ID_UCHCARD, D.ID_DOG, D.ID_ORGANIZ
      FROM GTD G
      LEFT JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD
      LEFT JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG
      WHERE G.GTD_DATE BETWEEN :DATE_FROM AND :DATE_TO
      ORDER BY G.GTD_DATE, G.ID_GTD
      INTO :ID_GTD, :GTD_DATE, :GTD_TYPE, :KIND, :FIO, :ID_UCHCARD, :ID_DOG, :ID_ORGANIZ DO
  BEGIN
    IF (NOT EXISTS (SELECT 1 FROM GTD_TOV T WHERE T.ID_GTD = :ID_GTD)) THEN
    BEGIN
      ERROR_MESSAGE = 'Не введены товары';
      SUSPEND;
    END
    IF (NOT EXISTS (SELECT 1 FROM PAY_RUBLE P WHERE P.ID_GTD = :ID_GTD) AND
        NOT EXISTS (SELECT 1 FROM PAY_VALUTE P WHERE P.ID_GTD = :ID_GTD)) THEN
    BEGIN
      ERROR_MESSAGE = 'Не введены платежи';
      SUSPEND;
    END
    IF (KIND IS NULL AND TRIM(COALESCE(GTD_TYPE, '')) = '') THEN
    BEGIN
      ERROR_MESSAGE = 'Не указан тип ГТД';
      SUSPEND;
    END
    IF (TRIM(COALESCE(FIO, '')) = '') THEN
    BEGIN
      ERROR_MESSAGE = 'Не указан декларант';
      SUSPEND;
    END
  END
END^

SET TERM ; ^
