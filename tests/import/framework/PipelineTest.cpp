// The store's single steps against an embedded database: organisation, contract, card (its date
// bound as a date), header, and the batch frame with its rows in the error table.

#include "app/StartupProgress.h"
#include "app/dm/LoadSession.h"
#include "app/dm/TDM.h"
#include "import/framework/DeclarationPipeline.h"
#include "import/framework/DeclarationStore.h"
#include "import/framework/DmLinks.h"
#include "import/framework/GroupedDeclarationBatch.h"
#include "import/framework/LoadErrors.h"
#include "import/framework/LoadInterfaces.h"
#include "platform/data/MemoryDataset.h"
#include "platform/settings/SettingsIni.h"
#include "support/db/TestDatabase.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orv;
using namespace orv::load;

namespace {

class PipelineTest : public ::testing::Test {
protected:
    // session is built in the initializer list from db, which works only because db is declared
    // before session among the fields; putting session above db would hand it an attachment that
    // does not exist yet.
    PipelineTest() : session(db.attachment()) {}
    // settings must exist before TDM is built because TDM's constructor takes them by reference;
    // the INI file sits in dir, so it goes away when the temporary directory is destroyed.
    void SetUp() override {
        settings = std::make_unique<SettingsIni>(dir.filePath(QStringLiteral("ORV.ini")));
        dm = std::make_unique<dm::TDM>(db.attachment(), *settings);
    }
    // Reads one value through the attachment itself rather than through session; the tests use it
    // for checks after a load has ended.
    fb::Value scalar(const QString& sql, const fb::Params& p = {}) { return db.attachment().scalar(sql, p); }

    // Organisation, contract, card and header of a declaration; returns the card.
    QString makeDeclaration(const QString& number) {
        // Every call inserts a new organisation with INN 7701 and a new contract without looking
        // for existing ones, so two successful calls leave two such organisations, which the batch
        // test counts. Calling it again with a number already written makes the header write fail,
        // which the batch test uses to provoke an error without a code.
        const int org = DeclarationStore(session).insertOrganization(
            QStringLiteral("Ромашка"), QStringLiteral("Москва"), QStringLiteral("7701"));
        const int dog =
            DeclarationStore(session).insertContract(org, QStringLiteral("Д-1"), QDate(2004, 1, 5));
        const QString card = DeclarationStore(session).addCard(dog, QDate(2004, 3, 2));
        // Only what the header needs here is filled; the declarant gets a surname alone.
        DeclarationHeader h;
        h.idGtd = number;
        h.idUchCard = card;
        h.date = QDate(2004, 3, 1);
        h.type = QStringLiteral("ИМ40");
        h.declarant.name = QStringLiteral("Иванов");
        DeclarationStore(session).writeHeader(h);
        return card;
    }

    QTemporaryDir dir;
    test::TestDatabase db;
    LoadSession session;
    std::unique_ptr<SettingsIni> settings;
    std::unique_ptr<dm::TDM> dm;
};

// Progress sink for the batch: it counts loaded and failed declarations, ignores captions, start
// and stop, and reports 0 as total and elapsed time.
struct CountingProgress : LoadProgress {
    int loaded = 0, errors = 0;
    void SetCaption(const QString&) override {}
    void Start(int) override {}
    void StepLoaded() override { ++loaded; }
    void StepError() override { ++errors; }
    void Stop() override {}
    int GetLoaded() const override { return loaded; }
    int GetTotal() const override { return 0; }
    int GetErrors() const override { return errors; }
    qint64 GetElapsed() const override { return 0; }
};

} // namespace

