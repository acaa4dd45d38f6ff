-- Stored procedures: keys, rates, the declarations of a card/contract/organisation,
-- order remainders, the virtual account, blanks, penalties and surcharges.

CREATE EXCEPTION E_ORV 'Ошибка базы данных';

SET TERM ^ ;

-- GENERATE_ID: the next key of a key string. Every key string has its own sequence
-- (UCHCARD_CODES shares GEN_ID_UCHCARDCODES with the batch code assignment, PAY_RUBLE and
-- PAY_VALUTE share theirs with GENERATE_ID_PAYRUB and GENERATE_ID_PAYVAL).
CREATE OR ALTER PROCEDURE GENERATE_ID (TABLENAME VARCHAR(31))
RETURNS (GENERATED_ID INTEGER)
AS
DECLARE K VARCHAR(31);
BEGIN
  K = UPPER(TRIM(COALESCE(TABLENAME, '')));
  IF (K = 'ORGANIZATION') THEN GENERATED_ID = GEN_ID(GEN_ORGANIZATION, 1);
  ELSE IF (K = 'DOGOVOR') THEN GENERATED_ID = GEN_ID(GEN_DOGOVOR, 1);
  ELSE IF (K = 'TOVUCHCARD') THEN GENERATED_ID = GEN_ID(GEN_TOVUCHCARD, 1);
  ELSE IF (K = 'UCHCARD_CODES') THEN GENERATED_ID = GEN_ID(GEN_ID_UCHCARDCODES, 1);
  ELSE IF (K = 'UCHCARD_TRANS') THEN GENERATED_ID = GEN_ID(GEN_UCHCARD_TRANS, 1);
  ELSE IF (K = 'DIF_ORG') THEN GENERATED_ID = GEN_ID(GEN_DIF_ORG, 1);
  ELSE IF (K = 'STOR_ORG_USL') THEN GENERATED_ID = GEN_ID(GEN_STOR_ORG_USL, 1);
  ELSE IF (K = 'PAY_RUBLE') THEN GENERATED_ID = GEN_ID(GEN_PAY_RUBLE, 1);
  ELSE IF (K = 'PAY_VALUTE') THEN GENERATED_ID = GEN_ID(GEN_PAY_VALUTE, 1);
  ELSE IF (K = 'COMISSION') THEN GENERATED_ID = GEN_ID(GEN_COMISSION, 1);
  ELSE IF (K = 'BLANK_TYPES') THEN GENERATED_ID = GEN_ID(GEN_BLANK_TYPES, 1);
  ELSE IF (K = 'BF_SOSTAV') THEN GENERATED_ID = GEN_ID(GEN_BF_SOSTAV, 1);
  ELSE IF (K = 'ZZDECLARANTS') THEN GENERATED_ID = GEN_ID(GEN_ZZDECLARANTS, 1);
  ELSE IF (K = 'ZZUCTYPE') THEN GENERATED_ID = GEN_ID(GEN_ZZUCTYPE, 1);
  ELSE IF (K = 'ZZUCTYPETREE') THEN GENERATED_ID = GEN_ID(GEN_ZZUCTYPETREE, 1);
  ELSE
    EXCEPTION E_ORV 'Неизвестная строка ключа: ' || COALESCE(TABLENAME, '');
  SUSPEND;
END^

-- GENERATE_ID_PAYRUB: the next key of a rouble payment (the same sequence as "PAY_RUBLE").
CREATE OR ALTER PROCEDURE GENERATE_ID_PAYRUB
RETURNS (GENERATED_ID INTEGER)
AS
BEGIN
  GENERATED_ID = GEN_ID(GEN_PAY_RUBLE, 1);
  SUSPEND;
END^

-- GENERATE_ID_PAYVAL: the next key of a currency payment (the same sequence as "PAY_VALUTE").
CREATE OR ALTER PROCEDURE GENERATE_ID_PAYVAL
RETURNS (GENERATED_ID INTEGER)
AS
BEGIN
  GENERATED_ID = GEN_ID(GEN_PAY_VALUTE, 1);
  SUSPEND;
END^

-- GENERATE_ID_UCHCARD: a new card number "<running number>/<yy>", yy from the card's
-- date (today when none). The contract must exist. OLD_GEN, when given (above 0), is a
-- running number drawn earlier and is used instead of a new one; a number that already
-- belongs to a card is refused for it, while new running numbers skip taken ones.
CREATE OR ALTER PROCEDURE GENERATE_ID_UCHCARD (ID_DOG INTEGER, DAT DATE, OLD_GEN INTEGER)
RETURNS (GENERATED_ID VARCHAR(23))
AS
DECLARE N BIGINT;
DECLARE YY VARCHAR(2);
BEGIN
  IF (ID_DOG IS NULL OR NOT EXISTS (SELECT 1 FROM DOGOVOR D WHERE D.ID_DOG = :ID_DOG)) THEN
    EXCEPTION E_ORV 'Невозможно создать номер учетной карточки: не найден договор ' ||
      COALESCE(ID_DOG, 'NULL');
  YY = LPAD(MOD(EXTRACT(YEAR FROM COALESCE(DAT, CURRENT_DATE)), 100), 2, '0');
  IF (OLD_GEN IS NOT NULL AND OLD_GEN > 0) THEN
  BEGIN
    GENERATED_ID = OLD_GEN || '/' || YY;
    IF (EXISTS (SELECT 1 FROM UCHCARD U WHERE U.ID_UCHCARD = :GENERATED_ID)) THEN
      EXCEPTION E_ORV 'Учетная карточка с номером ' || GENERATED_ID || ' уже существует';
  END
  ELSE
  BEGIN
    N = GEN_ID(GEN_UCHCARD_NUM, 1);
    GENERATED_ID = N || '/' || YY;
    WHILE (EXISTS (SELECT 1 FROM UCHCARD U WHERE U.ID_UCHCARD = :GENERATED_ID)) DO
    BEGIN
      N = GEN_ID(GEN_UCHCARD_NUM, 1);
      GENERATED_ID = N || '/' || YY;
    END
  END
  SUSPEND;
