/*
 * Creates the data module against a test database and checks its start-up. The datasets open in a
 * fixed step order reported through progress and the trace, with two only prepared. The cascade
 * timers switch from the start-up interval to the configured one, and the chain stands on the
 * first rows. Other tests cover field rules of the open datasets, routines on the main connection,
 * card payments and the start-up rate check. Further tests cover missing rights, an error that
 * ends creation, the createDataModule entry point, and reading lists again after a reconnect.
 */
#include "DmFixture.h"

#include "app/AppDatabase.h"
#include "app/AppException.h"
#include "app/dm/CardPayments.h"
#include "platform/data/Query.h"
#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "platform/fb/Transaction.h"
#include "platform/settings/SettingsIni.h"

#include <gtest/gtest.h>

using namespace orv::dm;
using namespace orv::dmtest;

namespace {

// The names traced for the datasets, in step order.
QStringList openedNames(const QStringList& trace) {
    QStringList names;
    for (const QString& line : trace) {
        // Each traced open line holds the marker followed by the dataset's name. The 8 is the
        // marker's length with its two spaces, so mid yields just the name, and lines without the
        // marker are skipped.
        const int at = line.indexOf(QStringLiteral(" открыт "));
        if (at >= 0) names << line.mid(at + 8);
    }
    return names;
}

// The 45 datasets in the order DMCreate handles them. Step numbers in the tests count from 1 in
// this list, such as 17 for qPayRub and 31 for qDoBF, and an ended creation is checked against a
// prefix of it.
const QStringList kStepNames = {"qOrganiz",
                                "qOrganizScroll",
                                "qOrganizVB",
                                "qDogovor",
                                "qDogovorScroll",
                                "tOtpravit",
                                "tPerevoz",
                                "qOrganizLookup",
                                "qUchCard",
                                "qUchCardScroll",
                                "qTovUchCard",
                                "qDocUchCard",
                                "qUchCardCodes",
                                "qTovSklad",
                                "qGetGTD",
                                "qGTD",
                                "qPayRub",
                                "qPayVal",
                                "qGTDTov",
                                "qPP",
                                "qZP",
                                "qVirtBillDebit",
                                "qVirtBillCredit",
                                "qDogovorLookup",
                                "qStorOrg",
                                "qStOrgNameLookup",
                                "qStOrgUslLookup",
                                "tComissCatalog",
                                "qComiss",
                                "qUCUsl",
                                "qDoBF",
                                "qBFReport",
                                "tDogType",
                                "tTransport",
                                "tDogState",
                                "tPayType",
                                "tBlankTypes",
                                "tUchCardCode",
                                "qGTDBlanksCand",
                                "qGTDBlanksCandAll",
                                "qGTDBlanksSost",
                                "tKodTam",
                                "tDeclarants",
                                "tree",
                                "codes2"};

} // namespace