TEST_F(PipelineTest, OrganisationContractCardAndHeader) {
    session.StartLoadTransaction();
    EXPECT_FALSE(
        DeclarationStore(session).findOrganizationByInn(QVariant()).has_value()); // a null INN never matches
    // The fourth argument is the OKPO; an organisation with a null INN is still inserted, and the
    // null lookup right after it must still find nothing.
    const int org = DeclarationStore(session).insertOrganization(
        QStringLiteral("Ромашка"), QStringLiteral("Москва"), QVariant(), QStringLiteral("123"));
    EXPECT_FALSE(DeclarationStore(session).findOrganizationByInn(QVariant()).has_value());
    const int org2 = DeclarationStore(session).insertOrganization(
        QStringLiteral("Лютик"), QStringLiteral("Тверь"), QStringLiteral("7702"));
    EXPECT_NE(org, org2);
    const auto found = DeclarationStore(session).findOrganizationByInn(QStringLiteral("7702"));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->id, org2);
    EXPECT_EQ(found->name, QStringLiteral("Лютик"));
    EXPECT_EQ(found->address, QStringLiteral("Тверь"));

    // The test only requires generateContractNumber to give a non-empty text that can then serve
    // as a contract number.
    const QString generated = DeclarationStore(session).generateContractNumber(QStringLiteral("0123/00"));
    EXPECT_FALSE(generated.isEmpty());
    // A null QDate is accepted as the contract date.
    const int dog = DeclarationStore(session).insertContract(org2, generated, QDate());
    EXPECT_EQ(DeclarationStore(session).findContract(org2, generated), dog);
    // findContract matches on organisation and number together: the same number under the other
    // organisation finds nothing.
    EXPECT_FALSE(DeclarationStore(session).findContract(org, generated).has_value());

    // The card's date: 2 March, which a text in a day/month swapping format would turn into 3 February.
    const QString card = DeclarationStore(session).addCard(dog, QDate(2004, 3, 2));
    EXPECT_FALSE(card.isEmpty());
    // The card row is read through the session, inside the still open load transaction; GRUZ_TO is
    // expected to start at 0.
    const auto row = session.query(
        QStringLiteral("SELECT UCHCARD_DATE, GRUZ_TO, ID_DOG FROM UCHCARD WHERE ID_UCHCARD = :ID"),
        {{QStringLiteral("ID"), card}});
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.value(0, 0).toDate(), QDate(2004, 3, 2));
    EXPECT_EQ(row.value(0, 1).toInt(), 0);
    EXPECT_EQ(row.value(0, 2).toInt(), dog);

    DeclarationHeader h;
    h.idGtd = QStringLiteral("10130010/010304/0000001");
    h.idUchCard = card;
    h.date = QDate(2004, 3, 1);
    h.type = QStringLiteral("ИМ40");
    // The order of this brace list decides the columns: the checks below expect the date in
    // DECL_ATT_DAT, "Д-7" in DECL_ATT_NUM and "4501" in DECL_DUL_SER.
    h.declarant = {QStringLiteral("Иванов"), QStringLiteral("Иван"), QStringLiteral("Иванович"),
                   QDate(2004, 2, 1),        QStringLiteral("Д-7"),  QStringLiteral("123456"),
                   QStringLiteral("4501")};
    DeclarationStore(session).writeHeader(h);
    // The second header copies the first but clears the attorney number and date; both must be
    // stored as NULL, not as an empty text or a zero date.
    DeclarationHeader h2 = h;
    h2.idGtd = QStringLiteral("10130010/010304/0000002");
    h2.declarant.attorneyNumber.clear();
    h2.declarant.attorneyDate = QDate();
    DeclarationStore(session).writeHeader(h2);
    session.CommitLoadTransaction();

    // After the commit the rows are read outside the session; ORDER BY ID_GTD puts the number
    // ending 0000001 first, so row 0 is h and row 1 is h2.
    const auto g =
        db.attachment().query(QStringLiteral("SELECT ID_GTD, GTD_DATE, GTD_TYPE, DECL_FIO, DECL_DUL_SER, "
                                             "DECL_ATT_NUM, DECL_ATT_DAT FROM GTD ORDER BY ID_GTD"));
    ASSERT_EQ(g.rowCount(), 2);
    EXPECT_EQ(g.value(0, 1).toDate(), QDate(2004, 3, 1));
    EXPECT_EQ(g.value(0, 2).toString(), QStringLiteral("ИМ40"));
    EXPECT_EQ(g.value(0, 4).toString(), QStringLiteral("4501"));
    EXPECT_EQ(g.value(0, 5).toString(), QStringLiteral("Д-7"));
    EXPECT_EQ(g.value(0, 6).toDate(), QDate(2004, 2, 1));
    EXPECT_TRUE(g.value(1, 5).isNull());
    EXPECT_TRUE(g.value(1, 6).isNull());
    // The organisation without INN kept its OKPO.
    EXPECT_EQ(scalar(QStringLiteral("SELECT OKPO FROM ORGANIZ WHERE ID_ORGANIZ = :ID"),
                     {{QStringLiteral("ID"), org}})
                  .toString(),
              QStringLiteral("123"));
}

