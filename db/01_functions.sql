-- Server functions called from the program's statements.
-- They stand in for the function library of the older server and keep its names.

SET TERM ^ ;

-- RoundN(x, n): x rounded to n decimals, half away from zero (n from 0 to 8).
CREATE OR ALTER FUNCTION RoundN (X NUMERIC(18,8), N INTEGER)
RETURNS NUMERIC(18,8)
AS
BEGIN
  IF (X IS NULL) THEN
    RETURN NULL;
  IF (N IS NULL OR N < 0) THEN
    N = 0;
  IF (N > 8) THEN
    N = 8;
  RETURN ROUND(X, N);
END^

-- RoundNum(x): a money amount rounded to kopecks, half away from zero.
CREATE OR ALTER FUNCTION RoundNum (X NUMERIC(18,4))
RETURNS NUMERIC(18,2)
AS
BEGIN
  IF (X IS NULL) THEN
    RETURN NULL;
  RETURN ROUND(X, 2);
END^

-- CopyStr(s, first, count): count characters of s from position first (1-based).
-- A start before the first character counts from the first one.
CREATE OR ALTER FUNCTION CopyStr (S VARCHAR(2000), FIRST_CHAR INTEGER, CHAR_COUNT INTEGER)
RETURNS VARCHAR(2000)
AS
BEGIN
  IF (S IS NULL) THEN
    RETURN NULL;
  IF (FIRST_CHAR IS NULL OR FIRST_CHAR < 1) THEN
    FIRST_CHAR = 1;
  IF (CHAR_COUNT IS NULL OR CHAR_COUNT <= 0) THEN
    RETURN '';
  RETURN SUBSTRING(S FROM FIRST_CHAR FOR CHAR_COUNT);
END^

-- datetostring(d): the date as dd.mm.yyyy, an empty text for no date.
CREATE OR ALTER FUNCTION datetostring (D DATE)
RETURNS VARCHAR(10)
AS
BEGIN
  IF (D IS NULL) THEN
    RETURN '';
  RETURN LPAD(EXTRACT(DAY FROM D), 2, '0') || '.' ||
         LPAD(EXTRACT(MONTH FROM D), 2, '0') || '.' ||
         LPAD(EXTRACT(YEAR FROM D), 4, '0');
END^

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

-- GTD_OFFICE: the customs office of a declaration: its CUSTOMS_CODE, else the code before the
-- first "/" of its number (eight characters at most); empty when neither gives one.
CREATE OR ALTER FUNCTION GTD_OFFICE (CUSTOMS_CODE VARCHAR(8), ID_GTD VARCHAR(26))
RETURNS VARCHAR(8)
AS
BEGIN
  IF (TRIM(COALESCE(CUSTOMS_CODE, '')) <> '') THEN
    RETURN TRIM(CUSTOMS_CODE);
  IF (POSITION('/' IN COALESCE(ID_GTD, '')) > 1) THEN
    RETURN LEFT(SUBSTRING(ID_GTD FROM 1 FOR POSITION('/' IN ID_GTD) - 1), 8);
  RETURN NULL;
END^

SET TERM ; ^