// The settings ask for a Timer of 700. While StartingUp is true the timers run at the start-up
// interval of 300, and they take 700 only once DMCreate has finished, with all three stopped.
TEST(DmCreate, OpensTheDatasetsInStepOrderAndPreparesTwo) {
    DmFixture f;
    f.settings->writeInteger(QStringLiteral("Settings"), QStringLiteral("Timer"), 700);
    auto dm = f.makeModule();
    EXPECT_TRUE(dm->StartingUp());
    EXPECT_EQ(dm->cascade().QTimerOrg().interval(), 300);
    RecordingProgress progress;
    dm->DMCreate(progress);

    EXPECT_EQ(progress.max, 45);
    EXPECT_EQ(progress.steps, 45);
    ASSERT_GE(f.traceLines.size(), 3);
    EXPECT_EQ(f.traceLines[0], QStringLiteral("<bind>")); // the main window binds itself first
    EXPECT_EQ(f.traceLines[1], QStringLiteral("After dbORV.Connected := true"));
    EXPECT_TRUE(f.traceLines[2].endsWith(QStringLiteral(" Начало открытия запросов при запуске")));
    // Each step's name is traced, the two prepared-only datasets included, so the whole list
    // matches.
    EXPECT_EQ(openedNames(f.traceLines), kStepNames);

    int open = 0;
    for (const auto& [name, q] : dm->startupOrder()) {
        // qDoBF and qBFReport are only prepared at start-up; every other entry of startupOrder
        // must be active.
        const bool preparedOnly = name == QLatin1String("qDoBF") || name == QLatin1String("qBFReport");
        EXPECT_EQ(q->isActive(), !preparedOnly) << name.toStdString();
        open += q->isActive();
    }
    EXPECT_TRUE(dm->qPaysRub->isActive()); // step 17 opens it with qPayRub
    // The expected 44 is the active entries of startupOrder plus qPaysRub, which has no name of
    // its own among the steps.
    EXPECT_EQ(open + 1, 44);

    EXPECT_FALSE(dm->StartingUp());
    EXPECT_EQ(dm->cascade().QTimerOrg().interval(), 700);
    EXPECT_EQ(dm->cascade().QTimerDog().interval(), 700);
    EXPECT_EQ(dm->cascade().QTimerUch().interval(), 700);
    EXPECT_FALSE(dm->cascade().QTimerOrg().isActive());
    EXPECT_FALSE(dm->cascade().QTimerDog().isActive());
    EXPECT_FALSE(dm->cascade().QTimerUch().isActive());

    // The chain stands on the first organisation, contract and card.
    EXPECT_EQ(dm->qOrganiz->fieldByName(QStringLiteral("NAME_ORGANIZ")).asString(), QStringLiteral("Альфа"));
    EXPECT_EQ(columnTexts(*dm->qDogovor, QStringLiteral("NUM_DOG")), QStringList({"D10", "D11"}));
    EXPECT_EQ(columnTexts(*dm->qUchCard, QStringLiteral("ID_UCHCARD")), QStringList({"K10-1", "K10-2"}));
    EXPECT_EQ(columnTexts(*dm->qGetGTD, QStringLiteral("ID_GTD")), QStringList({kG1}));
    EXPECT_EQ(columnTexts(*dm->qPayRub, QStringLiteral("ID_RPAY")), QStringList({"501"}));
    EXPECT_EQ(dm->cascade().comboText(BrowseCascade::Level::Organiz), QStringLiteral("Альфа"));
}

TEST(DmCreate, FieldRulesOnTheOpenDatasets) {
    DmFixture f;
    auto dm = f.makeModule();
    RecordingProgress progress;
    dm->DMCreate(progress);

    // UCHCNT: the cards of each contract.
    EXPECT_EQ(columnTexts(*dm->qDogovor, QStringLiteral("UCHCNT")), QStringList({"2", "1"}));
    EXPECT_EQ(dm->qDogovor->fieldByName(QStringLiteral("NAME_DOGTYPE")).asString(),
              QStringLiteral("Таможенное оформление"));
    // NAME of the receivers' list.
    ASSERT_TRUE(dm->qOrganizLookup->locate(QStringLiteral("ID_ORGANIZ"), 2));
    EXPECT_EQ(dm->qOrganizLookup->fieldByName(QStringLiteral("NAME")).asString(),
              QStringLiteral("Бета Тверь"));
    // NAME_VAL of the commission items through the catalogue.
    EXPECT_EQ(columnTexts(*dm->qComiss, QStringLiteral("NAME_VAL")), QStringList({"USD"}));

    // The invoice numbers: NUM_BF20 fills an empty NUM_BF, NUM_BF fills an empty NUM_BF20.
    dm->qVirtBillCredit->append();
    dm->qVirtBillCredit->fieldByName(QStringLiteral("NUM_BF20")).setValue(QStringLiteral("2024/0012345"));
    // Example: 2024/0012345 entered into NUM_BF20 fills the empty NUM_BF with 2024012345.
    EXPECT_EQ(dm->qVirtBillCredit->fieldByName(QStringLiteral("NUM_BF")).asString(),
              QStringLiteral("2024012345"));
    // cancel drops the appended row, so the next append starts with both numbers empty.
    dm->qVirtBillCredit->cancel();
    dm->qVirtBillCredit->append();
    dm->qVirtBillCredit->fieldByName(QStringLiteral("NUM_BF")).setValue(QStringLiteral("77"));
    EXPECT_EQ(dm->qVirtBillCredit->fieldByName(QStringLiteral("NUM_BF20")).asString(), QStringLiteral("77"));
    // NUM_BF already holds 77, so a new NUM_BF20 leaves it unchanged.
    dm->qVirtBillCredit->fieldByName(QStringLiteral("NUM_BF20")).setValue(QStringLiteral("ABCDEFGHIJKLM"));
    EXPECT_EQ(dm->qVirtBillCredit->fieldByName(QStringLiteral("NUM_BF")).asString(), QStringLiteral("77"));
    dm->qVirtBillCredit->cancel();

    // The balance label of the current organisation.
    EXPECT_EQ(dm->balanceLabelColor(Qt::black), QColor(Qt::black));
    f.database.attachment().exec(
        QStringLiteral("UPDATE ORGANIZ_VB SET VIRT_SUMMA = -0.01 WHERE ID_ORGANIZ = 1"));
    int changes = 0;
    QObject::connect(dm.get(), &TDM::balanceChanged, [&] { ++changes; });
    TDM::ReopenQuery(*dm->qOrganizVB);
    EXPECT_GE(changes, 1);
    EXPECT_EQ(dm->balanceLabelColor(Qt::black), QColor(255, 0, 0));
}