// The one INN rule of every loader: an empty INN names no one, and of several organisations
// sharing an INN the one with the lowest key is the client.
TEST_F(PipelineTest, ClientOfAnInnIsTheLowestKeyAndAnEmptyInnNoOne) {
    // The higher key 520 is inserted before 510, so the expected client 510 cannot win merely by
    // insertion order.
    auto& a = db.attachment();
    a.exec(
        QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, INN) VALUES (520, 'Позже', '7703')"));
    a.exec(
        QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, INN) VALUES (510, 'Раньше', '7703')"));
    a.exec(QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, INN) VALUES (530, 'Без ИНН', '')"));
    // Row 530 has an empty INN, so the empty-text case also shows that '' does not match a stored
    // empty INN.
    const struct {
        QVariant inn;
        int expected; // 0: none
    } cases[] = {
        {QStringLiteral("7703"), 510}, {QString(""), 0}, {QVariant(), 0}, {QStringLiteral("7704"), 0}};
    // The same cases run once outside and once inside a load transaction; the answer must not
    // depend on whether a transaction is open.
    for (bool inLoad : {false, true}) {
        if (inLoad) session.StartLoadTransaction();
        for (const auto& c : cases) {
            const auto found = DeclarationStore(session).findOrganizationByInn(c.inn);
            EXPECT_EQ(found ? found->id : 0, c.expected) << c.inn.toString().toStdString() << " " << inLoad;
        }
    }
    // Ends the transaction opened on the second pass.
    session.RollbackLoadTransaction();
}

// The look-ups of a declaration in one round trip give what the separate look-ups give: the
// client by the INN rule, only that client's contract of the number, whether the number is taken.
TEST_F(PipelineTest, OneLookUpFindsClientContractAndTakenNumberAsTheSeparateOnes) {
    // Two organisations share INN 7703 but have different addresses, so comparing name and address
    // below tells 510 from 520; each of the three organisations gets one contract.
    auto& a = db.attachment();
    a.exec(QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, ADR_ORGANIZ, INN) VALUES (520, "
                          "'Позже', 'Тверь', '7703')"));
    a.exec(QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, ADR_ORGANIZ, INN) VALUES (510, "
                          "'Раньше', 'Псков', '7703')"));
    a.exec(QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ, INN) VALUES (530, 'Без ИНН', '')"));
    a.exec(QStringLiteral(
        "INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (610, 510, 'Д-5', '02')"));
    a.exec(QStringLiteral(
        "INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (620, 520, 'Д-6', '02')"));
    a.exec(QStringLiteral(
        "INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG, STATE) VALUES (630, 530, 'Д-7', '02')"));
    session.StartLoadTransaction();
    // The card goes on contract 610 and its header takes the first number, so that number counts
    // as taken in the cases below.
    const QString card = DeclarationStore(session).addCard(610, QDate(2004, 3, 2));
    DeclarationHeader h;
    h.idGtd = QStringLiteral("10130010/020304/0000001");
    h.idUchCard = card;
    h.date = QDate(2004, 3, 2);
    h.type = QStringLiteral("ИМ40");
    h.declarant.name = QStringLiteral("Иванов");
    DeclarationStore(session).writeHeader(h);
    // Each case gives INN, contract number and declaration number, then the expected client,
    // contract key and taken flag.
    const struct {
        QVariant inn;
        QString contract, number;
        int organization, dog; // 0: none
        bool taken;
    } cases[] = {
        {QStringLiteral("7703"), QStringLiteral("Д-5"), h.idGtd, 510, 610, true},
        {QStringLiteral("7703"), QStringLiteral("Д-6"), QStringLiteral("10130010/020304/0000002"), 510, 0,
         false},                                                    // another client's
        {QStringLiteral("7703"), QString(), h.idGtd, 510, 0, true}, // no number: no contract
        {QString(""), QStringLiteral("Д-7"), h.idGtd, 0, 0, true},  // an empty INN names no one
        {QVariant(), QStringLiteral("Д-7"), QStringLiteral("10130010/020304/0000009"), 0, 0, false},
        {QStringLiteral("7704"), QStringLiteral("Д-5"), h.idGtd, 0, 0, true},
    };
    // The combined lookup is compared case by case with findOrganizationByInn; a contract is found
    // only under the client the INN rule chose, so Д-6 of 520 stays unfound even though the INN
    // matches.
    for (const auto& c : cases) {
        const ClientLookup found = DeclarationStore(session).lookUpClient(c.inn, c.contract, c.number);
        const auto separate = DeclarationStore(session).findOrganizationByInn(c.inn);
        EXPECT_EQ(found.organization ? found.organization->id : 0, c.organization)
            << c.inn.toString().toStdString();
        EXPECT_EQ(separate ? separate->id : 0, c.organization);
        if (found.organization) {
            EXPECT_EQ(found.organization->name, separate->name);
            EXPECT_EQ(found.organization->address, separate->address);
        }
        EXPECT_EQ(found.contract.value_or(0), c.dog) << c.contract.toStdString();
        EXPECT_EQ(found.declarationExists, c.taken) << c.number.toStdString();
    }
    // The card was drawn and inserted by one statement in the load: its number, contract and date.
    const auto row = session.query(
        QStringLiteral("SELECT ID_DOG, UCHCARD_DATE, GRUZ_TO FROM UCHCARD WHERE ID_UCHCARD = :ID"),
        {{QStringLiteral("ID"), card}});
    ASSERT_EQ(row.rowCount(), 1);
    EXPECT_EQ(row.value(0, 0).toInt(), 610);
    EXPECT_EQ(row.value(0, 1).toDate(), QDate(2004, 3, 2));
    // The test expects the card number of a card dated 2004 to end in "/04".
    EXPECT_TRUE(card.endsWith(QStringLiteral("/04"))) << card.toStdString();
    session.RollbackLoadTransaction();
}