END^

-- GENERATE_ID_DOGOVOR: a new contract number "<licence>/<running number>". A missing
-- licence number is refused. Numbers already used by a contract are skipped.
CREATE OR ALTER PROCEDURE GENERATE_ID_DOGOVOR (TB_LICENSE VARCHAR(50))
RETURNS (GENERATED_ID VARCHAR(50))
AS
DECLARE LIC VARCHAR(50);
BEGIN
  LIC = TRIM(COALESCE(TB_LICENSE, ''));
  IF (LIC = '') THEN
    EXCEPTION E_ORV 'Не задан номер лицензии таможенного брокера';
  GENERATED_ID = LIC || '/' || GEN_ID(GEN_DOGOVOR_NUM, 1);
  WHILE (EXISTS (SELECT 1 FROM DOGOVOR D WHERE D.NUM_DOG = :GENERATED_ID)) DO
    GENERATED_ID = LIC || '/' || GEN_ID(GEN_DOGOVOR_NUM, 1);
  SUSPEND;
END^

-- GET_UCHCARD_COUNT: the number of cards of a contract, archived ones included.
CREATE OR ALTER PROCEDURE GET_UCHCARD_COUNT (ID_DOG INTEGER)
RETURNS (CNT INTEGER)
AS
BEGIN
  SELECT COUNT(*) FROM UCHCARD U WHERE U.ID_DOG = :ID_DOG INTO :CNT;
  SUSPEND;
END^

-- GET_VAL_KURS: the rate of a currency on a date: the latest rate on or before the date.
-- The rouble codes 643 and 810 (and an empty code) give 1 per 1 unit. No rate: one row
-- with KURS and EDINIC empty.
CREATE OR ALTER PROCEDURE GET_VAL_KURS (NEEDED_VAL VARCHAR(10), NEEDED_DATE DATE)
RETURNS (KURS NUMERIC(15,4), EDINIC INTEGER)
AS
DECLARE V VARCHAR(10);
BEGIN
  V = TRIM(COALESCE(NEEDED_VAL, ''));
  KURS = NULL;
  EDINIC = NULL;
  IF (V IN ('', '643', '810')) THEN
  BEGIN
    KURS = 1;
    EDINIC = 1;
  END
  ELSE
    SELECT FIRST 1 K.KURS, COALESCE(K.EDINIC, 1)
    FROM KURS K
    WHERE K.ID_VAL = :V AND K.DATE_KURS <= :NEEDED_DATE
    ORDER BY K.DATE_KURS DESC
    INTO :KURS, :EDINIC;
  SUSPEND;
END^

-- GET_KURSES: one row per currency of VALUTA (in code order) with its rate on a date: the
-- latest rate on or before the date, DATE_KURS being that rate's date. Roubles give 1 per
-- 1 unit on the date asked; a currency without any rate so far gives empty rate columns.
CREATE OR ALTER PROCEDURE GET_KURSES (NEEDED_DATE DATE)
RETURNS (DATE_KURS DATE, ID_VAL VARCHAR(10), KURS NUMERIC(15,4), EDINIC INTEGER,
         NAME_VAL VARCHAR(30), MARKED SMALLINT)
AS
BEGIN
  FOR SELECT V.ID_VAL, V.NAME_VAL, V.MARKED FROM VALUTA V ORDER BY V.ID_VAL
      INTO :ID_VAL, :NAME_VAL, :MARKED DO
  BEGIN
    DATE_KURS = NULL;
    KURS = NULL;
    EDINIC = NULL;
    IF (TRIM(ID_VAL) IN ('643', '810')) THEN
    BEGIN
      DATE_KURS = NEEDED_DATE;
      KURS = 1;
      EDINIC = 1;
    END
    ELSE
      SELECT FIRST 1 K.DATE_KURS, K.KURS, COALESCE(K.EDINIC, 1)
      FROM KURS K
      WHERE K.ID_VAL = :ID_VAL AND K.DATE_KURS <= :NEEDED_DATE
      ORDER BY K.DATE_KURS DESC
      INTO :DATE_KURS, :KURS, :EDINIC;
    SUSPEND;
  END
END^

