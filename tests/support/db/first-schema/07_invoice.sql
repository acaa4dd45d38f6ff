-- Invoices: the candidate lines of a contract, issuing an invoice (its print lines), returning
-- an issued invoice, and the list of declarations an invoice covers.
--
-- Kinds of invoice lines (BF_SOSTAV.STATUS):
--   1    customs payments the broker made for a declaration (all of them, or without the
--        penalties and surcharges when those are billed apart)
--   4    penalties, surcharges and value adjustments of a declaration billed apart
--   2    a service of an outside storage organisation (OKAZALA_USLUGU)
--   3    a commission item of a card (COMISSION)
--   100  the charge for the use of funds, made by DO_BF from the invoice's customs payments;
--        it has no source row
-- Amounts of lines are in roubles and include VAT: the VAT rates are chosen when the invoice is
-- issued, and the VAT printed is the part of each line's amount at its rate.

-- The candidate lines while GET_DATA_FOR_BF gathers them (private to the transaction).
CREATE GLOBAL TEMPORARY TABLE BF_CANDIDATES (
  STATIA        VARCHAR(100),
  SUM_RUB       NUMERIC(18,2),
  STATUS        SMALLINT,
  ID_COMISSION  INTEGER,
  NUM_BF_STORG  VARCHAR(10),
  DATE_BF_STORG DATE,
  ID_STORG      INTEGER,
  ID_GTD        VARCHAR(26)
) ON COMMIT DELETE ROWS;

SET TERM ^ ;

-- GET_DATA_FOR_BF: the lines that may still be billed to a contract (its candidates), in the
-- columns of BF_SOSTAV, by wording:
--   - every declaration of the contract's cards not yet on an invoice: the broker's payments
--     (R_WHOPAID/V_WHOPAID 0), dollars at the rate of the declaration's date (as the virtual
--     account counts them); with SEPARATE_DOPPLAT 1 the penalties, surcharges and value
--     adjustments become a line of their own (kind 4) when they are not zero;
--   - every service of an outside storage organisation linked to the contract's cards and not
--     yet billed (kind 2);
--   - every commission item of the contract's cards not yet billed (kind 3): the amount in the
--     service's currency at that currency's rate on DAT (today when DAT is empty), raised by
--     the non-cash percent BEZNAL and rounded to 4 places, as the invoice header states it.
--     A missing rate on that very date is refused, so that the caller can check the rates and
--     ask again.
CREATE OR ALTER PROCEDURE GET_DATA_FOR_BF (ID_DOG INTEGER, DAT DATE, BEZNAL NUMERIC(15,1),
  SEPARATE_DOPPLAT INTEGER)
RETURNS (ID_STAT INTEGER, NUM_BF VARCHAR(10), DATE_BF DATE, STATIA VARCHAR(100),
         SUM_RUB NUMERIC(18,2), STATUS SMALLINT, ID_COMISSION INTEGER, NUM_BF_STORG VARCHAR(10),
         DATE_BF_STORG DATE, ID_STORG INTEGER, ID_GTD VARCHAR(26))