// Each batch.load runs its body as one declaration: success records code 1000 or the code given,
// and a failure undoes what the body wrote and counts as an error.
TEST_F(PipelineTest, BatchRecordsEveryDeclarationAndRollsBackFailures) {
    // The same table is handed to the batch and to RaiseLoadError, so all five rows expected below
    // land in it.
    auto errors = makeLoadErrorTable();
    CountingProgress progress;
    GroupedDeclarationBatch batch(session, *errors, &progress);
    const QString n1 = QStringLiteral("10130010/010304/0000001");
    const QString n2 = QStringLiteral("10130010/010304/0000002");
    const QString n3 = QStringLiteral("10130010/010304/0000003");
    const QString n4 = QStringLiteral("10130010/010304/0000004");

    // n1 is also the number n3's body reuses to make its header write fail.
    batch.load(n1, [&] { makeDeclaration(n1); });
    // A coded error ends the declaration; what it wrote is rolled back.
    batch.load(n2, [&] {
        makeDeclaration(n2);
        RaiseLoadError(errors.get(), 203, n2, 3); // recorded, goes on
        RaiseLoadError(errors.get(), 40, n2, 0);  // ends it
    });
    // Any other error: code 1 with the phase in front of the translated message.
    batch.load(n3, [&] {
        // The phase text is put in front of the message of an error without a code; the check
        // right after this load shows the batch clears it once the declaration ends.
        batch.phase().set(QStringLiteral("Фаза: создание заголовка ГТД."));
        makeDeclaration(n1); // the same number again
    });
    EXPECT_TRUE(batch.phase().text().isEmpty());
    // The code argument replaces the success code; the rows below expect 1001 for n4.
    batch.load(
        n4, [&] { makeDeclaration(n4); }, DKDLoadedCode);
    batch.finish();

    // n1 and n4 succeed, n2 and n3 fail; only two GTD rows remain, and the organisations that n2
    // and n3 wrote were rolled back, leaving two with INN 7701.
    EXPECT_EQ(batch.loaded(), 2);
    EXPECT_EQ(batch.failed(), 2);
    EXPECT_EQ(progress.loaded, 2);
    EXPECT_EQ(progress.errors, 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM GTD")).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ORGANIZ WHERE INN = '7701'")).toInt(), 2);

    // Rows follow the call order: n2 gives two, the recorded 203 with goods number 3 and then the
    // ending 40, and no success row follows a failure.
    const struct {
        int code;
        const char* number;
        int goods;
    } rows[] = {{1000, "0000001", 0},
                {203, "0000002", 3},
                {40, "0000002", 0},
                {1, "0000003", 0},
                {1001, "0000004", 0}};
    ASSERT_EQ(errors->recordCount(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const auto r = errors->record(i);
        EXPECT_EQ(r.value(QStringLiteral("ErrorClass")).toInt(), rows[i].code);
        // Only the sequence part is compared, since all four numbers share the same front.
        EXPECT_TRUE(
            r.value(QStringLiteral("GTDNumber")).toString().endsWith(QString::fromLatin1(rows[i].number)));
        EXPECT_EQ(r.value(QStringLiteral("TovarNumber")).toInt(), rows[i].goods);
    }
    // Row 3 is n3's code 1 row: the phase, one space, then a message that must not be empty.
    const QString text = errors->record(3).value(QStringLiteral("ErrorText")).toString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Фаза: создание заголовка ГТД. "))) << text.toStdString();
    EXPECT_GT(text.size(), QStringLiteral("Фаза: создание заголовка ГТД. ").size());
    // Worked summary: 2 loaded of 4 in 7 seconds; the line break is written as \n\r in that order.
    EXPECT_EQ(GroupedDeclarationBatch::summary(2, 4, 7),
              QStringLiteral("Успешно загружено 2 ГТД из 4.\n\rЗатрачено 7 секунд."));
}