TEST(DmCreate, RoutinesOnTheMainDatabase) {
    DmFixture f;
    auto dm = f.makeModule();
    // Table names come from the system tables; nothing is pasted into a statement.
    const struct {
        const char* name;
        bool exists;
    } tables[] = {{"PP", true},
                  {"pp ", true},
                  {"V_ORGANIZ", true},
                  {"NO_SUCH_TABLE", false},
                  {"PP; DELETE FROM PP", false},
                  {"", false}};
    for (const auto& t : tables)
        EXPECT_EQ(dm->TableExists(QString::fromLatin1(t.name)), t.exists) << t.name;

    // OpenSQL binds the named parameter and returns the module's shared QQ query, so the second
    // call replaces what the first left in it.
    auto& qq = dm->OpenSQL(QStringLiteral("SELECT NAME_ORGANIZ FROM ORGANIZ WHERE ID_ORGANIZ = :ID"),
                           {{QStringLiteral("ID"), 2}});
    EXPECT_EQ(&qq, dm->QQ);
    EXPECT_EQ(columnTexts(qq, QStringLiteral("NAME_ORGANIZ")), QStringList({"Бета"}));
    dm->OpenSQL(QStringLiteral("SELECT COUNT(*) AS N FROM ORGANIZ"));
    EXPECT_EQ(columnTexts(*dm->QQ, QStringLiteral("N")), QStringList({"4"}));

    EXPECT_EQ(dm->MapDocumentCode(QStringLiteral("2012")), QStringLiteral("02013"));
    EXPECT_EQ(dm->DefaultDogG44Num(), QStringLiteral("2017"));
}