AS
-- The unbilled declarations, storage services and commission items of a contract as invoice
-- lines in roubles, by wording.
DECLARE RATE_DATE DATE;
DECLARE PCT NUMERIC(15,1);
DECLARE SEP SMALLINT;
DECLARE GDATE DATE;
DECLARE KIND VARCHAR(1);
DECLARE DOC VARCHAR(3);
DECLARE R_MAIN NUMERIC(18,2);
DECLARE R_EXTRA NUMERIC(18,2);
DECLARE V_MAIN NUMERIC(18,2);
DECLARE V_EXTRA NUMERIC(18,2);
DECLARE K NUMERIC(15,4);
DECLARE E INTEGER;
DECLARE SUM_VAL NUMERIC(18,2);
DECLARE VAL VARCHAR(10);
DECLARE RAISED NUMERIC(18,4);
DECLARE NAME_USL VARCHAR(100);
DECLARE NAME_STORG VARCHAR(70);
DECLARE CARD VARCHAR(26);
BEGIN
  RATE_DATE = COALESCE(DAT, CURRENT_DATE);
  PCT = COALESCE(BEZNAL, 0);
  SEP = CASE WHEN COALESCE(SEPARATE_DOPPLAT, 0) <> 0 THEN 1 ELSE 0 END;

  -- The candidates are gathered first and returned by wording at the end.
  DELETE FROM BF_CANDIDATES;

  -- Declarations.
  FOR SELECT G.ID_GTD, G.GTD_DATE, G.TPO
      FROM GTD G
      JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD
      WHERE U.ID_DOG = :ID_DOG AND G.ID_STAT IS NULL
      INTO :ID_GTD, :GDATE, :KIND DO
  BEGIN
    SELECT COALESCE(SUM(COALESCE(P.R_TAMPROC, 0) + COALESCE(P.R_IMPPOSHL, 0) +
             COALESCE(P.R_AKCIZ, 0) + COALESCE(P.R_NDS, 0) + COALESCE(P.R_SPECPOSHL, 0) +
             COALESCE(P.R_DOP3, 0)), 0),
           COALESCE(SUM(COALESCE(P.R_PENI, 0) + COALESCE(P.R_DOPLATA, 0) +
             COALESCE(P.R_KTS, 0)), 0)
    FROM PAY_RUBLE P
    WHERE P.ID_GTD = :ID_GTD AND COALESCE(P.R_WHOPAID, 0) = 0
    INTO :R_MAIN, :R_EXTRA;

    SELECT COALESCE(SUM(COALESCE(P.V_TAMPROC, 0) + COALESCE(P.V_IMPPOSHL, 0) +
             COALESCE(P.V_AKCIZ, 0) + COALESCE(P.V_NDS, 0) + COALESCE(P.V_SPECPOSHL, 0) +
             COALESCE(P.V_DOP3, 0)), 0),
           COALESCE(SUM(COALESCE(P.V_PENI, 0) + COALESCE(P.V_DOPLATA, 0)), 0)
    FROM PAY_VALUTE P
    WHERE P.ID_GTD = :ID_GTD AND COALESCE(P.V_WHOPAID, 0) = 0
    INTO :V_MAIN, :V_EXTRA;

    IF (V_MAIN <> 0 OR V_EXTRA <> 0) THEN
    BEGIN
      K = NULL;
      E = NULL;
      SELECT KURS, EDINIC FROM GET_VAL_KURS('840', :GDATE) INTO :K, :E;
      IF (K IS NULL OR K <= 0 OR E IS NULL OR E <= 0) THEN
        EXCEPTION E_ORV 'Не найден курс доллара на ' ||
          COALESCE(NULLIF(datetostring(GDATE), ''), 'дату') || ' для платежей по ' || ID_GTD;
      R_MAIN = R_MAIN + ROUND(V_MAIN * K / E, 2);
      R_EXTRA = R_EXTRA + ROUND(V_EXTRA * K / E, 2);
    END

    DOC = CASE TRIM(COALESCE(KIND, '')) WHEN '1' THEN 'ТПО' WHEN '2' THEN 'ДКД' ELSE 'ГТД' END;
    IF (SEP = 1) THEN
    BEGIN
      INSERT INTO BF_CANDIDATES (STATIA, SUM_RUB, STATUS, ID_GTD)
      VALUES ('Таможенные платежи по ' || :DOC || ' ' || :ID_GTD, :R_MAIN, 1, :ID_GTD);
      IF (R_EXTRA <> 0) THEN
        INSERT INTO BF_CANDIDATES (STATIA, SUM_RUB, STATUS, ID_GTD)
        VALUES ('Пени и доплата по ' || :DOC || ' ' || :ID_GTD, :R_EXTRA, 4, :ID_GTD);
    END
    ELSE
      INSERT INTO BF_CANDIDATES (STATIA, SUM_RUB, STATUS, ID_GTD)
      VALUES ('Таможенные платежи по ' || :DOC || ' ' || :ID_GTD, :R_MAIN + :R_EXTRA, 1, :ID_GTD);
  END

  -- Services of outside storage organisations.
  FOR SELECT OU.NUM_BF_STORG, OU.DATE_BF_STORG, OU.ID_STOR_ORGANIZ,
             COALESCE(OU.SUMMA_BF_STORG, 0), PU.NAME_POSSIB_USL, S.NAME_STOR_ORGANIZ
      FROM OKAZALA_USLUGU OU
      LEFT JOIN POSSIB_USL PU ON PU.ID_POSSIB_USL = OU.ID_POSSIB_USL
      LEFT JOIN STOR_ORGANIZ S ON S.ID_STOR_ORGANIZ = OU.ID_STOR_ORGANIZ
      WHERE OU.ID_STAT IS NULL
        AND EXISTS (SELECT 1 FROM UCHCARD_USL UU
                    JOIN UCHCARD U ON U.ID_UCHCARD = UU.ID_UCHCARD
                    WHERE UU.NUM_BF_STORG = OU.NUM_BF_STORG
                      AND UU.DATE_BF_STORG = OU.DATE_BF_STORG
                      AND UU.ID_STOR_ORGANIZ = OU.ID_STOR_ORGANIZ
                      AND U.ID_DOG = :ID_DOG)
      INTO :NUM_BF_STORG, :DATE_BF_STORG, :ID_STORG, :SUM_RUB, :NAME_USL, :NAME_STORG DO
    INSERT INTO BF_CANDIDATES (STATIA, SUM_RUB, STATUS, NUM_BF_STORG, DATE_BF_STORG, ID_STORG)
    VALUES (LEFT(COALESCE(NULLIF(TRIM(:NAME_USL), ''), 'Услуги') || ' (' ||
                 COALESCE(TRIM(:NAME_STORG) || ', ', '') || 'счет № ' || TRIM(:NUM_BF_STORG) ||
                 ' от ' || datetostring(:DATE_BF_STORG) || ')', 100),
            :SUM_RUB, 2, :NUM_BF_STORG, :DATE_BF_STORG, :ID_STORG);

  -- Commission items.
  FOR SELECT C.ID_COMISSION, C.ID_UCHCARD, COALESCE(C.SUM_VAL, 0), TRIM(COALESCE(CC.ID_VAL, '')),
             CC.TEXT
      FROM COMISSION C
      JOIN UCHCARD U ON U.ID_UCHCARD = C.ID_UCHCARD
      LEFT JOIN COMISS_CATALOG CC ON CC.ID = C.ID
      WHERE U.ID_DOG = :ID_DOG AND C.ID_STAT IS NULL
      INTO :ID_COMISSION, :CARD, :SUM_VAL, :VAL, :NAME_USL DO
  BEGIN
    IF (VAL IN ('', '643', '810')) THEN
      SUM_RUB = SUM_VAL;
    ELSE
    BEGIN
      K = NULL;
      E = NULL;
      SELECT KR.KURS, COALESCE(KR.EDINIC, 1) FROM KURS KR
      WHERE KR.ID_VAL = :VAL AND KR.DATE_KURS = :RATE_DATE
      INTO :K, :E;
      IF (K IS NULL OR K <= 0 OR E <= 0) THEN
        EXCEPTION E_ORV 'Не найден курс валюты ' || VAL || ' на ' || datetostring(RATE_DATE);
      RAISED = ROUND(K * (100 + PCT) / 100, 4);
      SUM_RUB = ROUND(SUM_VAL * RAISED / E, 2);
    END
    INSERT INTO BF_CANDIDATES (STATIA, SUM_RUB, STATUS, ID_COMISSION)
    VALUES (LEFT(COALESCE(NULLIF(TRIM(:NAME_USL), ''), 'Комиссионное вознаграждение') ||
                 ', УК № ' || :CARD, 100),
            :SUM_RUB, 3, :ID_COMISSION);
  END

  FOR SELECT STATIA, SUM_RUB, STATUS, ID_COMISSION, NUM_BF_STORG, DATE_BF_STORG, ID_STORG, ID_GTD
      FROM BF_CANDIDATES
      ORDER BY STATIA, STATUS, ID_GTD, ID_COMISSION, NUM_BF_STORG, DATE_BF_STORG, ID_STORG
      INTO :STATIA, :SUM_RUB, :STATUS, :ID_COMISSION, :NUM_BF_STORG, :DATE_BF_STORG, :ID_STORG,
           :ID_GTD DO
  BEGIN
    ID_STAT = NULL;
    NUM_BF = NULL;
    DATE_BF = NULL;
    SUSPEND;
  END
