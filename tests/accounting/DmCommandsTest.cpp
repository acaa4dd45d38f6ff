// The record commands over the data module's own datasets: organisations and contracts added,
// edited and deleted, the lists standing on the saved row.
#include "AccountingFixture.h"

#include "accounting/DmRecordLists.h"
#include "accounting/RecordCommands.h"
#include "accounting/TfDogovor.h"
#include "accounting/TfOrganiz.h"
#include "app/dm/TDM.h"
#include "support/dm/ManualTimer.h"
#include "ui_TfDogovor.h"
#include "ui_TfOrganiz.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace orv::accounting::test {
namespace {

class DmCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        qputenv("ORV_CONFIG_DIR", QFile::encodeName(dir.path()));
        settings = std::make_unique<orv::SettingsIni>(dir.filePath(QStringLiteral("ORV.ini")));
        settings->writeBool(QStringLiteral("Settings"), QStringLiteral("USDKursQueryOnStartup"), false);
        // No field defaults in the store: a contract made by hand is in force all the same, so
        // the contract list (contracts in force only) shows it.
        orv::dm::TDM::Context hooks;
        hooks.timers = orv::test::manualTimers;
        dm = std::make_unique<orv::dm::TDM>(db.attachment(), *settings, std::move(hooks));
        orv::test::RecordingProgress progress;
        dm->DMCreate(progress);
        commands = std::make_unique<RecordCommands>(RecordContextOf(*dm, *settings, answers), nullptr);
    }

    QVariant current(orv::data::Dataset* ds, const char* field) {
        return ds->recNo() < 0 ? QVariant() : ds->currentRecord().value(QString::fromLatin1(field));
    }
    int count(const QString& sql, const orv::fb::Params& params = {}) {
        return db.attachment().scalar(sql, params).toInt();
    }

    orv::test::TestDatabase db;
    QTemporaryDir dir;
    std::unique_ptr<orv::SettingsIni> settings;
    ScriptedQuestions answers;
    ErrorRecorder errors;
    std::unique_ptr<orv::dm::TDM> dm;
    std::unique_ptr<RecordCommands> commands;
};

TEST_F(DmCommands, OrganisationAndContractAddedEditedAndDeleted) {
    // Add an organisation.
    onNextModal<TfOrganiz>([](TfOrganiz& d) {
        typeText(d.ui()->edNAME_ORGANIZ, QStringLiteral("Сигма"));
        QTest::keyClicks(d.ui()->edINN, QStringLiteral("7812345678"));
        d.bOKClick();
    });
    ASSERT_TRUE(commands->add(RecordList::Organiz));
    const int org = current(dm->qOrganiz, "ID_ORGANIZ").toInt();
    EXPECT_GT(org, 0);
    EXPECT_EQ(current(dm->qOrganiz, "NAME_ORGANIZ").toString(), QStringLiteral("Сигма"));
    EXPECT_GE(dm->qOrganizLookup->findRow(QStringLiteral("ID_ORGANIZ"), org), 0);

    // Edit it: reread in name order and still current.
    onNextModal<TfOrganiz>([](TfOrganiz& d) {
        d.ui()->edNAME_ORGANIZ->clear();
        typeText(d.ui()->edNAME_ORGANIZ, QStringLiteral("Агат"));
        d.bOKClick();
    });
    ASSERT_TRUE(commands->edit(RecordList::Organiz));
    EXPECT_EQ(current(dm->qOrganiz, "ID_ORGANIZ").toInt(), org);
    EXPECT_EQ(current(dm->qOrganiz, "NAME_ORGANIZ").toString(), QStringLiteral("Агат"));

    // The contract level follows the organisation once its timer ran.
    dm->cascade().QTimerOrgTimer();
    ASSERT_TRUE(dm->qDogovor->isEmpty());

    // Edit on the empty contract list adds a contract of this organisation.
    onNextModal<TfDogovor>([](TfDogovor& d) {
        QTest::keyClicks(d.ui()->edNUM_DOG, QStringLiteral("S-1"));
        d.bOKClick();
    });
    ASSERT_TRUE(commands->edit(RecordList::Dogovor));
    const int dog = current(dm->qDogovor, "ID_DOG").toInt();
    EXPECT_GT(dog, 0);
    EXPECT_EQ(current(dm->qDogovor, "NUM_DOG").toString(), QStringLiteral("S-1"));
    EXPECT_EQ(
        count(QStringLiteral(
                  "SELECT COUNT(*) FROM DOGOVOR WHERE ID_DOG = :D AND ID_ORGANIZ = :O AND STATE = '02'"),
              {{"D", dog}, {"O", org}}),
        1);

    // Edit the contract.
    onNextModal<TfDogovor>([](TfDogovor& d) {
        QTest::mouseClick(d.ui()->cbBR_DOG, Qt::LeftButton, {}, QPoint(5, 5));
        d.bOKClick();
    });
    ASSERT_TRUE(commands->edit(RecordList::Dogovor));
    EXPECT_EQ(current(dm->qDogovor, "ID_DOG").toInt(), dog);
    EXPECT_EQ(count(QStringLiteral("SELECT BR_DOG FROM DOGOVOR WHERE ID_DOG = :D"), {{"D", dog}}), 1);

    // Delete the contract, then the organisation.
    ASSERT_TRUE(commands->del(RecordList::Dogovor));
    EXPECT_TRUE(dm->qDogovor->isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM DOGOVOR")), 0);
    ASSERT_TRUE(dm->qOrganiz->locate(QStringLiteral("ID_ORGANIZ"), org));
    ASSERT_TRUE(commands->del(RecordList::Organiz));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORGANIZ WHERE ID_ORGANIZ = :O"), {{"O", org}}), 0);
    EXPECT_LT(dm->qOrganizLookup->findRow(QStringLiteral("ID_ORGANIZ"), org), 0);
    EXPECT_EQ(answers.confirmCount, 2);
    EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace orv::accounting::test
