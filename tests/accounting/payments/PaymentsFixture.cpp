/*
 * Builds the shared world for the payment dialog tests. SetUp points the configuration at a
 * temporary directory, inserts two customs posts, one organisation, contract, card and
 * declaration, then creates the data module and makes that declaration current. refreshLists
 * reopens the lists, so tests call it again after adding rows. env is filled last, because it
 * holds dm.get() and a context built from *dm. The add helpers insert rows tied to org or kGtd and
 * return generated keys where tests need them. TearDown destroys dm before errors.
 */
#include "PaymentsFixture.h"

#include "accounting/DmRecordLists.h"
#include "support/dm/ManualTimer.h"

#include <QFile>

namespace orv::accounting::test {

// Every payment helper ties its rows to this key, and refreshLists fails the test unless the
// current declaration has it, so it must match the GTD row inserted in SetUp.
const QString PaymentsDb::kGtd = QStringLiteral("10130010/030326/0000001");

void PaymentsDb::SetUp() {
    ASSERT_TRUE(dir.isValid());
    // Set before settings and the data module are made, so any code that reads ORV_CONFIG_DIR
    // finds the test's own temporary directory.
    qputenv("ORV_CONFIG_DIR", QFile::encodeName(dir.path()));
    settings = std::make_unique<orv::SettingsIni>(dir.filePath(QStringLiteral("ORV.ini")));
    // Written before DMCreate runs below, so the data module starts with this setting off.
    settings->writeBool(QStringLiteral("Settings"), QStringLiteral("USDKursQueryOnStartup"), false);
    errors = std::make_unique<ErrorRecorder>();

    exec(QStringLiteral("INSERT INTO ZZTAM (KOD, NAME) VALUES ('10130010', 'Тестовый пост')"));
    exec(QStringLiteral("INSERT INTO ZZTAM (KOD, NAME) VALUES ('10216100', 'Другой пост')"));
    // Keys come from the generators rather than fixed numbers, and are kept in org and dog for the
    // later inserts and for the Jump in refreshLists.
    org = scalar(QStringLiteral("SELECT GEN_ID(GEN_ORGANIZATION, 1) FROM RDB$DATABASE")).toInt();
    exec(QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (:I, 'ООО Ромашка')"),
         {{"I", org}});
    dog = scalar(QStringLiteral("SELECT GEN_ID(GEN_DOGOVOR, 1) FROM RDB$DATABASE")).toInt();
    exec(QStringLiteral(
             "INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (:I, :O, 'Д-1', '02')"),
         {{"I", dog}, {"O", org}});
    // The card key is text; the same value keys the UCHCARD row and is the card the GTD row points
    // at.
    card = QStringLiteral("0000001/030326");
    exec(QStringLiteral("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG, UCHCARD_DATE, ARCHIVED) VALUES (:C, :D, "
                        "DATE '2026-03-02', 0)"),
         {{"C", card}, {"D", dog}});
    exec(QStringLiteral("INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE) VALUES (:G, :C, DATE '2026-03-03')"),
         {{"G", kGtd}, {"C", card}});

    // The hooks are moved into the module at construction, so they must be complete here; today is
    // fixed so any date the module takes as today is the same on every run.
    orv::dm::TDM::Context hooks;
    hooks.timers = orv::test::manualTimers;
    hooks.today = [] { return QDate(2026, 3, 10); };
    dm = std::make_unique<orv::dm::TDM>(att(), *settings, std::move(hooks));
    orv::test::RecordingProgress progress;
    // DMCreate runs only after every row above exists, and refreshLists then makes the declaration
    // current.
    dm->DMCreate(progress);
    refreshLists();

    // env keeps raw pointers to dm, ask and pickers, all fixture members, so it is valid only
    // while the test runs.
    env.context = RecordContextOf(*dm, *settings, answers);
    env.dm = dm.get();
    env.ask = &ask;
    env.pickers = &pickers;
}

void PaymentsDb::TearDown() {
    // Reverse of the order of creation in SetUp, so errors outlives dm.
    dm.reset();
    errors.reset();
}

void PaymentsDb::refreshLists() {
    dm->qOrganiz->reopen();
    // The test stops unless Jump over org, dog and card returns 3; the lists reopened next read
    // whatever that makes current.
    ASSERT_EQ(dm->cascade().Jump(org, dog, card), 3);
    for (orv::data::Query* q : {dm->qPP, dm->qZP, dm->tKodTam})
        q->reopen();
    // Either check stops the test at once, so no later step runs against a declaration other than
    // kGtd.
    ASSERT_FALSE(dm->qGetGTD->isEmpty());
    ASSERT_EQ(dm->qGetGTD->currentRecord().value(QStringLiteral("ID_GTD")).toString(), kGtd);
}

void PaymentsDb::receive(const char* amount) {
    // Every call inserts the same number, date and attribute for org; only the amount differs.
    exec(
        QStringLiteral("INSERT INTO OPER_IN (NUM_PP_PKO, DATE_PP_PKO, ID_ORGANIZ, SUMMA_PP_PKO, ATTR_PP_PKO) "
                       "VALUES ('1', DATE '2026-03-01', :O, :S, 'П/П')"),
        {{"O", org}, {"S", d(amount)}});
}

void PaymentsDb::addPP(const QString& number, const QDate& date, const char* summa, const QString& kodTam) {
    // The header's default kodTam is '10130', the filter the dialog tests then expect the order
    // picker to receive.
    exec(QStringLiteral("INSERT INTO PP (PP_NUMBER, PP_DATE, SUMMA, KOD_TAM) VALUES (:N, :D, :S, :K)"),
         {{"N", number}, {"D", date}, {"S", d(summa)}, {"K", kodTam}});
}

void PaymentsDb::addZP(const QString& number, const QDate& date, const char* summa) {
    // Unlike addPP, the customs code is fixed at '10130' here.
    exec(QStringLiteral("INSERT INTO ZP (ZP_NUMBER, ZP_DATE, SUMMA, KOD_TAM) VALUES (:N, :D, :S, '10130')"),
         {{"N", number}, {"D", date}, {"S", d(summa)}});
}

void PaymentsDb::addDollarRate(const QDate& date, const char* rate) {
    // Currency '840' and EDINIC 1 are fixed; only the date and the rate vary.
    exec(QStringLiteral("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (:D, '840', :K, 1)"),
         {{"D", date}, {"K", d(rate)}});
}

int PaymentsDb::addRubPayment(int whoPaid, const char* tamproc, const char* nds) {
    // The key is taken from the generator first, so it can be both inserted and returned for later
    // lookups by ID_RPAY.
    const int id = scalar(QStringLiteral("SELECT GEN_ID(GEN_PAY_RUBLE, 1) FROM RDB$DATABASE")).toInt();
    exec(QStringLiteral("INSERT INTO PAY_RUBLE (ID_RPAY, ID_GTD, R_WHOPAID, R_TAMPROC, R_NDS) VALUES (:I, "
                        ":G, :W, :T, :N)"),
         {{"I", id}, {"G", kGtd}, {"W", whoPaid}, {"T", d(tamproc)}, {"N", d(nds)}});
    return id;
}

int PaymentsDb::addValPayment(int whoPaid, const char* tamproc, const char* nds) {
    // Same steps as addRubPayment, over PAY_VALUTE and its own generator.
    const int id = scalar(QStringLiteral("SELECT GEN_ID(GEN_PAY_VALUTE, 1) FROM RDB$DATABASE")).toInt();
    exec(QStringLiteral("INSERT INTO PAY_VALUTE (ID_VPAY, ID_GTD, V_WHOPAID, V_TAMPROC, V_NDS) VALUES (:I, "
                        ":G, :W, :T, :N)"),
         {{"I", id}, {"G", kGtd}, {"W", whoPaid}, {"T", d(tamproc)}, {"N", d(nds)}});
    return id;
}

} // namespace orv::accounting::test