END^

-- DO_BF: issues the invoice NUM_BF of DATE_BF and returns its print lines.
--   VAT rates in whole percents, 0 meaning no VAT: TAM_NDS for customs payments (kinds 1 and 4),
--   STORG_NDS for services of storage organisations (kind 2), COMISS_NDS for the broker's own
--   services (commission, the charge for the use of funds, any other line).
--   USE_PROCENT: the charge for the use of funds, that percent of the invoice's customs payments,
--   kept as the invoice's one line of kind 100 (made again on every run, removed when nothing).
--   Writes the issued state: CLOSED 1 (a paid invoice keeps its 2), SUM_FACT = the sum of all its
--   lines, and the BF_REPORT row the stored copy goes into (an existing one is kept, so running
--   again while the invoice is printed does not lose the copy).
--   Returns one row per line: FULL_BF 0 every line, FULL_BF 1 only the broker's own services
--   (the lines of kinds other than 1, 2 and 4). Customs payments come first, by declaration, then
--   storage services, commission and the charge for funds, each by wording.
--   A line's amount A includes VAT at its rate R: SUMMA_NDS = A * R / (100 + R) rounded half up to
--   kopecks, SUMMA = A - SUMMA_NDS, ITOGO = SUMMA + SUMMA_AKCIZ + SUMMA_NDS (so ITOGO = A). Without
--   VAT, NDS_STAV and SUMMA_NDS are empty; services bear no excise (TARIF_AKCIZ, SUMMA_AKCIZ
--   empty). Commission lines carry the service's unit, the quantity and the price of one unit
--   without VAT (when the quantity is a number above 0).
--   Refused: an invoice that does not exist or has no lines, a rate outside 0..99, a percent
--   outside 0..99.9.
CREATE OR ALTER PROCEDURE DO_BF (NUM_BF VARCHAR(10), DATE_BF DATE, TAM_NDS INTEGER,
  STORG_NDS INTEGER, COMISS_NDS INTEGER, FULL_BF INTEGER, USE_PROCENT NUMERIC(15,4))
