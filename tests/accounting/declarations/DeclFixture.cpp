/*
 * Prepares a seeded database and a live data module for the declaration tests. SetUp writes the
 * seed rows in one transaction, points the configuration at a temporary directory and builds the
 * data module with manually driven timers. It then assembles the declaration context, whose
 * OK/Cancel warnings are recorded and answered from warningAnswer, and registers the declaration
 * dialogs on the record commands. Every test starts standing on G1. The remaining helpers read the
 * database straight through the attachment, so a test can compare stored rows as plain strings and
 * lists whatever the datasets show.
 */
#include "DeclFixture.h"

#include "accounting/declarations/DeclarationCommands.h"
#include "support/dm/ManualTimer.h"

#include <QFile>

namespace orv::accounting::test {

namespace {

// Every statement runs inside one transaction guard and the commit comes only after the last one,
// so a statement that throws leaves the commit unreached.
void seed(orv::fb::Attachment& db) {
    orv::fb::TransactionGuard tx(db);
    // Rows go in parent before child: organisations, contracts, cards, declarations, then the
    // goods and blanks that name a declaration. Each row's referenced key is therefore already
    // present when it is inserted.
    const char* statements[] = {
        "INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (1, 'Альфа')",
        "INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (2, 'Бета')",
        "INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (10, 1, 'D10', '02')",
        "INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (20, 2, 'D20', '02')",
        "INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES ('K1', 10, '2024-01-10')",
        "INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES ('K2', 20, '2024-01-11')",
        "INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE) VALUES ('10001010/010124/0000001', 'K1', "
        "'2024-01-01')",
        "INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE) VALUES ('10001010/010224/0000002', 'K1', "
        "'2024-02-01')",
        "INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE) VALUES ('10002020/150124/0000003', 'K2', "
        "'2024-01-15')",
        "INSERT INTO GTD_TOV (ID_GTD, ID_TOV, NAME_TOV) VALUES ('10001010/010124/0000001', 1, 'Чай')",
        // Only the two kinds of ordinary declarations.
        "DELETE FROM BLANK_TYPES WHERE ID_BLANK > 1",
        "UPDATE OR INSERT INTO BLANK_TYPES (ID_BLANK, BLANK_NAME) VALUES (0, 'ТД1') MATCHING (ID_BLANK)",
        "UPDATE OR INSERT INTO BLANK_TYPES (ID_BLANK, BLANK_NAME) VALUES (1, 'ТД2') MATCHING (ID_BLANK)",
        // The key sequence stands past the kinds already there, as in a working database.
        "ALTER SEQUENCE GEN_BLANK_TYPES RESTART WITH 1",
        "INSERT INTO BLANKS (NUM_BLANK, ID_BLANK) VALUES ('0001', 0)",
        "INSERT INTO BLANKS (NUM_BLANK, ID_BLANK) VALUES ('0002', 0)",
        "INSERT INTO BLANKS (NUM_BLANK, ID_BLANK) VALUES ('0003', 0)",
        "INSERT INTO BLANKS (NUM_BLANK, ID_BLANK, ID_GTD) VALUES ('0100', 1, '10001010/010124/0000001')",
        "INSERT INTO ZZDECLARANTS (ID, NAME, FNAME, TNAME, DUL_SER, DUL_NUM, ATT_NUM, ATT_DAT)"
        " VALUES (1, 'Петров', 'Пётр', 'Петрович', '46 02', '654321', 'АТ-2', '2021-06-02')",
        "INSERT INTO ZZDECLARANTS (ID, NAME, FNAME, TNAME, DUL_SER, DUL_NUM, ATT_NUM, ATT_DAT)"
        " VALUES (2, 'Иванов', 'Иван', 'Иванович', '45 01', '123456', 'АТ-1', '2020-05-01')",
    };
    // Each literal is decoded as UTF-8 so the Cyrillic names and texts reach the database
    // unchanged.
    for (const char* s : statements)
        db.exec(tx, QString::fromUtf8(s));
    tx.commit();
}

} // namespace

void DeclDb::SetUp() {
    ASSERT_TRUE(dir.isValid());
    // Set before the settings file and the data module are created, so both are made after the
    // variable names the temporary directory.
    qputenv("ORV_CONFIG_DIR", QFile::encodeName(dir.path()));
    settings = std::make_unique<orv::SettingsIni>(dir.filePath(QStringLiteral("ORV.ini")));
    settings->writeBool(QStringLiteral("Settings"), QStringLiteral("USDKursQueryOnStartup"), false);
    errors = std::make_unique<ErrorRecorder>();
    // Seeding comes before the data module is built and DMCreate runs, so its datasets open on the
    // seeded rows.
    seed(att());
    orv::dm::TDM::Context hooks;
    // The manual timers replace the cascade's real ones, so a timer fires only when a test drives
    // it.
    hooks.timers = orv::test::manualTimers;
    dm = std::make_unique<orv::dm::TDM>(att(), *settings, std::move(hooks));
    orv::test::RecordingProgress progress;
    dm->DMCreate(progress);
    // The context is built from the data module, the settings and the scripted answers. Its
    // warnOkCancel is then replaced, so each warning text lands in warnings and gets whatever
    // warningAnswer holds at that moment.
    context = DeclarationContextOf(*dm, *settings, answers);
    context.warnOkCancel = [this](QWidget*, const QString& text) {
        warnings << text;
        return warningAnswer;
    };
    // The commands work on the context's record lists with no parent widget. Registering the
    // declaration dialogs lets commands->add open the declaration window.
    commands = std::make_unique<RecordCommands>(context.records, nullptr);
    registerDeclarationDialogs(*commands, context);
    standOn(kG1);
}

// The commands and the data module are released first, so the error recorder still exists while
// they are destroyed.
void DeclDb::TearDown() {
    commands.reset();
    dm.reset();
    errors.reset();
}

// Only kG3 belongs to the second organisation. Any other number, known or not, jumps to
// organisation 1, contract 10 and card K1. The ASSERTs return from this helper alone, so callers
// in SetUp or a test continue after a failed locate.
void DeclDb::standOn(const QString& gtd) {
    const bool second = gtd == kG3;
    dm->cascade().Jump(second ? 2 : 1, second ? 20 : 10,
                       second ? QStringLiteral("K2") : QStringLiteral("K1"));
    ASSERT_TRUE(dm->qGetGTD->locate(QStringLiteral("ID_GTD"), gtd)) << gtd.toStdString();
    ASSERT_EQ(dm->qGTD->currentRecord().value(QStringLiteral("ID_GTD")).toString(), gtd);
}

// COALESCE turns a free blank's missing declaration into "-". The date part is added only when
// BAD_BLANK is set. The seed gives "0001:0:-", "0002:0:-", "0003:0:-" and
// "0100:1:10001010/010124/0000001".
QStringList DeclDb::blanks() {
    QStringList out;
    const orv::fb::ResultSet rows =
        att().query(QStringLiteral("SELECT NUM_BLANK, ID_BLANK, COALESCE(ID_GTD, '-'), BAD_BLANK FROM BLANKS "
                                   "ORDER BY NUM_BLANK, ID_BLANK"));
    for (int r = 0; r < rows.rowCount(); ++r) {
        QString line = rows.value(r, 0).toVariant().toString() + QLatin1Char(':') +
                       rows.value(r, 1).toVariant().toString() + QLatin1Char(':') +
                       rows.value(r, 2).toVariant().toString();
        const QVariant bad = rows.value(r, 3).toVariant();
        if (!bad.isNull()) line += QLatin1Char(':') + bad.toDate().toString(QStringLiteral("dd.MM.yyyy"));
        out << line;
    }
    return out;
}

// The field name is pasted into the SQL text, so it must be a GTD column name. The declaration
// number is bound as parameter G.
QVariant DeclDb::stored(const QString& gtd, const char* field) {
    return scalar(QStringLiteral("SELECT %1 FROM GTD WHERE ID_GTD = :G").arg(QString::fromLatin1(field)),
                  {{"G", gtd}});
}

QStringList DeclDb::gtds() {
    QStringList out;
    const orv::fb::ResultSet rows = att().query(QStringLiteral("SELECT ID_GTD FROM GTD ORDER BY ID_GTD"));
    for (int r = 0; r < rows.rowCount(); ++r)
        out << rows.value(r, 0).toVariant().toString();
    return out;
}

// Reads records 0 to recordCount()-1, so an empty dataset gives an empty list. ds must not be
// null.
QStringList DeclDb::column(const orv::data::Dataset* ds, const QString& field) {
    QStringList out;
    for (int r = 0; r < ds->recordCount(); ++r)
        out << ds->record(r).value(field).toString();
    return out;
}

} // namespace orv::accounting::test