-- GTD_PAID_SUMS: what has been paid on a declaration, by the broker (WHOPAID 0), by the
-- client (WHOPAID 1) and in all, in roubles, as text with a point ("1234.50"). Currency
-- payments count at the US-dollar rate of the declaration's date (GET_VAL_KURS); when such
-- a payment has no rate its side (and the total) is "???".
CREATE OR ALTER PROCEDURE GTD_PAID_SUMS (ID_GTD VARCHAR(26))
RETURNS (SUM_GTD_BR VARCHAR(15), SUM_GTD_KL VARCHAR(15), SUM_GTD_ALL VARCHAR(15))
AS
DECLARE BR NUMERIC(18,2);
DECLARE KL NUMERIC(18,2);
DECLARE VBR NUMERIC(18,2);
DECLARE VKL NUMERIC(18,2);
DECLARE GDATE DATE;
DECLARE K NUMERIC(15,4);
DECLARE E INTEGER;
DECLARE BR_UNKNOWN SMALLINT = 0;
DECLARE KL_UNKNOWN SMALLINT = 0;
BEGIN
  SELECT COALESCE(SUM(CASE WHEN COALESCE(P.R_WHOPAID, 0) = 0 THEN
           COALESCE(P.R_TAMPROC, 0) + COALESCE(P.R_IMPPOSHL, 0) + COALESCE(P.R_AKCIZ, 0) +
           COALESCE(P.R_NDS, 0) + COALESCE(P.R_SPECPOSHL, 0) + COALESCE(P.R_DOP3, 0) +
           COALESCE(P.R_PENI, 0) + COALESCE(P.R_DOPLATA, 0) + COALESCE(P.R_KTS, 0) END), 0),
         COALESCE(SUM(CASE WHEN COALESCE(P.R_WHOPAID, 0) <> 0 THEN
           COALESCE(P.R_TAMPROC, 0) + COALESCE(P.R_IMPPOSHL, 0) + COALESCE(P.R_AKCIZ, 0) +
           COALESCE(P.R_NDS, 0) + COALESCE(P.R_SPECPOSHL, 0) + COALESCE(P.R_DOP3, 0) +
           COALESCE(P.R_PENI, 0) + COALESCE(P.R_DOPLATA, 0) + COALESCE(P.R_KTS, 0) END), 0)
  FROM PAY_RUBLE P WHERE P.ID_GTD = :ID_GTD
  INTO :BR, :KL;

  SELECT COALESCE(SUM(CASE WHEN COALESCE(P.V_WHOPAID, 0) = 0 THEN
           COALESCE(P.V_TAMPROC, 0) + COALESCE(P.V_IMPPOSHL, 0) + COALESCE(P.V_AKCIZ, 0) +
           COALESCE(P.V_NDS, 0) + COALESCE(P.V_SPECPOSHL, 0) + COALESCE(P.V_DOP3, 0) +
           COALESCE(P.V_PENI, 0) + COALESCE(P.V_DOPLATA, 0) END), 0),
         COALESCE(SUM(CASE WHEN COALESCE(P.V_WHOPAID, 0) <> 0 THEN
           COALESCE(P.V_TAMPROC, 0) + COALESCE(P.V_IMPPOSHL, 0) + COALESCE(P.V_AKCIZ, 0) +
           COALESCE(P.V_NDS, 0) + COALESCE(P.V_SPECPOSHL, 0) + COALESCE(P.V_DOP3, 0) +
           COALESCE(P.V_PENI, 0) + COALESCE(P.V_DOPLATA, 0) END), 0)
  FROM PAY_VALUTE P WHERE P.ID_GTD = :ID_GTD
  INTO :VBR, :VKL;

  IF (VBR <> 0 OR VKL <> 0) THEN
  BEGIN
    SELECT G.GTD_DATE FROM GTD G WHERE G.ID_GTD = :ID_GTD INTO :GDATE;
    K = NULL;
    E = NULL;
    SELECT KURS, EDINIC FROM GET_VAL_KURS('840', :GDATE) INTO :K, :E;
    IF (K IS NULL OR K <= 0 OR E IS NULL OR E <= 0) THEN
    BEGIN
      IF (VBR <> 0) THEN BR_UNKNOWN = 1;
      IF (VKL <> 0) THEN KL_UNKNOWN = 1;
    END
    ELSE
    BEGIN
      BR = BR + CAST(VBR * K / E AS NUMERIC(18,2));
      KL = KL + CAST(VKL * K / E AS NUMERIC(18,2));
    END
  END

  SUM_GTD_BR = CASE WHEN BR_UNKNOWN = 1 THEN '???' ELSE CAST(BR AS VARCHAR(15)) END;
  SUM_GTD_KL = CASE WHEN KL_UNKNOWN = 1 THEN '???' ELSE CAST(KL AS VARCHAR(15)) END;
  SUM_GTD_ALL = CASE WHEN BR_UNKNOWN = 1 OR KL_UNKNOWN = 1 THEN '???'
                     ELSE CAST(BR + KL AS VARCHAR(15)) END;
  SUSPEND;
END^

-- Get_GTD: the declarations of a card with what has been paid on each (GTD_PAID_SUMS),
-- the declarant, the contract and the organisation; by date, then number.
CREATE OR ALTER PROCEDURE Get_GTD (P_ID_UCHCARD VARCHAR(26))
RETURNS (ID_GTD VARCHAR(26), ID_UCHCARD VARCHAR(23), GTD_DATE DATE, GTD_TYPE VARCHAR(7),
         SUM_GTD_BR VARCHAR(15), SUM_GTD_KL VARCHAR(15), SUM_GTD_ALL VARCHAR(15),
         ID_STAT INTEGER, DECL_FIO VARCHAR(50), NUM_DOG VARCHAR(50), ID_DOG INTEGER,
         ID_ORG INTEGER, NAME_ORG VARCHAR(150))
AS
BEGIN
  FOR SELECT G.ID_GTD, G.ID_UCHCARD, G.GTD_DATE, G.GTD_TYPE, G.ID_STAT, G.DECL_FIO,
             D.NUM_DOG, D.ID_DOG, D.ID_ORGANIZ, O.NAME_ORGANIZ
      FROM GTD G
      JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD
      LEFT JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG
      LEFT JOIN ORGANIZ O ON O.ID_ORGANIZ = D.ID_ORGANIZ
      WHERE G.ID_UCHCARD = :P_ID_UCHCARD
      ORDER BY G.GTD_DATE, G.ID_GTD
      INTO :ID_GTD, :ID_UCHCARD, :GTD_DATE, :GTD_TYPE, :ID_STAT, :DECL_FIO,
           :NUM_DOG, :ID_DOG, :ID_ORG, :NAME_ORG DO
  BEGIN
    SELECT SUM_GTD_BR, SUM_GTD_KL, SUM_GTD_ALL FROM GTD_PAID_SUMS(:ID_GTD)
    INTO :SUM_GTD_BR, :SUM_GTD_KL, :SUM_GTD_ALL;
    SUSPEND;
  END
