/*
 * Builds a database test fixture for the accounting code. SetUp points the configuration at a
 * temporary folder, makes the settings and error recorder, and builds the organisation, contract
 * and card queries, each linked to the one before it as its master. It then puts these and the
 * lookup tables into a shared context and opens every query. TearDown closes them. The helpers
 * insert rows straight through SQL, using generator ids or keys the caller gives, and
 * requireColumn turns a column NOT NULL.
 */
#include "AccountingFixture.h"

#include <QFile>

namespace orv::accounting::test {

using orv::data::Query;

// The fixture's vector owns each query, so the returned pointer lives as long as the fixture.
// Every query made here is opened at the end of SetUp and closed in TearDown.
Query* AccountingDb::makeQuery(const QString& sql) {
    queries.push_back(std::make_unique<Query>(&att(), sql));
    return queries.back().get();
}

void AccountingDb::SetUp() {
    // On failure ASSERT_TRUE returns from SetUp, so nothing below is built.
    ASSERT_TRUE(dir.isValid());
    // Window layouts and settings go to the test's own folder.
    qputenv("ORV_CONFIG_DIR", QFile::encodeName(dir.path()));
    settings = std::make_unique<orv::SettingsIni>(dir.filePath(QStringLiteral("ORV.ini")));
    errors = std::make_unique<ErrorRecorder>();

    // The organisation list: the whole view, sorted by a macro, written through the view.
    qOrganiz = makeQuery(QStringLiteral("SELECT * FROM V_ORGANIZ ORDER BY %ORDERFIELD"));
    // %ORDERFIELD in the SQL is registered as a macro whose only listed value is NAME_ORGANIZ,
    // which is also its default.
    qOrganiz->registerMacro(QStringLiteral("ORDERFIELD"), {QStringLiteral("NAME_ORGANIZ")},
                            QStringLiteral("NAME_ORGANIZ"));
    qOrganiz->setKeyFields(QStringLiteral("ID_ORGANIZ"));
    // Reads and writes both go through the view V_ORGANIZ, keyed by ID_ORGANIZ.
    qOrganiz->setUpdateTable(QStringLiteral("V_ORGANIZ"), QStringLiteral("ID_ORGANIZ"));
    qOrganiz->setUpdateFields(QStringLiteral(
        "ID_ORGANIZ;NAME_ORGANIZ;ADR_ORGANIZ;PHONE_ORGANIZ;INN;OKONX;OKPO;BANK;BANK_FIL;BANK_RS;BANK_KS;"
        "BANK_BIK;BANK_CITY;KPP;ADR_FACT;ADR_ADD"));
    qOrganizLookup = makeQuery(
        QStringLiteral("SELECT ID_ORGANIZ, NAME_ORGANIZ, ADR_ORGANIZ FROM V_ORGANIZ ORDER BY NAME_ORGANIZ"));

    // The contracts of the current organisation.
    qDogovor = makeQuery(QStringLiteral(
        "SELECT * FROM VIEWDOGOVOR WHERE ID_ORGANIZ = :ID_ORGANIZ ORDER BY NAME_ORGANIZ, NUM_DOG"));
    qDogovor->setKeyFields(QStringLiteral("ID_DOG"));
    qDogovor->setUpdateTable(QStringLiteral("VIEWDOGOVOR"), QStringLiteral("ID_DOG"));
    qDogovor->setUpdateFields(QStringLiteral("ID_DOG;ID_ORGANIZ;NUM_DOG;DOG_TYPE;DOG_DATE;SROK;KOD_CENTRA;"
                                             "STATE;TRANSPORT;SOTRUDNIK;RESURS;PAY_TYPE;"
                                             "PAY_DAYS;TEXT_DOG_FILE;BR_DOG;TARIF_ID"));
    // This builds the chain organisation → contract → card: qDogovor takes qOrganiz as master, and
    // qUchCard takes qDogovor.
    qDogovor->setMaster(qOrganiz);

    qUchCard = makeQuery(
        QStringLiteral("SELECT * FROM UCHCARD WHERE ID_DOG = :ID_DOG ORDER BY UCHCARD_DATE, ID_UCHCARD"));
    qUchCard->setKeyFields(QStringLiteral("ID_UCHCARD"));
    qUchCard->setUpdateTable(QStringLiteral("UCHCARD"), QStringLiteral("ID_UCHCARD"));
    qUchCard->setMaster(qDogovor);

    tComissCatalog = makeQuery(QStringLiteral("SELECT * FROM COMISS_CATALOG ORDER BY ID"));

    context.db = &att();
    context.settings = settings.get();
    context.questions = &answers;
    context.lists.qOrganiz = qOrganiz;
    context.lists.qOrganizLookup = qOrganizLookup;
    context.lists.qDogovor = qDogovor;
    context.lists.qUchCard = qUchCard;
    // These list queries are made through makeQuery too, so the loop below also opens them.
    context.lists.tDogType = makeQuery(QStringLiteral("SELECT * FROM ZZDOGTYPE ORDER BY ID"));
    context.lists.tDogState = makeQuery(QStringLiteral("SELECT * FROM ZZDOGSTATE ORDER BY ID"));
    context.lists.tPayType = makeQuery(QStringLiteral("SELECT * FROM ZZPAYTYPE ORDER BY ID"));
    context.lists.tTransport = makeQuery(QStringLiteral("SELECT * FROM ZZTRANSPORT ORDER BY ID"));
    context.lists.tComissCatalog = tComissCatalog;
    context.openContractDocument = [](const QString&) {};
    // Queries open in the order they were made, so each master is opened before its details.
    for (auto& q : queries)
        q->open();
}

void AccountingDb::TearDown() {
    for (auto& q : queries)
        q->close();
    errors.reset();
}

int AccountingDb::addOrganiz(const QString& name, const QString& inn) {
    // GEN_ID adds one to the generator, so each call gets a new id. The row goes into the ORGANIZ
    // table, while qOrganiz reads the V_ORGANIZ view.
    const int id = scalar(QStringLiteral("SELECT GEN_ID(GEN_ORGANIZATION, 1) FROM RDB$DATABASE")).toInt();
    exec(QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, INN) VALUES (:I, :N, :INN)"),
         {{"I", id}, {"N", name}, {"INN", inn}});
    return id;
}

