-- Version 5: Приложение 6 and 8 count a goods payment marked conditional by its flag T_*_U
-- alone (older ULMEX layout, after a final КТС) in "В том числе условно" as they count the
-- newer layouts' U_T_* amounts; the use of payment orders lists the КТС surcharge R_KTS among
-- what was drawn on an order, and groups the write-offs of an order whose KOD_TAM names no
-- customs office (a customs-card order) under the office of their declaration.

SET TERM ^ ;

-- PRIL_6_ROWS: one row per declaration of the period of the kinds in KINDS (bit 1 ГТД, 2 ТПО,
-- 4 ДКД): the office code R_TAMORG, the client with the contract number R_NAME, the number,
-- the customs procedure (GTD_TYPE), the statistical cost and the charged amounts. R_DATESTRING
-- is the sort key: the office (when split), the date as yyyymmdd and the number, so ordering by
-- it keeps each office's rows together and dates ascending within it.
CREATE OR ALTER PROCEDURE PRIL_6_ROWS (D1 DATE, D2 DATE, FLAGS INTEGER, KINDS INTEGER)
RETURNS (
  R_DATESTRING    VARCHAR(60),
  R_TAMORG        VARCHAR(8),
  R_NAME          VARCHAR(160),
  R_IDGTD         VARCHAR(26),
  R_REZIM         VARCHAR(7),
  R_STATCOST      NUMERIC(18,2),
  R_TAMPROC       NUMERIC(18,2),
  R_IMPPOSHL      NUMERIC(18,2),
  R_AKCIZ         NUMERIC(18,2),
  R_NDS           NUMERIC(18,2),
  R_OTSR          NUMERIC(18,2),
  R_PENI          NUMERIC(18,2),
  R_DOPLATA       NUMERIC(18,2),
  R_U_TAMPROC     NUMERIC(18,2),
  R_U_IMPPOSHL    NUMERIC(18,2),
  R_U_AKCIZ       NUMERIC(18,2),
  R_U_NDS         NUMERIC(18,2),
  R_CUSTOMS_CODE  VARCHAR(8),
  R_STATCOST_RUB  NUMERIC(18,2))