// The current rouble payment is 501. IsCardPaymentPP turns true only once a RUB_PO_PP row links
// 501 to a card order and qPayRub has been reopened.
TEST(DmCreate, CardPaymentOfTheCurrentRoublePayment) {
    DmFixture f;
    auto dm = f.makeModule();
    RecordingProgress progress;
    dm->DMCreate(progress);
    ASSERT_EQ(columnTexts(*dm->qPayRub, QStringLiteral("ID_RPAY")), QStringList({"501"}));
    EXPECT_FALSE(dm->IsCardPaymentPP());

    orv::fb::TransactionGuard tx(f.database.attachment());
    // The card order is made inside the caller's transaction, and the link row goes into the same
    // transaction, so both commit together.
    const CardPayment p = dm->InsertCardPaymentPP(tx);
    f.database.attachment().exec(
        tx, QStringLiteral("INSERT INTO RUB_PO_PP (ID_RPAY, PP_NUMBER, PP_DATE) VALUES (501, :N, :D)"),
        {{QStringLiteral("N"), p.number}, {QStringLiteral("D"), p.date}});
    tx.commit();
    // The first card order gets the first number and today's date.
    EXPECT_EQ(p.number, QStringLiteral("ТК-0000001"));
    EXPECT_EQ(p.date, f.today);
    EXPECT_EQ(p.summa, orv::Decimal::parse(QStringLiteral("603.63"))); // the nine amounts
    TDM::ReopenQuery(*dm->qPayRub);
    EXPECT_TRUE(dm->IsCardPaymentPP());
}

