-- Version 2: the office role ORV_USER and the procedure that grants it its rights (run by the
-- upgrade after its last step).

SET TERM ^ ;

-- The role, unless an earlier run of this step made it.
EXECUTE BLOCK
AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$ROLES WHERE RDB$ROLE_NAME = 'ORV_USER')) THEN
    EXECUTE STATEMENT 'CREATE ROLE ORV_USER';
END^

-- Grants ORV_USER all rights on every object of the schema that is not the engine's own: read
-- and write on tables and views, execute on procedures and functions, use of sequences and
-- exceptions. Granting again what is granted changes nothing, so an upgrade runs it after its
-- steps to cover what they added. This procedure itself is left out (only its owner or the
-- administrator runs it).
CREATE OR ALTER PROCEDURE ORV_GRANT_RIGHTS
AS
DECLARE VARIABLE N VARCHAR(63);
BEGIN
  FOR SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS
      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO :N DO
    EXECUTE STATEMENT 'GRANT SELECT, INSERT, UPDATE, DELETE ON "' || N || '" TO ROLE ORV_USER';
  FOR SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES
      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL
        AND RDB$PROCEDURE_NAME <> 'ORV_GRANT_RIGHTS' INTO :N DO
    EXECUTE STATEMENT 'GRANT EXECUTE ON PROCEDURE "' || N || '" TO ROLE ORV_USER';
  FOR SELECT TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS
      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL INTO :N DO
    EXECUTE STATEMENT 'GRANT EXECUTE ON FUNCTION "' || N || '" TO ROLE ORV_USER';
  FOR SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS
      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO :N DO
    EXECUTE STATEMENT 'GRANT USAGE ON SEQUENCE "' || N || '" TO ROLE ORV_USER';
  FOR SELECT TRIM(RDB$EXCEPTION_NAME) FROM RDB$EXCEPTIONS
      WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO :N DO
    EXECUTE STATEMENT 'GRANT USAGE ON EXCEPTION "' || N || '" TO ROLE ORV_USER';
END^

SET TERM ; ^