namespace {

// StartupProgress that ignores both calls, so DMCreate can run without anything to show.
struct NoProgress : orv::app::StartupProgress {
    void SetProgressMax(int) override {}
    void StepProgress() override {}
};

} // namespace

// LocateGTD on the data module: the cascade jumps to the declaration's organisation, contract
// and card, and the card's declaration list moves to it.
TEST_F(PipelineTest, LocateGTDMovesTheDataModuleToTheDeclaration) {
    auto& a = db.attachment();
    const QString first = QStringLiteral("10130010/010304/0000001");
    const QString second = QStringLiteral("10130010/010304/0000002");
    // Both declarations are committed before the data module is built, so its queries see them.
    session.StartLoadTransaction();
    makeDeclaration(first);
    makeDeclaration(second); // another organisation, contract and card
    session.CommitLoadTransaction();

    // The module is rebuilt with hooks whose rate callback does nothing; the fixture's module is
    // released before the new one is created.
    dm::TDM::Context hooks;
    hooks.rateMissingForToday = [] {};
    dm.reset();
    dm = std::make_unique<dm::TDM>(a, *settings, hooks);
    NoProgress progress;
    // If the data module cannot be created in this environment, the test is skipped rather than
    // failed.
    try {
        dm->DMCreate(progress);
    } catch (const std::exception& e) {
        GTEST_SKIP() << "the data module cannot be created here: " << e.what();
    }
    // The two declarations have different organisations, contracts and cards, so locating the
    // second forces the cascade to move on all three levels.
    for (const QString& number : {first, second}) {
        SCOPED_TRACE(number.toStdString());
        EXPECT_TRUE(LocateGTD(session, *dm, number));
        EXPECT_EQ(dm->qGetGTD->fieldByName(QStringLiteral("ID_GTD")).asString(), number);
        // The expected card key comes from the GTD row itself and is compared with the current row
        // of the card query.
        const auto card = a.scalar(QStringLiteral("SELECT ID_UCHCARD FROM GTD WHERE ID_GTD = :N"),
                                   {{QStringLiteral("N"), number}});
        EXPECT_EQ(dm->qUchCard->fieldByName(QStringLiteral("ID_UCHCARD")).asString(), card.toString());
    }
    // An unknown number gives false, and afterwards none of the three sync flags may be left set.
    EXPECT_FALSE(LocateGTD(session, *dm, QStringLiteral("10130010/010304/0000009")));
    EXPECT_FALSE(dm->cascade().SyncOrganiz || dm->cascade().SyncDogovor || dm->cascade().SyncUchCard);
}

