-- The office role: the rights the program needs on every table, view, procedure, function,
-- sequence and exception of the schema. Workstations of an office connect as users of their own
-- in this role (scripts/server-database.sh makes them); the administrator's password is never
-- needed by a workstation. Runs last, so the rights cover everything the scripts before made.

CREATE ROLE ORV_USER;

SET TERM ^ ;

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

EXECUTE PROCEDURE ORV_GRANT_RIGHTS;