AS
DECLARE GDATE DATE;
DECLARE ORG VARCHAR(80);
DECLARE NUM_DOG VARCHAR(50);
DECLARE K NUMERIC(15,4);
DECLARE E INTEGER;
BEGIN
  FLAGS = COALESCE(FLAGS, 0);
  FOR SELECT G.ID_GTD, G.GTD_DATE, G.GTD_TYPE,
             GTD_OFFICE(G.CUSTOMS_CODE, G.ID_GTD),
             O.NAME_ORGANIZ, D.NUM_DOG, COALESCE(T.S_STATCOST, 0),
             COALESCE(T.S_T_TAMPROC, 0), COALESCE(T.S_T_IMPPOSHL, 0), COALESCE(T.S_T_AKCIZ, 0),
             COALESCE(T.S_T_NDS, 0), COALESCE(T.S_T_OTSR, 0), COALESCE(T.S_T_PENI, 0),
             COALESCE(T.S_T_DOPLATA, 0), COALESCE(T.S_U_T_TAMPROC, 0), COALESCE(T.S_U_T_IMPPOSHL, 0),
             COALESCE(T.S_U_T_AKCIZ, 0), COALESCE(T.S_U_T_NDS, 0)
      FROM GTD G
      LEFT JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD
      LEFT JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG
      LEFT JOIN ORGANIZ O ON O.ID_ORGANIZ = D.ID_ORGANIZ
      LEFT JOIN (SELECT TT.ID_GTD, SUM(TT.T_STATCOST) AS S_STATCOST,
                        SUM(TT.T_TAMPROC) AS S_T_TAMPROC, SUM(TT.T_IMPPOSHL) AS S_T_IMPPOSHL,
                        SUM(TT.T_AKCIZ) AS S_T_AKCIZ, SUM(TT.T_NDS) AS S_T_NDS,
                        SUM(TT.T_OTSR) AS S_T_OTSR, SUM(TT.T_PENI) AS S_T_PENI,
                        SUM(TT.T_DOPLATA) AS S_T_DOPLATA,
                        SUM(CASE WHEN TT.U_T_TAMPROC IS NOT NULL THEN TT.U_T_TAMPROC WHEN TT.T_TAMPROC_U = 1 THEN TT.T_TAMPROC ELSE 0 END) AS S_U_T_TAMPROC,
                        SUM(CASE WHEN TT.U_T_IMPPOSHL IS NOT NULL THEN TT.U_T_IMPPOSHL WHEN TT.T_IMPPOSHL_U = 1 THEN TT.T_IMPPOSHL ELSE 0 END) AS S_U_T_IMPPOSHL,
                        SUM(CASE WHEN TT.U_T_AKCIZ IS NOT NULL THEN TT.U_T_AKCIZ WHEN TT.T_AKCIZ_U = 1 THEN TT.T_AKCIZ ELSE 0 END) AS S_U_T_AKCIZ,
                        SUM(CASE WHEN TT.U_T_NDS IS NOT NULL THEN TT.U_T_NDS WHEN TT.T_NDS_U = 1 THEN TT.T_NDS ELSE 0 END) AS S_U_T_NDS
                 FROM GTD_TOV TT GROUP BY TT.ID_GTD) T ON T.ID_GTD = G.ID_GTD
      WHERE G.GTD_DATE BETWEEN :D1 AND :D2
        AND ((COALESCE(TRIM(G.TPO), '') = '' AND BIN_AND(:KINDS, 1) <> 0)
             OR (G.TPO = '1' AND BIN_AND(:KINDS, 2) <> 0)
             OR (G.TPO = '2' AND BIN_AND(:KINDS, 4) <> 0))
      ORDER BY G.GTD_DATE, G.ID_GTD
      INTO :R_IDGTD, :GDATE, :R_REZIM, :R_TAMORG, :ORG, :NUM_DOG, :R_STATCOST,
           :R_TAMPROC, :R_IMPPOSHL, :R_AKCIZ, :R_NDS, :R_OTSR, :R_PENI, :R_DOPLATA, :R_U_TAMPROC,
           :R_U_IMPPOSHL, :R_U_AKCIZ, :R_U_NDS
  DO
  BEGIN
    R_NAME = TRIM(COALESCE(ORG, ''));
    IF (TRIM(COALESCE(NUM_DOG, '')) <> '') THEN
      R_NAME = R_NAME || ', договор № ' || TRIM(NUM_DOG);
    R_CUSTOMS_CODE = CASE WHEN BIN_AND(FLAGS, 1) <> 0 THEN R_TAMORG ELSE NULL END;
    R_DATESTRING = RPAD(COALESCE(R_CUSTOMS_CODE, ''), 8)
      || LPAD(CAST(EXTRACT(YEAR FROM GDATE) AS VARCHAR(4)), 4, '0')
      || LPAD(CAST(EXTRACT(MONTH FROM GDATE) AS VARCHAR(2)), 2, '0')
      || LPAD(CAST(EXTRACT(DAY FROM GDATE) AS VARCHAR(2)), 2, '0')
      || R_IDGTD;
    R_STATCOST_RUB = NULL;
    IF (BIN_AND(FLAGS, 2) <> 0) THEN
    BEGIN
      K = NULL;
      E = NULL;
      SELECT KURS, EDINIC FROM GET_VAL_KURS('840', :GDATE) INTO :K, :E;
      IF (K IS NOT NULL AND E IS NOT NULL AND E <> 0) THEN
        R_STATCOST_RUB = CAST(R_STATCOST * K / E AS NUMERIC(18,2));
    END
    SUSPEND;
  END
END^

