-- Version 8: the declarations not yet invoiced (GET_GTD_WITHOUT_BF) come from one statement
-- that also finds the dollar rate of each declaration where the broker paid currency, instead of
-- calling GET_VAL_KURS once per such declaration; the same rows in the same order.

SET TERM ^ ;

-- GET_GTD_WITHOUT_BF: every declaration not yet on an invoice (ID_STAT null) with its card,
-- contract and organisation, and what the broker paid on it in roubles, as GTD_PAID_SUMS counts
-- it: his rouble payments (R_WHOPAID 0) and his currency payments (V_WHOPAID 0) at the latest
-- US-dollar rate on or before the declaration's date, per its unit (as GET_VAL_KURS gives it);
-- null when he paid currency and that rate is missing. By organisation name, then declaration
-- number. One statement: the sums come in the same pass as the declarations, each through its
-- payment index, and the rate through the rates' index only where the broker paid currency.
CREATE OR ALTER PROCEDURE GET_GTD_WITHOUT_BF
RETURNS (ID_GTD VARCHAR(26), GTD_DATE DATE, GTD_TYPE VARCHAR(7), ID_UCHCARD VARCHAR(26),
         ID_DOG INTEGER, ID_ORGANIZ INTEGER, NAME_ORGANIZ VARCHAR(80), SUM_GTD_BR NUMERIC(18,2))
AS
BEGIN
  FOR SELECT X.ID_GTD, X.GTD_DATE, X.GTD_TYPE, X.ID_UCHCARD, X.ID_DOG, X.ID_ORGANIZ, X.NAME_ORGANIZ,
        CASE WHEN X.VBR = 0 THEN X.BR
             WHEN X.K IS NULL OR X.K <= 0 OR X.E IS NULL OR X.E <= 0 THEN NULL
             ELSE X.BR + CAST(X.VBR * X.K / X.E AS NUMERIC(18,2)) END
      FROM (SELECT Y.*,
              CASE WHEN Y.VBR <> 0 THEN
                (SELECT FIRST 1 K.KURS FROM KURS K
                 WHERE K.ID_VAL = '840' AND K.DATE_KURS <= Y.GTD_DATE
                 ORDER BY K.DATE_KURS DESC) END AS K,
              CASE WHEN Y.VBR <> 0 THEN
                (SELECT FIRST 1 COALESCE(K.EDINIC, 1) FROM KURS K
                 WHERE K.ID_VAL = '840' AND K.DATE_KURS <= Y.GTD_DATE
                 ORDER BY K.DATE_KURS DESC) END AS E
            FROM (SELECT G.ID_GTD, G.GTD_DATE, G.GTD_TYPE, U.ID_UCHCARD, D.ID_DOG, O.ID_ORGANIZ,
                    O.NAME_ORGANIZ,
                    (SELECT COALESCE(SUM(CASE WHEN COALESCE(P.R_WHOPAID, 0) = 0 THEN
                       COALESCE(P.R_TAMPROC, 0) + COALESCE(P.R_IMPPOSHL, 0) + COALESCE(P.R_AKCIZ, 0) +
                       COALESCE(P.R_NDS, 0) + COALESCE(P.R_SPECPOSHL, 0) + COALESCE(P.R_DOP3, 0) +
                       COALESCE(P.R_PENI, 0) + COALESCE(P.R_DOPLATA, 0) + COALESCE(P.R_KTS, 0) END), 0)
                     FROM PAY_RUBLE P WHERE P.ID_GTD = G.ID_GTD) AS BR,
                    (SELECT COALESCE(SUM(CASE WHEN COALESCE(P.V_WHOPAID, 0) = 0 THEN
                       COALESCE(P.V_TAMPROC, 0) + COALESCE(P.V_IMPPOSHL, 0) + COALESCE(P.V_AKCIZ, 0) +
                       COALESCE(P.V_NDS, 0) + COALESCE(P.V_SPECPOSHL, 0) + COALESCE(P.V_DOP3, 0) +
                       COALESCE(P.V_PENI, 0) + COALESCE(P.V_DOPLATA, 0) END), 0)
                     FROM PAY_VALUTE P WHERE P.ID_GTD = G.ID_GTD) AS VBR
                  FROM GTD G
                  JOIN UCHCARD U ON U.ID_UCHCARD = G.ID_UCHCARD
                  JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG
                  JOIN ORGANIZ O ON O.ID_ORGANIZ = D.ID_ORGANIZ
                  WHERE G.ID_STAT IS NULL) Y) X
      ORDER BY X.NAME_ORGANIZ, X.ID_GTD
      INTO :ID_GTD, :GTD_DATE, :GTD_TYPE, :ID_UCHCARD, :ID_DOG, :ID_ORGANIZ, :NAME_ORGANIZ, :SUM_GTD_BR DO
    SUSPEND;
END^

SET TERM ; ^