RETURNS (NAME_TOV VARCHAR(250), OKDPKOD VARCHAR(20), ED_IZM VARCHAR(10), COL VARCHAR(15),
         TARIF NUMERIC(18,2), TARIF_AKCIZ NUMERIC(18,2), SUMMA NUMERIC(18,2),
         SUMMA_AKCIZ NUMERIC(18,2), NDS_STAV SMALLINT, SUMMA_NDS NUMERIC(18,2),
         ITOGO NUMERIC(18,2))
AS
-- Marks the invoice issued (CLOSED, SUM_FACT, the charge for funds, the BF_REPORT row) and
-- returns its print lines with VAT taken out of each line's amount.
DECLARE PCT NUMERIC(15,4);
DECLARE PCT_TEXT VARCHAR(20);
DECLARE BASE NUMERIC(18,2);
DECLARE CHARGE NUMERIC(18,2);
DECLARE ID_CHARGE INTEGER;
DECLARE SHORT_BF SMALLINT;
DECLARE ST SMALLINT;
DECLARE AMOUNT NUMERIC(18,2);
DECLARE RATE INTEGER;
DECLARE QTY NUMERIC(18,4);
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM BF B WHERE B.NUM_BF = :NUM_BF AND B.DATE_BF = :DATE_BF)) THEN
    EXCEPTION E_ORV 'Не найден счет-фактура ' || COALESCE(NUM_BF, '') || ' от ' ||
      COALESCE(datetostring(DATE_BF), '');
  TAM_NDS = COALESCE(TAM_NDS, 0);
  STORG_NDS = COALESCE(STORG_NDS, 0);
  COMISS_NDS = COALESCE(COMISS_NDS, 0);
  IF (TAM_NDS NOT BETWEEN 0 AND 99 OR STORG_NDS NOT BETWEEN 0 AND 99 OR
      COMISS_NDS NOT BETWEEN 0 AND 99) THEN
    EXCEPTION E_ORV 'Ставка НДС должна быть от 0 до 99 процентов';
  PCT = COALESCE(USE_PROCENT, 0);
  IF (PCT < 0 OR PCT >= 100) THEN
    EXCEPTION E_ORV 'Процент за использование средств должен быть от 0 до 99,9';
  IF (NOT EXISTS (SELECT 1 FROM BF_SOSTAV S
                  WHERE S.NUM_BF = :NUM_BF AND S.DATE_BF = :DATE_BF
                    AND COALESCE(S.STATUS, 0) <> 100)) THEN
    EXCEPTION E_ORV 'Счет-фактура ' || NUM_BF || ' от ' || datetostring(DATE_BF) ||
      ' не содержит ни одной строки';

  -- The charge for the use of funds.
  SELECT COALESCE(SUM(S.SUM_RUB), 0) FROM BF_SOSTAV S
  WHERE S.NUM_BF = :NUM_BF AND S.DATE_BF = :DATE_BF AND S.STATUS IN (1, 4)
  INTO :BASE;
  CHARGE = ROUND(BASE * PCT / 100, 2);
  ID_CHARGE = NULL;
  SELECT MIN(S.ID_STAT) FROM BF_SOSTAV S
  WHERE S.NUM_BF = :NUM_BF AND S.DATE_BF = :DATE_BF AND S.STATUS = 100
  INTO :ID_CHARGE;
  DELETE FROM BF_SOSTAV S
  WHERE S.NUM_BF = :NUM_BF AND S.DATE_BF = :DATE_BF AND S.STATUS = 100
    AND S.ID_STAT IS DISTINCT FROM :ID_CHARGE;
  IF (CHARGE = 0) THEN
    DELETE FROM BF_SOSTAV S WHERE S.ID_STAT = :ID_CHARGE;
  ELSE
  BEGIN
    PCT_TEXT = CAST(PCT AS VARCHAR(20));
    WHILE (PCT_TEXT LIKE '%.%0') DO
      PCT_TEXT = LEFT(PCT_TEXT, CHAR_LENGTH(PCT_TEXT) - 1);
    IF (PCT_TEXT LIKE '%.') THEN
      PCT_TEXT = LEFT(PCT_TEXT, CHAR_LENGTH(PCT_TEXT) - 1);
    PCT_TEXT = REPLACE(PCT_TEXT, '.', ',');
    IF (ID_CHARGE IS NULL) THEN
      INSERT INTO BF_SOSTAV (NUM_BF, DATE_BF, STATIA, SUM_RUB, STATUS, ID_STAT)
      VALUES (:NUM_BF, :DATE_BF,
              'Плата за использование денежных средств (' || :PCT_TEXT ||
              '% от суммы таможенных платежей)', :CHARGE, 100, GEN_ID(GEN_BF_SOSTAV, 1));
    ELSE
      UPDATE BF_SOSTAV S SET
        S.STATIA = 'Плата за использование денежных средств (' || :PCT_TEXT ||
                   '% от суммы таможенных платежей)',
        S.SUM_RUB = :CHARGE
      WHERE S.ID_STAT = :ID_CHARGE;
  END

  -- The issued state.
  UPDATE BF B SET
    B.CLOSED = CASE WHEN COALESCE(B.CLOSED, 0) = 0 THEN 1 ELSE B.CLOSED END,
    B.SUM_FACT = (SELECT COALESCE(SUM(S.SUM_RUB), 0) FROM BF_SOSTAV S
                  WHERE S.NUM_BF = B.NUM_BF AND S.DATE_BF = B.DATE_BF)
  WHERE B.NUM_BF = :NUM_BF AND B.DATE_BF = :DATE_BF;
  IF (NOT EXISTS (SELECT 1 FROM BF_REPORT R
                  WHERE R.NUM_BF = :NUM_BF AND R.DATE_BF = :DATE_BF)) THEN
    INSERT INTO BF_REPORT (NUM_BF, DATE_BF) VALUES (:NUM_BF, :DATE_BF);

  -- The print lines.
  SHORT_BF = CASE WHEN COALESCE(FULL_BF, 0) <> 0 THEN 1 ELSE 0 END;
  FOR SELECT S.STATIA, COALESCE(S.SUM_RUB, 0), COALESCE(S.STATUS, 0), CC.ED_IZM, C.COL_USL
      FROM BF_SOSTAV S
      LEFT JOIN COMISSION C ON C.ID_COMISSION = S.ID_COMISSION
      LEFT JOIN COMISS_CATALOG CC ON CC.ID = C.ID
      WHERE S.NUM_BF = :NUM_BF AND S.DATE_BF = :DATE_BF
        AND (:SHORT_BF = 0 OR COALESCE(S.STATUS, 0) NOT IN (1, 2, 4))
      ORDER BY CASE WHEN S.STATUS IN (1, 4) THEN 1 WHEN S.STATUS = 2 THEN 2
                    WHEN S.STATUS = 100 THEN 4 ELSE 3 END,
               CASE WHEN S.STATUS IN (1, 4) THEN S.ID_GTD ELSE S.STATIA END,
               S.STATUS, S.STATIA, S.ID_STAT
      INTO :NAME_TOV, :AMOUNT, :ST, :ED_IZM, :COL DO
  BEGIN
    RATE = CASE WHEN ST IN (1, 4) THEN TAM_NDS WHEN ST = 2 THEN STORG_NDS ELSE COMISS_NDS END;
    OKDPKOD = NULL;
    TARIF_AKCIZ = NULL;
    SUMMA_AKCIZ = NULL;
    IF (RATE = 0) THEN
    BEGIN
      NDS_STAV = NULL;
      SUMMA_NDS = NULL;
    END
    ELSE
    BEGIN
      NDS_STAV = RATE;
      SUMMA_NDS = ROUND(CAST(AMOUNT AS NUMERIC(18,6)) * RATE / (100 + RATE), 2);
    END
    SUMMA = AMOUNT - COALESCE(SUMMA_NDS, 0);
    ITOGO = SUMMA + COALESCE(SUMMA_AKCIZ, 0) + COALESCE(SUMMA_NDS, 0);
    ED_IZM = NULLIF(TRIM(ED_IZM), '');
    COL = NULLIF(TRIM(COL), '');
    TARIF = NULL;
    IF (COL IS NOT NULL) THEN
    BEGIN
      QTY = NULL;
      BEGIN
        QTY = CAST(REPLACE(COL, ',', '.') AS NUMERIC(18,4));
        WHEN ANY DO
          QTY = NULL;
      END
      IF (QTY > 0) THEN
        TARIF = ROUND(SUMMA / QTY, 2);
    END
    SUSPEND;
  END
