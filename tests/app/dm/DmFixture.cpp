/*
 * Builds the shared test world for the data-module tests. seed fills the fixture database with
 * linked rows in one transaction. dropDoBF and grantAllBut reshape that database for failure and
 * permission tests. DmFixture hands a module hooks that count and record its callbacks. The
 * constructor seeds at once, so every fixture starts from the same rows; makeModule can run after
 * the reshaping helpers and can take another attachment, such as one opened as a restricted user.
 * columnTexts reads a dataset back out for comparison.
 */
#include "DmFixture.h"

#include "platform/fb/Attachment.h"

namespace orv::dmtest {

void seed(orv::fb::Attachment& db) {
    // All inserts share this one transaction and are committed only after the last statement has
    // run.
    orv::fb::TransactionGuard tx(db);
    // Rows go in parent-before-child order (organisations, contracts, cards, declarations, then
    // the payment and commission pointing at them), so each reference already exists when its row
    // is added; the declaration ids are the strings kG1, kG3 and kG2 from the header, in that
    // order.
    const char* statements[] = {
        "INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, ADR_ORGANIZ) VALUES (1, 'Альфа', 'Москва')",
        "INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, ADR_ORGANIZ) VALUES (2, 'Бета', 'Тверь')",
        "INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, ADR_ORGANIZ) VALUES (3, 'Гамма', 'Клин')",
        "INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE, DOG_TYPE) VALUES (10, 1, 'D10', '02', "
        "'01')",
        "INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (11, 1, 'D11', '02')",
        "INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (20, 2, 'D20', '02')",
        "INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES ('K10-1', 10, '2024-01-10')",
        "INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES ('K10-2', 10, '2024-01-11')",
        "INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES ('K11-1', 11, '2024-01-12')",
        "INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES ('K20-1', 20, '2024-01-13')",
        "INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE) VALUES ('10001010/010124/0000001', 'K10-1', "
        "'2024-01-01')",
        "INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE) VALUES ('10001010/020124/0000003', 'K10-2', "
        "'2024-01-02')",
        "INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE) VALUES ('10002020/010124/0000002', 'K20-1', "
        "'2024-01-01')",
        "INSERT INTO PAY_RUBLE (ID_RPAY, ID_GTD, R_WHOPAID, R_TAMPROC, R_IMPPOSHL, R_AKCIZ, R_NDS, "
        "R_SPECPOSHL,"
        " R_DOP3, R_PENI, R_DOPLATA, R_KTS) VALUES (501, '10001010/010124/0000001', 1, 100.10, 200.20, 0, "
        "300.30,"
        " 0, 0, 1.01, 0, 2.02)",
        "INSERT INTO COMISS_CATALOG (ID, TEXT, ID_VAL) VALUES (1, 'Оформление', '840')",
        "INSERT INTO COMISSION (ID_COMISSION, ID_UCHCARD, ID, SUM_VAL) VALUES (1, 'K10-1', 1, 50)",
    };
    // fromUtf8 keeps the Cyrillic literals intact when they become query text.
    for (const char* s : statements)
        db.exec(tx, QString::fromUtf8(s));
    tx.commit();
}

void dropDoBF(orv::fb::Attachment& db) {
    // A null scalar means the catalogue has no such procedure, so calling this twice, or on a
    // database without it, returns without attempting a DROP.
    if (db.scalar(QStringLiteral("SELECT 1 FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'DO_BF'")).isNull())
        return;
    orv::fb::TransactionGuard tx(db);
    // Committed at once, so a module created afterwards already finds the procedure gone.
    db.executeImmediate(tx, QStringLiteral("DROP PROCEDURE DO_BF"));
    tx.commit();
}

void grantAllBut(orv::fb::Attachment& db, const QString& user, const QStringList& withheld) {
    QStringList grants;
    // COALESCE counts a null system flag as 0, so those rows are treated as user objects too. TRIM
    // removes the padding of the catalogue's fixed-width name columns; without it contains() would
    // not match and the quoted names below would carry trailing blanks.
    const auto relations = db.query(QStringLiteral(
        "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    for (int r = 0; r < relations.rowCount(); ++r) {
        const QString name = relations.value(r, 0).toString();
        // Matching against withheld is case-sensitive, so a withheld name spelt in a different
        // case than the catalogue's is still granted.
        if (!withheld.contains(name)) grants << QStringLiteral("GRANT ALL ON %1 TO USER %2").arg(name, user);
    }
    const auto procedures = db.query(QStringLiteral(
        "SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    for (int r = 0; r < procedures.rowCount(); ++r) {
        const QString proc = procedures.value(r, 0).toString();
        // Every user procedure is executable by the user, whatever tables are withheld.
        grants << QStringLiteral("GRANT EXECUTE ON PROCEDURE \"%1\" TO USER %2").arg(proc, user);
        // The database's own procedures still read the withheld tables for the user.
        for (const QString& t : withheld)
            grants << QStringLiteral("GRANT SELECT ON %1 TO PROCEDURE \"%2\"").arg(t, proc);
    }
    const auto functions = db.query(QStringLiteral(
        "SELECT TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    for (int r = 0; r < functions.rowCount(); ++r)
        grants << QStringLiteral("GRANT EXECUTE ON FUNCTION \"%1\" TO USER %2")
                      .arg(functions.value(r, 0).toString(), user);
    const auto sequences = db.query(QStringLiteral(
        "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    for (int r = 0; r < sequences.rowCount(); ++r)
        grants << QStringLiteral("GRANT USAGE ON SEQUENCE \"%1\" TO USER %2")
                      .arg(sequences.value(r, 0).toString(), user);
    const auto exceptions = db.query(QStringLiteral(
        "SELECT TRIM(RDB$EXCEPTION_NAME) FROM RDB$EXCEPTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    for (int r = 0; r < exceptions.rowCount(); ++r)
        grants << QStringLiteral("GRANT USAGE ON EXCEPTION \"%1\" TO USER %2")
                      .arg(exceptions.value(r, 0).toString(), user);
    // Grants are collected first and issued afterwards in one transaction, so all catalogue reads
    // finish before any change. With an empty withheld list the user gets everything and no
    // procedure-level SELECT grants are added.
    orv::fb::TransactionGuard tx(db);
    for (const QString& g : grants)
        db.executeImmediate(tx, g);
    tx.commit();
}

DmFixture::DmFixture() {
    // The ini file lives in the fixture's own temporary directory, so settings never carry over
    // from one test to the next.
    settings = std::make_unique<orv::SettingsIni>(dir.filePath(QStringLiteral("ORV.ini")));
    seed(database.attachment());
}

std::unique_ptr<orv::dm::TDM> DmFixture::makeModule(orv::fb::Attachment* db) {
    orv::dm::TDM::Context hooks;
    // Binding both counts and leaves a <bind> marker in traceLines, so a test can see where
    // binding falls among the module's own trace lines.
    hooks.bindDataSources = [this](orv::dm::TDM&) {
        ++bindCalls;
        traceLines << QStringLiteral("<bind>");
    };
    hooks.rateMissingForToday = [this] { ++rateMissingCalls; };
    hooks.trace = [this](const QString& line) { traceLines << line; };
    // The lambda reads today when the module calls it, so a test may change today even after the
    // module has been made.
    hooks.today = [this] { return today; };
    // Every timer the module asks for, whatever its name, is a ManualTimer; the fixture's timer()
    // cast relies on this and so holds only for modules made here.
    hooks.timers = [](const QString&) { return std::unique_ptr<orv::dm::CascadeTimer>(new ManualTimer); };
    // A null db falls back to the fixture's own attachment.
    return std::make_unique<orv::dm::TDM>(db ? *db : database.attachment(), *settings, std::move(hooks));
}

QStringList columnTexts(const orv::data::Dataset& ds, const QString& field) {
    QStringList out;
    // An inactive dataset gives an empty list rather than an error, so a comparison with an empty
    // list cannot tell inactive from empty.
    if (!ds.isActive()) return out;
    for (int r = 0; r < ds.recordCount(); ++r)
        out << ds.record(r).value(field).toString();
    return out;
}

} // namespace orv::dmtest