END^

-- Get_GTD_Dog: as Get_GTD, for every card of a contract; by date, then number.
CREATE OR ALTER PROCEDURE Get_GTD_Dog (P_ID_DOG INTEGER)
RETURNS (ID_GTD VARCHAR(26), ID_UCHCARD VARCHAR(23), GTD_DATE DATE, GTD_TYPE VARCHAR(7),
         SUM_GTD_BR VARCHAR(15), SUM_GTD_KL VARCHAR(15), SUM_GTD_ALL VARCHAR(15),
         ID_STAT INTEGER, DECL_FIO VARCHAR(50), NUM_DOG VARCHAR(50), ID_DOG INTEGER,
         ID_ORG INTEGER, NAME_ORG VARCHAR(150))
AS
BEGIN
  -- The contract and its organisation are the same on every row: read them once, then walk
  -- the contract's cards and their declarations by index.
  SELECT D.NUM_DOG, D.ID_DOG, D.ID_ORGANIZ FROM DOGOVOR D WHERE D.ID_DOG = :P_ID_DOG
  INTO :NUM_DOG, :ID_DOG, :ID_ORG;
  IF (ID_DOG IS NULL) THEN
    EXIT;
  SELECT O.NAME_ORGANIZ FROM ORGANIZ O WHERE O.ID_ORGANIZ = :ID_ORG INTO :NAME_ORG;
  FOR SELECT G.ID_GTD, G.ID_UCHCARD, G.GTD_DATE, G.GTD_TYPE, G.ID_STAT, G.DECL_FIO
      FROM UCHCARD U
      JOIN GTD G ON G.ID_UCHCARD = U.ID_UCHCARD
      WHERE U.ID_DOG = :P_ID_DOG
      PLAN SORT (JOIN (U INDEX (FK_UCHCARD_DOG), G INDEX (IX_GTD_UCHCARD)))
      ORDER BY G.GTD_DATE, G.ID_GTD
      INTO :ID_GTD, :ID_UCHCARD, :GTD_DATE, :GTD_TYPE, :ID_STAT, :DECL_FIO DO
  BEGIN
    SELECT SUM_GTD_BR, SUM_GTD_KL, SUM_GTD_ALL FROM GTD_PAID_SUMS(:ID_GTD)
    INTO :SUM_GTD_BR, :SUM_GTD_KL, :SUM_GTD_ALL;
    SUSPEND;
  END
END^

-- Get_GTD_Org: as Get_GTD, for every card of every contract of an organisation; by date,
-- then number.
CREATE OR ALTER PROCEDURE Get_GTD_Org (ID_ORGANIZ INTEGER)
RETURNS (ID_GTD VARCHAR(26), ID_UCHCARD VARCHAR(23), GTD_DATE DATE, GTD_TYPE VARCHAR(7),
         SUM_GTD_BR VARCHAR(15), SUM_GTD_KL VARCHAR(15), SUM_GTD_ALL VARCHAR(15),
         ID_STAT INTEGER, DECL_FIO VARCHAR(50), NUM_DOG VARCHAR(50), ID_DOG INTEGER,
         ID_ORG INTEGER, NAME_ORG VARCHAR(150))
AS
BEGIN
  -- The organisation is the same on every row: read it once, then walk its contracts, their
  -- cards and declarations by index.
  SELECT O.NAME_ORGANIZ FROM ORGANIZ O WHERE O.ID_ORGANIZ = :ID_ORGANIZ INTO :NAME_ORG;
  FOR SELECT G.ID_GTD, G.ID_UCHCARD, G.GTD_DATE, G.GTD_TYPE, G.ID_STAT, G.DECL_FIO,
             D.NUM_DOG, D.ID_DOG, D.ID_ORGANIZ
      FROM DOGOVOR D
      JOIN UCHCARD U ON U.ID_DOG = D.ID_DOG
      JOIN GTD G ON G.ID_UCHCARD = U.ID_UCHCARD
      WHERE D.ID_ORGANIZ = :ID_ORGANIZ
      PLAN SORT (JOIN (D INDEX (FK_DOGOVOR_ORG), U INDEX (FK_UCHCARD_DOG),
                       G INDEX (IX_GTD_UCHCARD)))
      ORDER BY G.GTD_DATE, G.ID_GTD
      INTO :ID_GTD, :ID_UCHCARD, :GTD_DATE, :GTD_TYPE, :ID_STAT, :DECL_FIO,
           :NUM_DOG, :ID_DOG, :ID_ORG DO
  BEGIN
    SELECT SUM_GTD_BR, SUM_GTD_KL, SUM_GTD_ALL FROM GTD_PAID_SUMS(:ID_GTD)
    INTO :SUM_GTD_BR, :SUM_GTD_KL, :SUM_GTD_ALL;
    SUSPEND;
  END
END^

-- RecalcPP: recomputes the remainder of a payment order. The order's own trigger keeps
-- OSTATOK_RUB = SUMMA less the broker's rouble payments (all nine amounts) drawn on it;
-- touching the row runs that computation.
CREATE OR ALTER PROCEDURE RecalcPP (PP_NUMBER VARCHAR(10), PP_DATE DATE)
AS
BEGIN
  UPDATE PP P SET P.SUMMA = P.SUMMA
  WHERE P.PP_NUMBER = :PP_NUMBER AND P.PP_DATE = :PP_DATE;
END^

-- RecalcZP: the same for a transfer application (OSTATOK_VAL = SUMMA less the broker's
-- currency payments, all eight amounts, drawn on it).
CREATE OR ALTER PROCEDURE RecalcZP (ZP_NUMBER VARCHAR(10), ZP_DATE DATE)
AS
BEGIN
  UPDATE ZP Z SET Z.SUMMA = Z.SUMMA
  WHERE Z.ZP_NUMBER = :ZP_NUMBER AND Z.ZP_DATE = :ZP_DATE;