END^

-- UNDO_BF: returns an issued invoice to its composed state: CLOSED 0, its charge for the use of
-- funds (kind 100) removed, SUM_FACT the sum of the lines that remain, the stored copy of the
-- printed invoice deleted; CLEAR_DATE 1 also clears the date the client received it. The lines
-- and the marks on their source rows stay, so the invoice can be changed and issued again. The
-- virtual account follows through the triggers. An invoice that does not exist is refused.
CREATE OR ALTER PROCEDURE UNDO_BF (NUM_BF VARCHAR(10), DATE_BF DATE, CLEAR_DATE SMALLINT)
AS
-- Returns the invoice to its composed state; CLEAR_DATE 1 also clears DATE_CLIENT.
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM BF B WHERE B.NUM_BF = :NUM_BF AND B.DATE_BF = :DATE_BF)) THEN
    EXCEPTION E_ORV 'Не найден счет-фактура ' || COALESCE(NUM_BF, '') || ' от ' ||
      COALESCE(datetostring(DATE_BF), '');
  DELETE FROM BF_SOSTAV S
  WHERE S.NUM_BF = :NUM_BF AND S.DATE_BF = :DATE_BF AND S.STATUS = 100;
  DELETE FROM BF_REPORT R WHERE R.NUM_BF = :NUM_BF AND R.DATE_BF = :DATE_BF;
  UPDATE BF B SET
    B.CLOSED = 0,
    B.SUM_FACT = (SELECT COALESCE(SUM(S.SUM_RUB), 0) FROM BF_SOSTAV S
                  WHERE S.NUM_BF = B.NUM_BF AND S.DATE_BF = B.DATE_BF),
    B.DATE_CLIENT = CASE WHEN COALESCE(:CLEAR_DATE, 0) <> 0 THEN NULL ELSE B.DATE_CLIENT END
  WHERE B.NUM_BF = :NUM_BF AND B.DATE_BF = :DATE_BF;