int AccountingDb::addDogovor(int idOrganiz, const QString& number) {
    const int id = scalar(QStringLiteral("SELECT GEN_ID(GEN_DOGOVOR, 1) FROM RDB$DATABASE")).toInt();
    // Every contract added here gets the fixed STATE '02'.
    exec(QStringLiteral("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (:I, :O, :N, '02')"),
         {{"I", id}, {"O", idOrganiz}, {"N", number}});
    return id;
}

void AccountingDb::addReceipt(int idOrganiz) {
    exec(QStringLiteral("INSERT INTO OPER_IN (NUM_PP_PKO, DATE_PP_PKO, ID_ORGANIZ, SUMMA_PP_PKO) "
                        "VALUES ('1', DATE '2026-03-02', :O, 100)"),
         {{"O", idOrganiz}});
}

// Adds three linked rows: a card, a GTD on that card, and a rouble payment on that GTD. The caller
// supplies both keys, and the card number comes back unchanged.
QString AccountingDb::addCardWithPayment(int idDog, const QString& cardNo, const QString& gtd) {
    exec(QStringLiteral(
             "INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE) VALUES (:C, :D, DATE '2026-03-02')"),
         {{"C", cardNo}, {"D", idDog}});
    exec(QStringLiteral("INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE) VALUES (:G, :C, DATE '2026-03-03')"),
         {{"G", gtd}, {"C", cardNo}});
    exec(QStringLiteral("INSERT INTO PAY_RUBLE (ID_GTD, R_WHOPAID, R_TAMPROC) VALUES (:G, 0, 150.25)"),
         {{"G", gtd}});
    return cardNo;
}

void AccountingDb::requireColumn(const QString& table, const QString& column) {
    // Existing NULLs become '-' first so that the ALTER below does not fail on them. The table and
    // column names are placed into the SQL text itself.
    exec(QStringLiteral("UPDATE %1 SET %2 = '-' WHERE %2 IS NULL").arg(table, column));
    // The DDL runs in its own transaction and is committed explicitly.
    auto tx = att().begin();
    att().executeImmediate(tx,
                           QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 SET NOT NULL").arg(table, column));
    tx.commit();
}

} // namespace orv::accounting::test