END^

-- GTD_ORGANIZ: the organisation a declaration belongs to (through its card and contract).
CREATE OR ALTER PROCEDURE GTD_ORGANIZ (ID_GTD VARCHAR(26))
RETURNS (ID_ORG INTEGER)
AS
BEGIN
  ID_ORG = NULL;
  SELECT D.ID_ORGANIZ
  FROM GTD G
  JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD
  JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG
  WHERE G.ID_GTD = :ID_GTD
  INTO :ID_ORG;
  SUSPEND;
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

-- VB_CURRENCY_DAYS: the broker's currency payments of an organisation as its balance counts them
-- (PAY_VALUTE with V_WHOPAID 0, all eight amounts), one row a declaration date with their sum;
-- with ONE_DAY given, that date's row alone (none when it has no such payment). RECALCVB reads
-- the currency a balance counts from here.
CREATE OR ALTER PROCEDURE VB_CURRENCY_DAYS (ID_ORG INTEGER, ONE_DAY DATE)
RETURNS (GTD_DATE DATE, V_SUM NUMERIC(18,2))
AS
BEGIN
  FOR SELECT G.GTD_DATE, SUM(
             COALESCE(P.V_TAMPROC, 0) + COALESCE(P.V_IMPPOSHL, 0) + COALESCE(P.V_AKCIZ, 0) +
             COALESCE(P.V_NDS, 0) + COALESCE(P.V_SPECPOSHL, 0) + COALESCE(P.V_DOP3, 0) +
             COALESCE(P.V_PENI, 0) + COALESCE(P.V_DOPLATA, 0))
      FROM DOGOVOR D
      JOIN UCHCARD U ON U.ID_DOG = D.ID_DOG
      JOIN GTD G ON G.ID_UCHCARD = U.ID_UCHCARD
      JOIN PAY_VALUTE P ON P.ID_GTD = G.ID_GTD
      WHERE D.ID_ORGANIZ = :ID_ORG AND COALESCE(P.V_WHOPAID, 0) = 0
        AND (:ONE_DAY IS NULL OR G.GTD_DATE = :ONE_DAY)
      GROUP BY G.GTD_DATE
      PLAN SORT (JOIN (D INDEX (FK_DOGOVOR_ORG), U INDEX (FK_UCHCARD_DOG),
                       G INDEX (IX_GTD_UCHCARD), P INDEX (FK_PAY_VALUTE_GTD)))
      INTO :GTD_DATE, :V_SUM DO
    SUSPEND;
END^

-- VB_ADD: adds a change to an organisation's balance (VB_SUMS): R roubles to the part no rate
-- prices, V US dollars paid by the broker on declarations of ON_DATE. A new row each time, so
-- two writers of one balance never meet; nothing for no change or an organisation not there
-- (any more).
CREATE OR ALTER PROCEDURE VB_ADD (ID_ORG INTEGER, ON_DATE DATE, R NUMERIC(18,2), V NUMERIC(18,2))
AS
BEGIN
  R = COALESCE(R, 0);
  V = COALESCE(V, 0);
  IF (ID_ORG IS NULL OR (R = 0 AND V = 0) OR
      NOT EXISTS (SELECT 1 FROM ORGANIZ O WHERE O.ID_ORGANIZ = :ID_ORG)) THEN
    EXIT;
  IF (V = 0) THEN
    ON_DATE = NULL;
  INSERT INTO VB_SUMS (ID_ORGANIZ, GTD_DATE, R_SUM, V_SUM) VALUES (:ID_ORG, :ON_DATE, :R, :V);
END^

