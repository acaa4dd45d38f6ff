// The start-up's connection to an older or newer database: backup, upgrade, refusal.

#include "app/AppDatabase.h"
#include "platform/fb/Error.h"
#include "platform/fb/SchemaUpgrade.h"
#include "platform/fb/Value.h"
#include "support/db/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using orv::app::AppDatabase;
using orv::app::DatabaseLocation;
using orv::app::DatabaseVersionError;
using orv::test::TestDatabase;

int latestVersion() { return orv::fb::latestSchemaVersion(TestDatabase::sqlFolder() + QStringLiteral("/upgrade")); }

DatabaseLocation locationOf(const TestDatabase& db, const QString& user = QStringLiteral("SYSDBA")) {
    DatabaseLocation l;
    l.params = db.connectParams(user);
    return l;
}

QStringList backupsIn(const TestDatabase& db) {
    return QDir(db.folder()).entryList({QStringLiteral("*.fbk")}, QDir::Files);
}

int versionOf(const TestDatabase& db) {
    orv::fb::Attachment att = db.attach();
    return orv::fb::schemaVersionOf(att);
}

// A scripts folder whose upgrade/ holds the program's steps and one more with the given text;
// returns the new step's version.
int scriptsWithOneMoreStep(const QTemporaryDir& scripts, const QByteArray& text) {
    const QString steps = scripts.filePath(QStringLiteral("upgrade"));
    QDir().mkpath(steps);
    for (const orv::fb::UpgradeStep& s : orv::fb::upgradeStepsOf(TestDatabase::sqlFolder() + QStringLiteral("/upgrade")))
        QFile::copy(s.path, QDir(steps).filePath(QFileInfo(s.path).fileName()));
    const int version = latestVersion() + 1;
    QFile f(QDir(steps).filePath(QStringLiteral("%1_more.sql").arg(version, 4, 10, QLatin1Char('0'))));
    if (f.open(QIODevice::WriteOnly)) f.write(text);
    return version;
}

// The message of the refusal, or a failure when connect() went through.
QString refusalOf(AppDatabase& database) {
    try {
        database.connect();
    } catch (const DatabaseVersionError& e) {
        EXPECT_FALSE(database.isConnected());
        return QString::fromUtf8(e.what());
    }
    ADD_FAILURE() << "the database was accepted";
    return {};
}

TEST(AppDatabaseUpgrade, AnOlderDatabaseIsBackedUpThenUpgraded) {
    TestDatabase db(TestDatabase::Kind::Base);
    db.attachment().exec(QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (5, 'Ромашка')"));
    db.attachment().detach();

    AppDatabase database(locationOf(db), TestDatabase::sqlFolder());
    database.connect();
    ASSERT_TRUE(database.isConnected());
    EXPECT_EQ(database.dbVersion(), QString::number(latestVersion()));
    EXPECT_EQ(database.attachment().scalar(QStringLiteral("SELECT NAME_ORGANIZ FROM ORGANIZ WHERE ID_ORGANIZ = 5")).toString(),
              QStringLiteral("Ромашка"));

    // The backup lies beside the database, named after it and the version it keeps.
    const QStringList backups = backupsIn(db);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(backups.first().startsWith(QStringLiteral("test-v1-"))) << backups.first().toStdString();
    EXPECT_EQ(QFileInfo(database.lastBackup()).fileName(), backups.first());
    EXPECT_GT(QFileInfo(QDir(db.folder()).filePath(backups.first())).size(), 0);

    // Connecting again finds nothing to do.
    database.attachment().detach();
    AppDatabase again(locationOf(db), TestDatabase::sqlFolder());
    again.connect();
    EXPECT_TRUE(again.lastBackup().isEmpty());
    EXPECT_EQ(backupsIn(db).size(), 1);
}

TEST(AppDatabaseUpgrade, ANewerDatabaseIsRefusedUntouched) {
    TestDatabase db;
    db.attachment().exec(QStringLiteral("UPDATE ZZSYSINFO SET DB_VERSION = :V"), {{"V", QString::number(latestVersion() + 1)}});
    db.attachment().detach();

    AppDatabase database(locationOf(db), TestDatabase::sqlFolder());
    const QString message = refusalOf(database);
    EXPECT_TRUE(message.contains(QStringLiteral("более новой версией программы"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("База данных не изменена"))) << message.toStdString();
    EXPECT_EQ(versionOf(db), latestVersion() + 1);
    EXPECT_TRUE(backupsIn(db).isEmpty());
}

TEST(AppDatabaseUpgrade, AnOfficeUserIsToldToAskTheAdministrator) {
    // A newer program (one step more) meets the office's database through an office user.
    QTemporaryDir scripts;
    scriptsWithOneMoreStep(scripts, "CREATE TABLE ZZNOTES (ID INTEGER);\n");
    TestDatabase db;
    db.attachment().exec(QStringLiteral("GRANT ORV_USER TO CLERK"));
    db.attachment().detach();

    DatabaseLocation location = locationOf(db, QStringLiteral("CLERK"));
    location.params = db.connectParams(QStringLiteral("CLERK"), QStringLiteral("ORV_USER"));
    AppDatabase database(location, scripts.path());
    const QString message = refusalOf(database);
    EXPECT_TRUE(message.contains(QStringLiteral("только администратор сервера"))) << message.toStdString();
    EXPECT_EQ(versionOf(db), latestVersion());
    EXPECT_TRUE(backupsIn(db).isEmpty());
}

TEST(AppDatabaseUpgrade, AFailedStepIsReportedWithTheBackup) {
    // The program's steps and one more that fails.
    QTemporaryDir scripts;
    const int broken = scriptsWithOneMoreStep(scripts, "ALTER TABLE NO_SUCH_TABLE ADD X INTEGER;\n");

    TestDatabase db(TestDatabase::Kind::Base);
    db.attachment().detach();
    AppDatabase database(locationOf(db), scripts.path());
    const QString message = refusalOf(database);
    EXPECT_TRUE(message.contains(QStringLiteral("осталась в версии %1").arg(broken - 1))) << message.toStdString();
    ASSERT_EQ(backupsIn(db).size(), 1);
    EXPECT_TRUE(message.contains(backupsIn(db).first())) << message.toStdString();
    EXPECT_EQ(versionOf(db), broken - 1);
}

} // namespace
