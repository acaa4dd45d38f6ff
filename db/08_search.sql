-- The lists of the main window's finds: the declarations not yet invoiced and the
-- completeness check of the declarations of a period.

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

-- CHECK_GTD: the completeness check of the declarations dated within the period (both ends
-- included): one row per gap found, with the declaration's card, contract and organisation.
-- A declaration is incomplete when it has no goods, when it has no payment at all (neither
-- rouble nor currency), when a customs declaration (TPO null) has no type, or when the
-- declarant is not named. By declaration date, then number, then the order of the checks.
-- Each check is one pass over the period's declarations; only the gaps found are joined to
-- their card and contract and sorted.
CREATE OR ALTER PROCEDURE CHECK_GTD (DATE_FROM DATE, DATE_TO DATE)
RETURNS (ID_GTD VARCHAR(26), GTD_DATE DATE, GTD_TYPE VARCHAR(7), ERROR_MESSAGE VARCHAR(100),
         ID_ORGANIZ INTEGER, ID_DOG INTEGER, ID_UCHCARD VARCHAR(26))
AS
DECLARE K SMALLINT;
BEGIN
  FOR SELECT X.ID_GTD, X.GTD_DATE, X.GTD_TYPE, X.K, U.ID_UCHCARD, D.ID_DOG, D.ID_ORGANIZ
      FROM (SELECT G.ID_GTD, G.GTD_DATE, G.GTD_TYPE, G.ID_UCHCARD, CAST(1 AS SMALLINT) AS K
            FROM GTD G
            WHERE G.GTD_DATE BETWEEN :DATE_FROM AND :DATE_TO
              AND NOT EXISTS (SELECT 1 FROM GTD_TOV T WHERE T.ID_GTD = G.ID_GTD)
            UNION ALL
            SELECT G.ID_GTD, G.GTD_DATE, G.GTD_TYPE, G.ID_UCHCARD, 2
            FROM GTD G
            WHERE G.GTD_DATE BETWEEN :DATE_FROM AND :DATE_TO
              AND NOT EXISTS (SELECT 1 FROM PAY_RUBLE P WHERE P.ID_GTD = G.ID_GTD)
              AND NOT EXISTS (SELECT 1 FROM PAY_VALUTE P WHERE P.ID_GTD = G.ID_GTD)
            UNION ALL
            SELECT G.ID_GTD, G.GTD_DATE, G.GTD_TYPE, G.ID_UCHCARD, 3
            FROM GTD G
            WHERE G.GTD_DATE BETWEEN :DATE_FROM AND :DATE_TO
              AND G.TPO IS NULL AND TRIM(COALESCE(G.GTD_TYPE, '')) = ''
            UNION ALL
            SELECT G.ID_GTD, G.GTD_DATE, G.GTD_TYPE, G.ID_UCHCARD, 4
            FROM GTD G
            WHERE G.GTD_DATE BETWEEN :DATE_FROM AND :DATE_TO
              AND TRIM(COALESCE(G.DECL_FIO, '')) = '') X
      LEFT JOIN UCHCARD U ON U.ID_UCHCARD = X.ID_UCHCARD
      LEFT JOIN DOGOVOR D ON D.ID_DOG = U.ID_DOG
      ORDER BY X.GTD_DATE, X.ID_GTD, X.K
      INTO :ID_GTD, :GTD_DATE, :GTD_TYPE, :K, :ID_UCHCARD, :ID_DOG, :ID_ORGANIZ DO
  BEGIN
    ERROR_MESSAGE = CASE K WHEN 1 THEN 'Не введены товары' WHEN 2 THEN 'Не введены платежи'
                           WHEN 3 THEN 'Не указан тип ГТД' ELSE 'Не указан декларант' END;
    SUSPEND;
  END
END^

SET TERM ; ^
