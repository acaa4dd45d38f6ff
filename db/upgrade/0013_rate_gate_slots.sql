-- Version 13: the sixteen slots of VB_RATE_GATE, where US-dollar rate changes and the commits of
-- new organisations meet; those an earlier run of this step made stay.
INSERT INTO VB_RATE_GATE (SLOT)
WITH RECURSIVE S (N) AS (SELECT 0 FROM RDB$DATABASE UNION ALL SELECT N + 1 FROM S WHERE N < 15)
SELECT N FROM S WHERE NOT EXISTS (SELECT 1 FROM VB_RATE_GATE G WHERE G.SLOT = S.N);