-- RECALCVB: rebuilds the stored sums of an organisation's virtual-account balance from its
-- records. ORGANIZ_VB takes the part no rate prices:
--   money received (OPER_IN: SUMMA_PP_PKO less STORNO)
--   less the customs payments the broker made for it in roubles (R_WHOPAID 0, all nine amounts)
--   less the issued invoices (CLOSED 1 or 2) of its contracts, by their lines other than
--     customs payments (STATUS 1 and 4 re-invoice payments already counted here);
-- VB_SUMS takes, in place of the organisation's rows, one row a declaration date with the
-- broker's currency payments of that date (VB_CURRENCY_DAYS), which V_ORGANIZ_VB prices.
-- Rows of the organisation that other transactions commit while the records are read are
-- taken in and the records read again, so that every change is counted once: what committed
-- before is in the records read, what commits after stays beside the rebuilt rows. The balance
-- row is held first, so two rebuilds of one organisation do not run at once. A balance row that
-- another transaction deleted meanwhile (its organisation merged into another) is refused with
-- the program's message: what the caller wrote counts under the organisation the merge left,
-- and is written again there.
CREATE OR ALTER PROCEDURE RECALCVB (ID_ORG INTEGER)
AS
DECLARE S NUMERIC(18,2);
DECLARE X NUMERIC(18,2);
DECLARE HELD SMALLINT;
BEGIN
  IF (ID_ORG IS NULL OR NOT EXISTS (SELECT 1 FROM ORGANIZ O WHERE O.ID_ORGANIZ = :ID_ORG)) THEN
    EXIT;
  HELD = NULL;
  SELECT 1 FROM ORGANIZ_VB B WHERE B.ID_ORGANIZ = :ID_ORG WITH LOCK INTO :HELD;
  IF (HELD IS NULL) THEN
  BEGIN
    IF (NOT EXISTS (SELECT 1 FROM ORGANIZ O WHERE O.ID_ORGANIZ = :ID_ORG)) THEN
      EXCEPTION E_ORV 'Запись изменена другим пользователем. Перечитайте данные и повторите операцию.';
    INSERT INTO ORGANIZ_VB (ID_ORGANIZ, VIRT_SUMMA) VALUES (:ID_ORG, 0);
  END

  WHILE (1 = 1) DO
  BEGIN
    DELETE FROM VB_SUMS X WHERE X.ID_ORGANIZ = :ID_ORG;

    SELECT COALESCE(SUM(COALESCE(OI.SUMMA_PP_PKO, 0) - COALESCE(OI.STORNO, 0)), 0)
    FROM OPER_IN OI WHERE OI.ID_ORGANIZ = :ID_ORG
    INTO :S;

    SELECT COALESCE(SUM(
             COALESCE(P.R_TAMPROC, 0) + COALESCE(P.R_IMPPOSHL, 0) + COALESCE(P.R_AKCIZ, 0) +
             COALESCE(P.R_NDS, 0) + COALESCE(P.R_SPECPOSHL, 0) + COALESCE(P.R_DOP3, 0) +
             COALESCE(P.R_PENI, 0) + COALESCE(P.R_DOPLATA, 0) + COALESCE(P.R_KTS, 0)), 0)
    FROM DOGOVOR D
    JOIN UCHCARD U ON U.ID_DOG = D.ID_DOG
    JOIN GTD G ON G.ID_UCHCARD = U.ID_UCHCARD
    JOIN PAY_RUBLE P ON P.ID_GTD = G.ID_GTD
    WHERE D.ID_ORGANIZ = :ID_ORG AND COALESCE(P.R_WHOPAID, 0) = 0
    PLAN JOIN (D INDEX (FK_DOGOVOR_ORG), U INDEX (FK_UCHCARD_DOG), G INDEX (IX_GTD_UCHCARD),
               P INDEX (FK_PAY_RUBLE_GTD))
    INTO :X;
    S = S - X;

    SELECT COALESCE(SUM(COALESCE(BS.SUM_RUB, 0)), 0)
    FROM DOGOVOR D
    JOIN BF B ON B.ID_DOG = D.ID_DOG
    JOIN BF_SOSTAV BS ON BS.NUM_BF = B.NUM_BF AND BS.DATE_BF = B.DATE_BF
    WHERE D.ID_ORGANIZ = :ID_ORG AND COALESCE(B.CLOSED, 0) >= 1
      AND COALESCE(BS.STATUS, 0) NOT IN (1, 4)
    PLAN JOIN (D INDEX (FK_DOGOVOR_ORG), B INDEX (IX_BF_DOG), BS INDEX (IX_BF_SOSTAV_BF))
    INTO :X;
    S = S - X;

    INSERT INTO VB_SUMS (ID_ORGANIZ, GTD_DATE, R_SUM, V_SUM)
    SELECT :ID_ORG, C.GTD_DATE, 0, C.V_SUM FROM VB_CURRENCY_DAYS(:ID_ORG, NULL) C
    WHERE C.V_SUM <> 0;

    -- Rows this transaction did not write were committed meanwhile: read again.
    IF (NOT EXISTS (SELECT 1 FROM VB_SUMS X WHERE X.ID_ORGANIZ = :ID_ORG
                    AND X.RDB$RECORD_VERSION IS DISTINCT FROM CURRENT_TRANSACTION)) THEN
      LEAVE;
  END

  UPDATE ORGANIZ_VB B SET B.VIRT_SUMMA = :S WHERE B.ID_ORGANIZ = :ID_ORG;
  -- The changes of this balance the transaction noted are in it now.
  DELETE FROM VB_GROUP B WHERE B.ID_ORGANIZ = :ID_ORG;
END^

-- VB_GROUP_APPLY: adds to the balances what a load group noted (VB_GROUP), in the group's
-- transaction. An organisation marked FULL_RECALC is rebuilt whole (RECALCVB); any other takes
-- the change of its broker's rouble amounts and, one row a declaration date, of its currency
-- amounts (VB_SUMS). VB_GROUP is emptied.
CREATE OR ALTER PROCEDURE VB_GROUP_APPLY
AS
DECLARE ORG INTEGER;
DECLARE GDATE DATE;
DECLARE R NUMERIC(18,2);
DECLARE V NUMERIC(18,2);
BEGIN
  FOR SELECT DISTINCT B.ID_ORGANIZ FROM VB_GROUP B WHERE B.FULL_RECALC = 1 INTO :ORG DO
    EXECUTE PROCEDURE RECALCVB(:ORG);

  FOR SELECT B.ID_ORGANIZ, B.GTD_DATE, SUM(COALESCE(B.R_SUM, 0)), SUM(COALESCE(B.V_SUM, 0))
      FROM VB_GROUP B
      GROUP BY B.ID_ORGANIZ, B.GTD_DATE
      INTO :ORG, :GDATE, :R, :V DO
    EXECUTE PROCEDURE VB_ADD(:ORG, :GDATE, -:R, :V);

  DELETE FROM VB_GROUP;
END^

-- VB_GROUP_MOVED: in a load group, a payment moved from the declaration OLD_GTD to NEW_GTD
-- marks the organisations of both for a whole recomputation (VB_GROUP FULL_RECALC).
CREATE OR ALTER PROCEDURE VB_GROUP_MOVED (OLD_GTD VARCHAR(26), NEW_GTD VARCHAR(26))
AS
DECLARE ORG INTEGER;
BEGIN
  ORG = NULL;
  SELECT ID_ORG FROM GTD_ORGANIZ(:OLD_GTD) INTO :ORG;
  IF (ORG IS NOT NULL) THEN
    INSERT INTO VB_GROUP (ID_ORGANIZ, FULL_RECALC) VALUES (:ORG, 1);
  ORG = NULL;
  SELECT ID_ORG FROM GTD_ORGANIZ(:NEW_GTD) INTO :ORG;
  IF (ORG IS NOT NULL) THEN
    INSERT INTO VB_GROUP (ID_ORGANIZ, FULL_RECALC) VALUES (:ORG, 1);