END^

-- GET_GTD_LIST: the numbers of the declarations an invoice covers, joined by ", " in one text,
-- by declaration date and number; an empty text when it covers none. A list longer than the
-- text holds ends with ", ...".
CREATE OR ALTER PROCEDURE GET_GTD_LIST (NUM_BF VARCHAR(10), DATE_BF DATE)
RETURNS (GTD_LIST VARCHAR(8000))
AS
-- The numbers of the invoice's declarations in one text, by declaration date.
DECLARE ID VARCHAR(26);
DECLARE GDATE DATE;
BEGIN
  GTD_LIST = '';
  FOR SELECT TRIM(S.ID_GTD), MIN(G.GTD_DATE)
      FROM BF_SOSTAV S
      LEFT JOIN GTD G ON G.ID_GTD = S.ID_GTD
      WHERE S.NUM_BF = :NUM_BF AND S.DATE_BF = :DATE_BF AND TRIM(COALESCE(S.ID_GTD, '')) <> ''
      GROUP BY 1
      ORDER BY 2, 1
      INTO :ID, :GDATE DO
  BEGIN
    IF (CHAR_LENGTH(GTD_LIST) + CHAR_LENGTH(ID) + 7 > 8000) THEN
    BEGIN
      GTD_LIST = GTD_LIST || ', ...';
      LEAVE;
    END
    IF (GTD_LIST = '') THEN
      GTD_LIST = ID;
    ELSE
      GTD_LIST = GTD_LIST || ', ' || ID;
  END
  SUSPEND;
END^

SET TERM ; ^
