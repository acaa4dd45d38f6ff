-- Version 7: a receipt's reversal holds 0 when left empty, never NULL; a payment order's or
-- transfer application's sum may not fall below what is drawn on it; the payment reports file
-- an order's write-offs under ORDER_OFFICE.

ALTER TABLE OPER_IN ALTER STORNO SET NOT NULL;

SET TERM ^ ;

-- An empty reversal is none: STORNO holds 0, never NULL.
CREATE OR ALTER TRIGGER OPER_IN_BIU FOR OPER_IN ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
BEGIN
  NEW.STORNO = COALESCE(NEW.STORNO, 0);
END^

-- OSTATOK_RUB = SUMMA less the broker's rouble payments drawn on the order. A changed sum may
-- not fall below what is drawn on the order: the message names the order, the sum drawn and
-- the declarations it was drawn for.
CREATE OR ALTER TRIGGER PP_BIU FOR PP ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
DECLARE USED NUMERIC(18,2);
DECLARE G VARCHAR(26);
DECLARE N INTEGER;
DECLARE LST VARCHAR(400);
BEGIN
  USED = COALESCE((
    SELECT SUM(COALESCE(P.R_TAMPROC, 0) + COALESCE(P.R_IMPPOSHL, 0) + COALESCE(P.R_AKCIZ, 0) +
               COALESCE(P.R_NDS, 0) + COALESCE(P.R_SPECPOSHL, 0) + COALESCE(P.R_DOP3, 0) +
               COALESCE(P.R_PENI, 0) + COALESCE(P.R_DOPLATA, 0) + COALESCE(P.R_KTS, 0))
    FROM RUB_PO_PP L
    JOIN PAY_RUBLE P ON P.ID_RPAY = L.ID_RPAY
    WHERE L.PP_NUMBER = NEW.PP_NUMBER AND L.PP_DATE = NEW.PP_DATE
      AND COALESCE(P.R_WHOPAID, 0) = 0), 0);
  NEW.OSTATOK_RUB = COALESCE(NEW.SUMMA, 0) - USED;
  IF (UPDATING AND NEW.SUMMA IS DISTINCT FROM OLD.SUMMA AND NEW.OSTATOK_RUB < 0) THEN
  BEGIN
    N = 0;
    LST = '';
    FOR SELECT DISTINCT P.ID_GTD
        FROM RUB_PO_PP L
        JOIN PAY_RUBLE P ON P.ID_RPAY = L.ID_RPAY
        WHERE L.PP_NUMBER = NEW.PP_NUMBER AND L.PP_DATE = NEW.PP_DATE
          AND COALESCE(P.R_WHOPAID, 0) = 0
        ORDER BY 1
        INTO :G DO
    BEGIN
      N = N + 1;
      IF (N > 1 AND N <= 10) THEN
        LST = LST || ', ';
      IF (N <= 10) THEN
        LST = LST || G;
    END
    IF (N > 10) THEN
      LST = LST || ' и еще ' || (N - 10);
    EXCEPTION E_ORV 'Сумма на П/П № ' || TRIM(NEW.PP_NUMBER) || ' от ' || datetostring(NEW.PP_DATE) ||
      ' не может быть меньше списанной с него суммы ' || MONEY_TEXT(USED) || ' (ГТД: ' || LST || ').';
  END
END^

-- OSTATOK_VAL = SUMMA less the broker's currency payments drawn on the application; its sum
-- may not fall below what is drawn on it either.
CREATE OR ALTER TRIGGER ZP_BIU FOR ZP ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
DECLARE USED NUMERIC(18,2);
DECLARE G VARCHAR(26);
DECLARE N INTEGER;
DECLARE LST VARCHAR(400);
BEGIN
  USED = COALESCE((
    SELECT SUM(COALESCE(P.V_TAMPROC, 0) + COALESCE(P.V_IMPPOSHL, 0) + COALESCE(P.V_AKCIZ, 0) +
               COALESCE(P.V_NDS, 0) + COALESCE(P.V_SPECPOSHL, 0) + COALESCE(P.V_DOP3, 0) +
               COALESCE(P.V_PENI, 0) + COALESCE(P.V_DOPLATA, 0))
    FROM VAL_PO_ZP L
    JOIN PAY_VALUTE P ON P.ID_VPAY = L.ID_VPAY
    WHERE L.ZP_NUMBER = NEW.ZP_NUMBER AND L.ZP_DATE = NEW.ZP_DATE
      AND COALESCE(P.V_WHOPAID, 0) = 0), 0);
  NEW.OSTATOK_VAL = COALESCE(NEW.SUMMA, 0) - USED;
  IF (UPDATING AND NEW.SUMMA IS DISTINCT FROM OLD.SUMMA AND NEW.OSTATOK_VAL < 0) THEN
  BEGIN
    N = 0;
    LST = '';
    FOR SELECT DISTINCT P.ID_GTD
        FROM VAL_PO_ZP L
        JOIN PAY_VALUTE P ON P.ID_VPAY = L.ID_VPAY
        WHERE L.ZP_NUMBER = NEW.ZP_NUMBER AND L.ZP_DATE = NEW.ZP_DATE
          AND COALESCE(P.V_WHOPAID, 0) = 0
        ORDER BY 1
        INTO :G DO
    BEGIN
      N = N + 1;
      IF (N > 1 AND N <= 10) THEN
        LST = LST || ', ';
      IF (N <= 10) THEN
        LST = LST || G;
    END
    IF (N > 10) THEN
      LST = LST || ' и еще ' || (N - 10);
    EXCEPTION E_ORV 'Сумма на З/П № ' || TRIM(NEW.ZP_NUMBER) || ' от ' || datetostring(NEW.ZP_DATE) ||
      ' не может быть меньше списанной с него суммы ' || MONEY_TEXT(USED) || ' (ГТД: ' || LST || ').';
  END
END^

-- REP_PP_USE: how the broker's payment orders were spent on the declarations of a period.
-- One row per payment order and declaration dated D1..D2 (both included) that the broker paid
-- from that order (R_WHOPAID = 0): the order's date, number, sum and current remainder, the
-- client, the declaration, the share of the order spent on it (all nine amounts of its broker's
-- payments drawn on the order, R_KTS included, as PP_BIU takes them off the remainder, so an
-- order's sum is what the report lists as used plus its remainder) and the customs office
-- (ORDER_OFFICE).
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
                   ORDER_OFFICE(P.KOD_TAM, G.CUSTOMS_CODE, G.ID_GTD) AS OFFICE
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
-- shares are in the application's currency. The office by ORDER_OFFICE. Rows come by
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
                   ORDER_OFFICE(Z.KOD_TAM, G.CUSTOMS_CODE, G.ID_GTD) AS OFFICE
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