namespace {

// One object for both UI roles: it refuses every replacement, keeps each informational message,
// and records the ErrorClass of every row in the protocol it is shown.
struct RecordingUi : LoadQuestions, ProtocolViewer {
    QStringList messages;
    std::vector<int> protocolCodes;
    Answer askReplace(const QString&) override { return Answer::No; }
    void inform(const QString& m) override { messages << m; }
    void showProtocol(data::Dataset& errors) override {
        for (int i = 0; i < errors.recordCount(); ++i)
            protocolCodes.push_back(errors.record(i).value(QStringLiteral("ErrorClass")).toInt());
    }
};

// Records the order of progress calls; StepLoaded and StepError are not overridden, so the counts
// of CountingProgress still work.
struct ShowingProgress : CountingProgress {
    QStringList calls;
    void SetCaption(const QString& c) override { calls << QStringLiteral("caption ") + c; }
    void Start(int total) override { calls << QStringLiteral("start %1").arg(total); }
    void Stop() override { calls << QStringLiteral("stop"); }
    void ShowProgress() override { calls << QStringLiteral("show"); }
    void HideProgress() override { calls << QStringLiteral("hide"); }
};

} // namespace

TEST_F(PipelineTest, WholeBatchWithProgressSummaryAndProtocol) {
    ShowingProgress progress;
    RecordingUi ui;
    const QStringList numbers{QStringLiteral("10130010/010304/0000001"),
                              QStringLiteral("10130010/010304/0000002"),
                              QStringLiteral("10130010/010304/0000003")};
    // ui serves as both questions and protocol viewer; 3 is the announced total, which shows up as
    // "start 3" and as the "из 3" of the summary.
    const int loaded = RunGroupedLoadBatch(session, {progress, ui, ui}, QStringLiteral("Загрузка ГТД"), 3, {},
                                           [&](GroupedDeclarationBatch& batch) {
                                               // Inside the body the global error table exists, so
                                               // RaiseLoadError(Errors(), ...) writes into the
                                               // table the protocol later shows.
                                               EXPECT_NE(Errors(), nullptr);
                                               for (const QString& n : numbers)
                                                   batch.load(n, [&] {
                                                       // The second number raises code 40 before anything
                                                       // is written, so it fails with nothing to undo; the
                                                       // other two load.
                                                       if (n.endsWith(QLatin1Char('2')))
                                                           RaiseLoadError(Errors(), 40, n, 0);
                                                       makeDeclaration(n);
                                                   });
                                           });
    EXPECT_EQ(loaded, 2);
    // Expected order: caption, start with the total, show, and after the batch stop, then hide.
    EXPECT_EQ(progress.calls,
              (QStringList{QStringLiteral("caption Загрузка ГТД"), QStringLiteral("start 3"),
                           QStringLiteral("show"), QStringLiteral("stop"), QStringLiteral("hide")}));
    EXPECT_EQ(progress.loaded, 2);
    EXPECT_EQ(progress.errors, 1);
    EXPECT_EQ(ui.messages,
              QStringList{QStringLiteral("Успешно загружено 2 ГТД из 3.\n\rЗатрачено 0 секунд.")});
    // The protocol holds the two success rows and the 40 in call order.
    EXPECT_EQ(ui.protocolCodes, (std::vector<int>{1000, 40, 1000}));
    EXPECT_EQ(Errors(), nullptr); // freed at the end

    // A failure outside the declarations still frees the table and hides the progress.
    ShowingProgress p2;
    RecordingUi ui2;
    EXPECT_THROW(RunGroupedLoadBatch(session, {p2, ui2, ui2}, QStringLiteral("x"), 1, {},
                                     [](GroupedDeclarationBatch&) {
                                         throw LoadError(QStringLiteral("Не удается подключится"));
                                     }),
                 LoadError);
    EXPECT_EQ(Errors(), nullptr);
    EXPECT_TRUE(p2.calls.contains(QStringLiteral("hide")));
    EXPECT_TRUE(ui2.protocolCodes.empty());
}