END^

-- ADD_DROP_BLANKS: receives (DROP_BL empty) or writes off (DROP_BL = the write-off date) the
-- blanks of one kind numbered FIRST_NUM to LAST_NUM. A number is an optional prefix followed
-- by digits; both ends must share the prefix, and the numbers between them keep the width
-- of FIRST_NUM's digits (leading zeros). Receiving adds the numbers not yet present; writing
-- off marks the free ones of the range as spoilt on that date (used blanks stay as they are).
CREATE OR ALTER PROCEDURE ADD_DROP_BLANKS (BLANK_TYPE_ID INTEGER, FIRST_NUM VARCHAR(20),
  LAST_NUM VARCHAR(20), DROP_BL DATE)
AS
DECLARE F VARCHAR(20);
DECLARE L VARCHAR(20);
DECLARE PF VARCHAR(20);
DECLARE PL VARCHAR(20);
DECLARE DF VARCHAR(20);
DECLARE DL VARCHAR(20);
DECLARE I INTEGER;
DECLARE W INTEGER;
DECLARE N1 BIGINT;
DECLARE N2 BIGINT;
DECLARE N BIGINT;
DECLARE NUM VARCHAR(20);
DECLARE DIGITS VARCHAR(20);
BEGIN
  IF (BLANK_TYPE_ID IS NULL OR
      NOT EXISTS (SELECT 1 FROM BLANK_TYPES T WHERE T.ID_BLANK = :BLANK_TYPE_ID)) THEN
    EXCEPTION E_ORV 'Не найден вид бланков ' || COALESCE(BLANK_TYPE_ID, 'NULL');
  F = TRIM(COALESCE(FIRST_NUM, ''));
  L = TRIM(COALESCE(LAST_NUM, ''));
  IF (F = '' OR L = '') THEN
    EXCEPTION E_ORV 'Не указан номер бланка';

  -- Trailing digits of each end.
  I = CHAR_LENGTH(F);
  WHILE (I > 0 AND SUBSTRING(F FROM I FOR 1) BETWEEN '0' AND '9') DO
    I = I - 1;
  PF = SUBSTRING(F FROM 1 FOR I);
  DF = SUBSTRING(F FROM I + 1);
  I = CHAR_LENGTH(L);
  WHILE (I > 0 AND SUBSTRING(L FROM I FOR 1) BETWEEN '0' AND '9') DO
    I = I - 1;
  PL = SUBSTRING(L FROM 1 FOR I);
  DL = SUBSTRING(L FROM I + 1);

  IF (DF = '' OR DL = '' OR PF IS DISTINCT FROM PL) THEN
    EXCEPTION E_ORV 'Номера бланков ' || F || ' и ' || L || ' не образуют диапазон';
  IF (CHAR_LENGTH(DF) > 18 OR CHAR_LENGTH(DL) > 18) THEN
    EXCEPTION E_ORV 'Слишком длинный номер бланка';
  N1 = CAST(DF AS BIGINT);
  N2 = CAST(DL AS BIGINT);
  IF (N2 < N1) THEN
    EXCEPTION E_ORV 'Последний номер бланка меньше первого';
  IF (N2 - N1 >= 100000) THEN
    EXCEPTION E_ORV 'Слишком большой диапазон бланков';
  W = CHAR_LENGTH(DF);

  N = N1;
  WHILE (N <= N2) DO
  BEGIN
    DIGITS = CAST(N AS VARCHAR(20));
    IF (CHAR_LENGTH(DIGITS) < W) THEN
      DIGITS = LPAD(DIGITS, W, '0');
    NUM = PF || DIGITS;
    IF (DROP_BL IS NULL) THEN
    BEGIN
      IF (NOT EXISTS (SELECT 1 FROM BLANKS B
                      WHERE B.ID_BLANK = :BLANK_TYPE_ID AND B.NUM_BLANK = :NUM)) THEN
        INSERT INTO BLANKS (NUM_BLANK, ID_BLANK) VALUES (:NUM, :BLANK_TYPE_ID);
    END
    ELSE
      UPDATE BLANKS B SET B.BAD_BLANK = :DROP_BL
      WHERE B.ID_BLANK = :BLANK_TYPE_ID AND B.NUM_BLANK = :NUM
        AND B.ID_GTD IS NULL AND B.BAD_BLANK IS NULL;
    N = N + 1;
  END
END^

-- GTD_DOPLATA: books penalties (PENI), surcharges (DOPLATA) and value adjustments (KTS) of
-- a declaration as a new payment row.
--   RUB_VAL 0: a rouble payment (R_PENI, R_DOPLATA, R_KTS); when the broker pays
--     (WHOPAID 0) and a payment order is named (P_NUM, P_DATE) it is drawn on that order.
--   RUB_VAL 1: a currency payment; the rouble amounts are converted at the US-dollar rate
--     of the transfer application's date (RECALC 0, the default) or of the declaration's
--     date (RECALC 1); KTS is booked with the surcharge (V_DOPLATA). With the broker paying
--     and a transfer application named, the payment is drawn on it.
--   When the broker pays and an invoice is named (BF_NUM, BF_DATE), the total in roubles
--   is added to it as a line of STATUS 4 for the declaration; BF_NEW 1 creates that
--   invoice for the declaration's contract, BF_NEW 0 requires it to exist.
CREATE OR ALTER PROCEDURE GTD_DOPLATA (RUB_VAL SMALLINT, ID_GTD VARCHAR(26),
  PENI NUMERIC(18,2), DOPLATA NUMERIC(18,2), KTS NUMERIC(18,2), WHOPAID SMALLINT,
  P_NUM VARCHAR(10), P_DATE DATE, BF_NUM VARCHAR(10), BF_DATE DATE, BF_NEW SMALLINT,
  RECALC SMALLINT)