// Each case runs on a fresh fixture. The rate window is asked for only when the check is on, no
// rate exists for today, and the rates can be read. When KURS cannot be read, the error is
// swallowed, and every case still runs all 45 steps.
TEST(DmCreate, TodaysDollarRateCheck) {
    const struct {
        const char* name;
        bool checkOn;
        bool rateToday;
        const char* withheldTable; // the user may not read it: the error is swallowed
        int rateWindows;
    } cases[] = {
        {"no rate for today", true, false, nullptr, 1},
        {"rate for today", true, true, nullptr, 0},
        {"check switched off", false, false, nullptr, 0},
        {"rates not readable", true, false, "KURS", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DmFixture f;
        f.settings->writeBool(QStringLiteral("Settings"), QStringLiteral("USDKursQueryOnStartup"), c.checkOn);
        if (c.rateToday)
            f.database.attachment().exec(
                QStringLiteral("INSERT INTO KURS (DATE_KURS, ID_VAL, KURS) VALUES (:D, '840', 91.5)"),
                {{QStringLiteral("D"), f.today}});
        // Left unattached unless a table is withheld, in which case makeModule gets nullptr, as in
        // the other tests.
        orv::fb::Attachment user;
        if (c.withheldTable) {
            grantAllBut(f.database.attachment(), QStringLiteral("CLERK"),
                        {QString::fromLatin1(c.withheldTable)});
            user = f.database.attach(QStringLiteral("CLERK"));
        }
        auto dm = f.makeModule(c.withheldTable ? &user : nullptr);
        RecordingProgress progress;
        EXPECT_NO_THROW(dm->DMCreate(progress));
        EXPECT_EQ(f.rateMissingCalls, c.rateWindows);
        EXPECT_EQ(progress.steps, 45);
    }
}

// CLERK may read everything except ZZTAM. Only tKodTam stays closed besides the two prepared-only
// datasets, all 45 steps still run and are traced, and the chain and timers come out as usual.
TEST(DmCreate, ADatasetWithoutRightsIsPassedOver) {
    DmFixture f;
    grantAllBut(f.database.attachment(), QStringLiteral("CLERK"), {QStringLiteral("ZZTAM")});
    orv::fb::Attachment clerk = f.database.attach(QStringLiteral("CLERK"));
    auto dm = f.makeModule(&clerk);
    RecordingProgress progress;
    ASSERT_NO_THROW(dm->DMCreate(progress));

    EXPECT_EQ(progress.steps, 45);
    EXPECT_EQ(openedNames(f.traceLines), kStepNames);
    for (const auto& [name, q] : dm->startupOrder()) {
        const bool closed = name == QLatin1String("tKodTam") || name == QLatin1String("qDoBF") ||
                            name == QLatin1String("qBFReport");
        EXPECT_EQ(q->isActive(), !closed) << name.toStdString();
    }
    EXPECT_EQ(columnTexts(*dm->qGetGTD, QStringLiteral("ID_GTD")), QStringList({kG1}));
    EXPECT_EQ(dm->cascade().QTimerOrg().interval(), 500); // the default of Settings\Timer
    EXPECT_FALSE(dm->StartingUp());
}

// An office workstation connects as a user of its own in the role ORV_USER: every dataset opens,
// and the writes go through; a right the role lacks gives the rights message.
TEST(DmCreate, AnOfficeUserInTheRoleOpensEverything) {
    DmFixture f;
    f.database.attachment().exec(QStringLiteral("GRANT ORV_USER TO CLERK"));
    // The role is named when attaching, so CLERK's rights come through ORV_USER.
    orv::fb::Attachment clerk = f.database.attach(QStringLiteral("CLERK"), QStringLiteral("ORV_USER"));
    auto dm = f.makeModule(&clerk);
    RecordingProgress progress;
    ASSERT_NO_THROW(dm->DMCreate(progress));
    for (const auto& [name, q] : dm->startupOrder()) {
        const bool prepareOnly = name == QLatin1String("qDoBF") || name == QLatin1String("qBFReport");
        EXPECT_EQ(q->isActive(), !prepareOnly) << name.toStdString();
    }

    const QDate day(2024, 3, 15);
    {
        orv::fb::TransactionGuard tx(clerk);
        // One PP order of 5 on the first try gets the first number.
        const auto order = InsertCardPayment(clerk, tx, CardPaymentKind::PP, QStringLiteral("10001"),
                                             {orv::Decimal::parse(QStringLiteral("5"))}, day);
        tx.commit();
        EXPECT_EQ(order.number, QStringLiteral("ТК-0000001"));
    }

    // The role loses the right to add payment orders: the write fails with the rights message.
    f.database.attachment().exec(QStringLiteral("REVOKE INSERT ON PP FROM ROLE ORV_USER"));
    // A fresh attachment in the role, made after the revoke.
    orv::fb::Attachment again = f.database.attach(QStringLiteral("CLERK"), QStringLiteral("ORV_USER"));
    orv::fb::TransactionGuard tx(again);
    try {
        InsertCardPayment(again, tx, CardPaymentKind::PP, QStringLiteral("10001"),
                          {orv::Decimal::parse(QStringLiteral("5"))}, day);
        ADD_FAILURE() << "the insert went through";
    } catch (const orv::fb::Error& e) {
        // The failure is classed as a missing right, and shownMessage turns it into the rights
        // message.
        EXPECT_EQ(e.category(), orv::fb::ErrorCategory::NoPermission);
        EXPECT_EQ(orv::app::shownMessage(std::current_exception()),
                  QStringLiteral("Недостаточно прав для выполнения операции над данными"));
    }
}

// qDoBF is step 31, so only the first 30 steps run and are traced: qUCUsl, step 30, is open, and
// tDogType, step 33, is not. The error is not a missing right, so it leaves DMCreate, and
// StartingUp still ends.
TEST(DmCreate, AnyOtherErrorEndsTheCreation) {
    DmFixture f;
    dropDoBF(f.database.attachment()); // qDoBF (step 31) cannot be prepared
    f.settings->writeInteger(QStringLiteral("Settings"), QStringLiteral("Timer"), 700);
    auto dm = f.makeModule();
    RecordingProgress progress;
    try {
        dm->DMCreate(progress);
        ADD_FAILURE() << "creation went through";
    } catch (const orv::fb::Error& e) {
        EXPECT_NE(e.category(), orv::fb::ErrorCategory::NoPermission);
    }
    EXPECT_EQ(progress.steps, 30);
    EXPECT_EQ(openedNames(f.traceLines), kStepNames.mid(0, 30));
    EXPECT_TRUE(dm->qUCUsl->isActive());
    EXPECT_FALSE(dm->tDogType->isActive());
    EXPECT_FALSE(dm->StartingUp());
    EXPECT_EQ(dm->cascade().QTimerOrg().interval(), 300); // step 9 did not run
}

// createDataModule connects the database, builds the module and calls bindDataSources once with
// it, then runs all 45 steps. The timers hook hands out manual timers, so none of them fires by
// itself.
TEST(DmCreate, StartUpsStepAttachesAndKeepsTheModule) {
    DmFixture f;
    qputenv("ORV_CONFIG_DIR", f.dir.path().toUtf8()); // the program's settings store
    orv::app::DatabaseLocation location;
    location.params = f.database.connectParams();
    if (!orv::test::TestDatabase::server().isEmpty()) {
        // A workstation attaches to a server as an office user, never as the administrator.
        f.database.attachment().exec(QStringLiteral("GRANT ORV_USER TO CLERK"));
        location.params = f.database.connectParams(QStringLiteral("CLERK"), QStringLiteral("ORV_USER"));
    }
    orv::app::AppDatabase database(location, orv::test::TestDatabase::sqlFolder());
    ASSERT_FALSE(database.isConnected());

    TDM::Context hooks;
    int binds = 0;
    TDM* bound = nullptr;
    // Records how often the window binds, and to which module.
    hooks.bindDataSources = [&](TDM& module) {
        ++binds;
        bound = &module;
    };
    hooks.timers = [](const QString&) { return std::unique_ptr<CascadeTimer>(new ManualTimer); };
    RecordingProgress progress;
    // ASSERT_FALSE(DM.isNull()) below stops the test before any use of DM if no module came back.
    QPointer<TDM> DM = createDataModule(database, orv::settingsIni(), progress, std::move(hooks));

    EXPECT_TRUE(database.isConnected());
    ASSERT_FALSE(DM.isNull());
    EXPECT_EQ(bound, DM.data());
    EXPECT_EQ(&DM->dbORV(), &database.attachment());
    EXPECT_EQ(binds, 1);
    EXPECT_EQ(progress.steps, 45);
    EXPECT_EQ(columnTexts(*DM->qGetGTD, QStringLiteral("ID_GTD")), QStringList({kG1}));
    delete DM.data(); // the program keeps it until the process ends; the database goes first here
}

// After a reconnect the windows' own lists on the module's connection are read again on their
// rows. While the module still opens its own lists (a reconnect from the rate window asked for at
// start), it leaves them to the start-up and reads only the windows' lists.
TEST(DmCreate, AReconnectReadsTheWindowsListsAndLeavesTheModulesListsToTheStartUp) {
    DmFixture f;
    orv::fb::Attachment& db = f.database.attachment();
    auto dm = f.makeModule();
    // Key fields let the query find its row again, on ID_VAL 978, after it is read anew.
    orv::data::Query window(&db, QStringLiteral("SELECT ID_VAL FROM VALUTA ORDER BY ID_VAL"));
    window.setKeyFields(QStringLiteral("ID_VAL"));
    window.open();
    ASSERT_TRUE(window.locate(QStringLiteral("ID_VAL"), QStringLiteral("978")));
    // Never opened; a reconnect must leave it closed.
    orv::data::Query closedWindow(&db, QStringLiteral("SELECT ID_VAL FROM VALUTA"));
    // First pass: the module is still starting up, so qOrganiz stays closed while the window query
    // is read again; DMCreate then runs. Second pass: the module's lists are read too, and
    // qOrganiz is active.
    for (const char* code : {"001", "002"}) {
        SCOPED_TRACE(code);
        db.exec(QStringLiteral("INSERT INTO VALUTA (ID_VAL, NAME_VAL, MARKED) VALUES (:C, 'Новая', 0)"),
                {{QStringLiteral("C"), QString::fromLatin1(code)}});
        dm->reopenAfterReconnect();
        // Each newly inserted code shows in the window's rows, and the window stays on 978.
        EXPECT_TRUE(columnTexts(window, QStringLiteral("ID_VAL")).contains(QString::fromLatin1(code)));
        EXPECT_EQ(window.currentRecord().value(QStringLiteral("ID_VAL")).toString(), QStringLiteral("978"));
        EXPECT_FALSE(closedWindow.isActive());
        EXPECT_EQ(dm->qOrganiz->isActive(), !dm->StartingUp());
        if (dm->StartingUp()) {
            RecordingProgress progress;
            dm->DMCreate(progress);
        }
    }
}