-- PRIL_8_ROWS: the declarations of the period of the kinds in KINDS summed per office (when
-- split) and per BY_WHAT: 1 the customs procedure (GTD_TYPE), 2 the goods group (the first two
-- digits of the goods' ТН ВЭД code), 3 the transport kind of the goods. The layouts print one
-- line per key, so the kinds of a procedure are counted together; R_TPO (BY_WHAT 1) names the
-- kind when every declaration of the row is of one kind, else it is empty. R_COUNT counts the
-- declarations in the row (a declaration whose goods fall into two groups counts in both); the
-- amounts are the sums over the goods in the row. A goods item whose declaration date has no
-- US-dollar rate adds nothing to R_STATCOST_RUB. Rows come by office and key.
CREATE OR ALTER PROCEDURE PRIL_8_ROWS (D1 DATE, D2 DATE, FLAGS INTEGER, KINDS INTEGER, BY_WHAT INTEGER)
RETURNS (
  R_CUSTOMS_CODE  VARCHAR(8),
  R_KEY           VARCHAR(10),
  R_COUNT         INTEGER,
  R_STATCOST      NUMERIC(18,2),
  R_TAMPROC       NUMERIC(18,2),
  R_IMPPOSHL      NUMERIC(18,2),
  R_AKCIZ         NUMERIC(18,2),
  R_NDS           NUMERIC(18,2),
  R_SPECPOSHL     NUMERIC(18,2),
  R_DOP3          NUMERIC(18,2),
  R_OTSR          NUMERIC(18,2),
  R_PENI          NUMERIC(18,2),
  R_DOPLATA       NUMERIC(18,2),
  R_U_TAMPROC     NUMERIC(18,2),
  R_U_IMPPOSHL    NUMERIC(18,2),
  R_U_AKCIZ       NUMERIC(18,2),
  R_U_NDS         NUMERIC(18,2),
  R_STATCOST_RUB  NUMERIC(18,2),
  R_TPO           VARCHAR(1))
AS
BEGIN
  FLAGS = COALESCE(FLAGS, 0);
  FOR SELECT X.CC, X.KEYV, COUNT(DISTINCT X.ID_GTD), SUM(COALESCE(X.T_STATCOST, 0)),
             SUM(COALESCE(X.T_TAMPROC, 0)), SUM(COALESCE(X.T_IMPPOSHL, 0)),
             SUM(COALESCE(X.T_AKCIZ, 0)), SUM(COALESCE(X.T_NDS, 0)), SUM(COALESCE(X.T_SPECPOSHL, 0)),
             SUM(COALESCE(X.T_DOP3, 0)), SUM(COALESCE(X.T_OTSR, 0)), SUM(COALESCE(X.T_PENI, 0)),
             SUM(COALESCE(X.T_DOPLATA, 0)), SUM(COALESCE(X.U_T_TAMPROC, 0)),
             SUM(COALESCE(X.U_T_IMPPOSHL, 0)), SUM(COALESCE(X.U_T_AKCIZ, 0)),
             SUM(COALESCE(X.U_T_NDS, 0)),
             CAST(SUM(X.T_STATCOST * X.RATE) AS NUMERIC(18,2)),
             CASE WHEN MIN(COALESCE(X.TPOV, '')) = MAX(COALESCE(X.TPOV, ''))
                  THEN NULLIF(MAX(COALESCE(X.TPOV, '')), '') END
      FROM (SELECT G.ID_GTD,
                   CASE WHEN BIN_AND(:FLAGS, 1) <> 0 THEN GTD_OFFICE(G.CUSTOMS_CODE, G.ID_GTD) END AS CC,
                   CASE :BY_WHAT WHEN 1 THEN G.GTD_TYPE WHEN 2 THEN LEFT(T.T_TNVED, 2) ELSE T.T_TRANSPORT END AS KEYV,
                   CASE WHEN :BY_WHAT = 1 THEN NULLIF(TRIM(G.TPO), '') END AS TPOV,
                   T.T_STATCOST, T.T_TAMPROC, T.T_IMPPOSHL, T.T_AKCIZ, T.T_NDS, T.T_SPECPOSHL,
                   T.T_DOP3, T.T_OTSR, T.T_PENI, T.T_DOPLATA,
                   CASE WHEN T.U_T_TAMPROC IS NOT NULL THEN T.U_T_TAMPROC WHEN T.T_TAMPROC_U = 1 THEN T.T_TAMPROC ELSE 0 END AS U_T_TAMPROC,
                   CASE WHEN T.U_T_IMPPOSHL IS NOT NULL THEN T.U_T_IMPPOSHL WHEN T.T_IMPPOSHL_U = 1 THEN T.T_IMPPOSHL ELSE 0 END AS U_T_IMPPOSHL,
                   CASE WHEN T.U_T_AKCIZ IS NOT NULL THEN T.U_T_AKCIZ WHEN T.T_AKCIZ_U = 1 THEN T.T_AKCIZ ELSE 0 END AS U_T_AKCIZ,
                   CASE WHEN T.U_T_NDS IS NOT NULL THEN T.U_T_NDS WHEN T.T_NDS_U = 1 THEN T.T_NDS ELSE 0 END AS U_T_NDS,
                   (SELECT FIRST 1 K.KURS / COALESCE(NULLIF(K.EDINIC, 0), 1) FROM KURS K
                    WHERE K.ID_VAL = '840' AND K.DATE_KURS <= G.GTD_DATE ORDER BY K.DATE_KURS DESC) AS RATE
            FROM GTD G
            LEFT JOIN GTD_TOV T ON T.ID_GTD = G.ID_GTD
            WHERE G.GTD_DATE BETWEEN :D1 AND :D2
              AND ((COALESCE(TRIM(G.TPO), '') = '' AND BIN_AND(:KINDS, 1) <> 0)
               OR (G.TPO = '1' AND BIN_AND(:KINDS, 2) <> 0)
               OR (G.TPO = '2' AND BIN_AND(:KINDS, 4) <> 0))) X
      GROUP BY X.CC, X.KEYV
      ORDER BY X.CC, X.KEYV
      INTO :R_CUSTOMS_CODE, :R_KEY, :R_COUNT, :R_STATCOST,
           :R_TAMPROC, :R_IMPPOSHL, :R_AKCIZ, :R_NDS, :R_SPECPOSHL, :R_DOP3, :R_OTSR, :R_PENI,
           :R_DOPLATA, :R_U_TAMPROC, :R_U_IMPPOSHL, :R_U_AKCIZ, :R_U_NDS,
           :R_STATCOST_RUB, :R_TPO
  DO
  BEGIN
    IF (BIN_AND(FLAGS, 2) = 0) THEN
      R_STATCOST_RUB = NULL;
    SUSPEND;
  END
END^

-- REP_PP_USE: how the broker's payment orders were spent on the declarations of a period.
-- One row per payment order and declaration dated D1..D2 (both included) that the broker paid
-- from that order (R_WHOPAID = 0): the order's date, number, sum and current remainder, the
-- client, the declaration, the share of the order spent on it (all nine amounts of its broker's
-- payments drawn on the order, R_KTS included, as PP_BIU takes them off the remainder, so an
-- order's sum is what the report lists as used plus its remainder) and the customs office: the
-- order's KOD_TAM when it names an office of ZZTAM, else the declaration's (GTD_OFFICE), as for
-- a customs-card order, whose KOD_TAM is the first five characters of a declaration number.
-- With SPLIT other than 0 the rows come grouped by customs office, otherwise by order date and
-- number.
CREATE OR ALTER PROCEDURE REP_PP_USE (D1 DATE, D2 DATE, SPLIT INTEGER)
RETURNS (
  DAT          DATE,
  ID_GTD       VARCHAR(26),
  NUM          VARCHAR(10),
  SUMMA        NUMERIC(18,2),
  OSTATOK      NUMERIC(18,2),
  NAME_ORGANIZ VARCHAR(80),
  SUM_GTD_BR   NUMERIC(18,2),
  CUSTOMS_CODE VARCHAR(8))
AS
BEGIN
  FOR SELECT X.PP_DATE, X.ID_GTD, X.PP_NUMBER, X.SUMMA, X.OSTATOK_RUB, X.NAME_ORGANIZ, SUM(X.USED), X.OFFICE
      FROM (SELECT P.PP_DATE, G.ID_GTD, P.PP_NUMBER, P.SUMMA, P.OSTATOK_RUB, O.NAME_ORGANIZ,
                   COALESCE(PR.R_TAMPROC, 0) + COALESCE(PR.R_IMPPOSHL, 0) + COALESCE(PR.R_AKCIZ, 0)
                     + COALESCE(PR.R_NDS, 0) + COALESCE(PR.R_SPECPOSHL, 0) + COALESCE(PR.R_DOP3, 0)
                     + COALESCE(PR.R_PENI, 0) + COALESCE(PR.R_DOPLATA, 0) + COALESCE(PR.R_KTS, 0) AS USED,
                   CASE WHEN EXISTS (SELECT 1 FROM ZZTAM Z WHERE Z.KOD = TRIM(P.KOD_TAM)) THEN TRIM(P.KOD_TAM)
                        ELSE GTD_OFFICE(G.CUSTOMS_CODE, G.ID_GTD) END AS OFFICE
            FROM PAY_RUBLE PR
            JOIN RUB_PO_PP RPP ON RPP.ID_RPAY = PR.ID_RPAY
            JOIN PP P ON P.PP_NUMBER = RPP.PP_NUMBER AND P.PP_DATE = RPP.PP_DATE
            JOIN GTD G ON G.ID_GTD = PR.ID_GTD
            LEFT JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD
            LEFT JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG
            LEFT JOIN ORGANIZ O ON O.ID_ORGANIZ = D.ID_ORGANIZ
            WHERE COALESCE(PR.R_WHOPAID, 0) = 0 AND G.GTD_DATE BETWEEN :D1 AND :D2) X
      GROUP BY X.PP_DATE, X.ID_GTD, X.PP_NUMBER, X.SUMMA, X.OSTATOK_RUB, X.NAME_ORGANIZ, X.OFFICE
      ORDER BY CASE WHEN COALESCE(:SPLIT, 0) <> 0 THEN X.OFFICE ELSE '' END,
               X.PP_DATE, X.PP_NUMBER, X.ID_GTD
      INTO :DAT, :ID_GTD, :NUM, :SUMMA, :OSTATOK, :NAME_ORGANIZ, :SUM_GTD_BR, :CUSTOMS_CODE
  DO
    SUSPEND;
END^

-- REP_ZP_USE: the same for the broker's transfer applications and currency payments
-- (V_WHOPAID = 0): the share spent is the eight amounts ZP_BIU takes off the remainder, so an
-- application's sum is what the report lists as used plus its remainder; sums, remainders and
-- shares are in the application's currency. The office as in REP_PP_USE. Rows come by
-- application date and number.
CREATE OR ALTER PROCEDURE REP_ZP_USE (D1 DATE, D2 DATE)
RETURNS (
  DAT          DATE,
  ID_GTD       VARCHAR(26),
  NUM          VARCHAR(10),
  SUMMA        NUMERIC(18,2),
  OSTATOK      NUMERIC(18,2),
  NAME_ORGANIZ VARCHAR(80),
  SUM_GTD_BR   NUMERIC(18,2),
  CUSTOMS_CODE VARCHAR(8))
AS
BEGIN
  FOR SELECT X.ZP_DATE, X.ID_GTD, X.ZP_NUMBER, X.SUMMA, X.OSTATOK_VAL, X.NAME_ORGANIZ, SUM(X.USED), X.OFFICE
      FROM (SELECT Z.ZP_DATE, G.ID_GTD, Z.ZP_NUMBER, Z.SUMMA, Z.OSTATOK_VAL, O.NAME_ORGANIZ,
                   COALESCE(PV.V_TAMPROC, 0) + COALESCE(PV.V_IMPPOSHL, 0) + COALESCE(PV.V_AKCIZ, 0)
                     + COALESCE(PV.V_NDS, 0) + COALESCE(PV.V_SPECPOSHL, 0) + COALESCE(PV.V_DOP3, 0)
                     + COALESCE(PV.V_PENI, 0) + COALESCE(PV.V_DOPLATA, 0) AS USED,
                   CASE WHEN EXISTS (SELECT 1 FROM ZZTAM T WHERE T.KOD = TRIM(Z.KOD_TAM)) THEN TRIM(Z.KOD_TAM)
                        ELSE GTD_OFFICE(G.CUSTOMS_CODE, G.ID_GTD) END AS OFFICE
            FROM PAY_VALUTE PV
            JOIN VAL_PO_ZP VZP ON VZP.ID_VPAY = PV.ID_VPAY
            JOIN ZP Z ON Z.ZP_NUMBER = VZP.ZP_NUMBER AND Z.ZP_DATE = VZP.ZP_DATE
            JOIN GTD G ON G.ID_GTD = PV.ID_GTD
            LEFT JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD
            LEFT JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG
            LEFT JOIN ORGANIZ O ON O.ID_ORGANIZ = D.ID_ORGANIZ
            WHERE COALESCE(PV.V_WHOPAID, 0) = 0 AND G.GTD_DATE BETWEEN :D1 AND :D2) X
      GROUP BY X.ZP_DATE, X.ID_GTD, X.ZP_NUMBER, X.SUMMA, X.OSTATOK_VAL, X.NAME_ORGANIZ, X.OFFICE
      ORDER BY X.ZP_DATE, X.ZP_NUMBER, X.ID_GTD
      INTO :DAT, :ID_GTD, :NUM, :SUMMA, :OSTATOK, :NAME_ORGANIZ, :SUM_GTD_BR, :CUSTOMS_CODE
  DO
    SUSPEND;
END^

SET TERM ; ^