AS
DECLARE GDATE DATE;
DECLARE RDATE DATE;
DECLARE ID_DOG INTEGER;
DECLARE TOTAL NUMERIC(18,2);
DECLARE NEW_ID INTEGER;
DECLARE K NUMERIC(15,4);
DECLARE E INTEGER;
DECLARE HAS_DOC SMALLINT;
BEGIN
  PENI = COALESCE(PENI, 0);
  DOPLATA = COALESCE(DOPLATA, 0);
  KTS = COALESCE(KTS, 0);
  WHOPAID = COALESCE(WHOPAID, 0);
  TOTAL = PENI + DOPLATA + KTS;

  IF (NOT EXISTS (SELECT 1 FROM GTD G WHERE G.ID_GTD = :ID_GTD)) THEN
    EXCEPTION E_ORV 'Не найдена декларация ' || COALESCE(ID_GTD, '');
  SELECT G.GTD_DATE, U.ID_DOG
  FROM GTD G LEFT JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD
  WHERE G.ID_GTD = :ID_GTD
  INTO :GDATE, :ID_DOG;

  IF (TOTAL = 0) THEN
    EXIT;

  HAS_DOC = CASE WHEN WHOPAID = 0 AND TRIM(COALESCE(P_NUM, '')) <> '' AND P_DATE IS NOT NULL
                 THEN 1 ELSE 0 END;

  IF (COALESCE(RUB_VAL, 0) = 0) THEN
  BEGIN
    NEW_ID = GEN_ID(GEN_PAY_RUBLE, 1);
    INSERT INTO PAY_RUBLE (ID_RPAY, ID_GTD, R_WHOPAID, R_PENI, R_DOPLATA, R_KTS)
    VALUES (:NEW_ID, :ID_GTD, :WHOPAID, :PENI, :DOPLATA, :KTS);
    IF (HAS_DOC = 1) THEN
      INSERT INTO RUB_PO_PP (ID_RPAY, PP_NUMBER, PP_DATE)
      VALUES (:NEW_ID, TRIM(:P_NUM), :P_DATE);
  END
  ELSE
  BEGIN
    IF (COALESCE(RECALC, 0) = 1 OR P_DATE IS NULL) THEN
      RDATE = GDATE;
    ELSE
      RDATE = P_DATE;
    K = NULL;
    E = NULL;
    SELECT KURS, EDINIC FROM GET_VAL_KURS('840', :RDATE) INTO :K, :E;
    IF (K IS NULL OR K <= 0 OR E IS NULL OR E <= 0) THEN
      EXCEPTION E_ORV 'Не найден курс доллара на ' || COALESCE(datetostring(RDATE), '');
    NEW_ID = GEN_ID(GEN_PAY_VALUTE, 1);
    INSERT INTO PAY_VALUTE (ID_VPAY, ID_GTD, V_WHOPAID, V_PENI, V_DOPLATA)
    VALUES (:NEW_ID, :ID_GTD, :WHOPAID,
            CAST(:PENI * :E / :K AS NUMERIC(18,2)),
            CAST((:DOPLATA + :KTS) * :E / :K AS NUMERIC(18,2)));
    IF (HAS_DOC = 1) THEN
      INSERT INTO VAL_PO_ZP (ID_VPAY, ZP_NUMBER, ZP_DATE)
      VALUES (:NEW_ID, TRIM(:P_NUM), :P_DATE);
  END

  IF (WHOPAID = 0 AND TRIM(COALESCE(BF_NUM, '')) <> '' AND BF_DATE IS NOT NULL) THEN
  BEGIN
    BF_NUM = TRIM(BF_NUM);
    IF (COALESCE(BF_NEW, 0) = 1) THEN
    BEGIN
      IF (EXISTS (SELECT 1 FROM BF B WHERE B.NUM_BF = :BF_NUM AND B.DATE_BF = :BF_DATE)) THEN
        EXCEPTION E_ORV 'Счет-фактура ' || BF_NUM || ' от ' || datetostring(BF_DATE) ||
          ' уже существует';
      INSERT INTO BF (NUM_BF, DATE_BF, NUM_BF20, SUM_FACT, ID_DOG, CLOSED)
      VALUES (:BF_NUM, :BF_DATE, :BF_NUM, 0, :ID_DOG, 0);
    END
    ELSE IF (NOT EXISTS (SELECT 1 FROM BF B WHERE B.NUM_BF = :BF_NUM AND B.DATE_BF = :BF_DATE)) THEN
      EXCEPTION E_ORV 'Не найден счет-фактура ' || BF_NUM || ' от ' || datetostring(BF_DATE);
    INSERT INTO BF_SOSTAV (NUM_BF, DATE_BF, STATIA, SUM_RUB, STATUS, ID_STAT, ID_GTD)
    VALUES (:BF_NUM, :BF_DATE, 'Пени и доплата по ГТД ' || :ID_GTD, :TOTAL, 4,
            GEN_ID(GEN_BF_SOSTAV, 1), :ID_GTD);
    UPDATE BF B SET B.SUM_FACT = COALESCE(B.SUM_FACT, 0) + :TOTAL
    WHERE B.NUM_BF = :BF_NUM AND B.DATE_BF = :BF_DATE;
  END
END^

SET TERM ; ^
