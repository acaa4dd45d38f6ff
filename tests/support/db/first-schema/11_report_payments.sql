-- Report procedures of the payment reports: the use of the broker's payment orders (П/П) and
-- transfer applications (З/П).

SET TERM ^ ;

-- REP_PP_USE: how the broker's payment orders were spent on the declarations of a period.
-- One row per payment order and declaration dated D1..D2 (both included) that the broker paid
-- from that order (R_WHOPAID = 0): the order's date, number, sum and current remainder, the
-- client, the declaration, the share of the order spent on it (the eight kinds of its broker's
-- payments drawn on the order) and the customs office (the order's, else the declaration's).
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
  FOR SELECT P.PP_DATE, G.ID_GTD, P.PP_NUMBER, P.SUMMA, P.OSTATOK_RUB, O.NAME_ORGANIZ,
             SUM(COALESCE(PR.R_TAMPROC, 0) + COALESCE(PR.R_IMPPOSHL, 0) + COALESCE(PR.R_AKCIZ, 0)
               + COALESCE(PR.R_NDS, 0) + COALESCE(PR.R_SPECPOSHL, 0) + COALESCE(PR.R_DOP3, 0)
               + COALESCE(PR.R_PENI, 0) + COALESCE(PR.R_DOPLATA, 0)),
             COALESCE(P.KOD_TAM, G.CUSTOMS_CODE)
      FROM PAY_RUBLE PR
      JOIN RUB_PO_PP RPP ON RPP.ID_RPAY = PR.ID_RPAY
      JOIN PP P ON P.PP_NUMBER = RPP.PP_NUMBER AND P.PP_DATE = RPP.PP_DATE
      JOIN GTD G ON G.ID_GTD = PR.ID_GTD
      LEFT JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD
      LEFT JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG
      LEFT JOIN ORGANIZ O ON O.ID_ORGANIZ = D.ID_ORGANIZ
      WHERE PR.R_WHOPAID = 0 AND G.GTD_DATE BETWEEN :D1 AND :D2
      GROUP BY P.PP_DATE, G.ID_GTD, P.PP_NUMBER, P.SUMMA, P.OSTATOK_RUB, O.NAME_ORGANIZ,
               COALESCE(P.KOD_TAM, G.CUSTOMS_CODE)
      ORDER BY CASE WHEN COALESCE(:SPLIT, 0) <> 0 THEN COALESCE(P.KOD_TAM, G.CUSTOMS_CODE) ELSE '' END,
               P.PP_DATE, P.PP_NUMBER, G.ID_GTD
      INTO :DAT, :ID_GTD, :NUM, :SUMMA, :OSTATOK, :NAME_ORGANIZ, :SUM_GTD_BR, :CUSTOMS_CODE
  DO
    SUSPEND;
END^

-- REP_ZP_USE: the same for the broker's transfer applications and currency payments
-- (V_WHOPAID = 0); sums, remainders and the share spent are in the application's currency.
-- Rows come by application date and number.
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
  FOR SELECT Z.ZP_DATE, G.ID_GTD, Z.ZP_NUMBER, Z.SUMMA, Z.OSTATOK_VAL, O.NAME_ORGANIZ,
             SUM(COALESCE(PV.V_TAMPROC, 0) + COALESCE(PV.V_IMPPOSHL, 0) + COALESCE(PV.V_AKCIZ, 0)
               + COALESCE(PV.V_NDS, 0) + COALESCE(PV.V_SPECPOSHL, 0) + COALESCE(PV.V_DOP3, 0)
               + COALESCE(PV.V_PENI, 0) + COALESCE(PV.V_DOPLATA, 0)),
             COALESCE(Z.KOD_TAM, G.CUSTOMS_CODE)
      FROM PAY_VALUTE PV
      JOIN VAL_PO_ZP VZP ON VZP.ID_VPAY = PV.ID_VPAY
      JOIN ZP Z ON Z.ZP_NUMBER = VZP.ZP_NUMBER AND Z.ZP_DATE = VZP.ZP_DATE
      JOIN GTD G ON G.ID_GTD = PV.ID_GTD
      LEFT JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD
      LEFT JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG
      LEFT JOIN ORGANIZ O ON O.ID_ORGANIZ = D.ID_ORGANIZ
      WHERE PV.V_WHOPAID = 0 AND G.GTD_DATE BETWEEN :D1 AND :D2
      GROUP BY Z.ZP_DATE, G.ID_GTD, Z.ZP_NUMBER, Z.SUMMA, Z.OSTATOK_VAL, O.NAME_ORGANIZ,
               COALESCE(Z.KOD_TAM, G.CUSTOMS_CODE)
      ORDER BY Z.ZP_DATE, Z.ZP_NUMBER, G.ID_GTD
      INTO :DAT, :ID_GTD, :NUM, :SUMMA, :OSTATOK, :NAME_ORGANIZ, :SUM_GTD_BR, :CUSTOMS_CODE
  DO
    SUSPEND;
END^

SET TERM ; ^
