// The start-up's connection to an older or newer database: backup, upgrade, refusal; and the
// alias file of a workstation that would attach to its server as the administrator.

#include "app/AppDatabase.h"
#include "platform/fb/Error.h"
#include "platform/fb/SchemaUpgrade.h"
#include "platform/fb/Value.h"
#include "support/db/TestDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using orv::app::AppDatabase;
using orv::app::DatabaseAliasError;
using orv::app::DatabaseLocation;
using orv::app::DatabasePasswords;
using orv::app::DatabaseVersionError;
using orv::test::TestDatabase;

int latestVersion() {
    return orv::fb::latestSchemaVersion(TestDatabase::sqlFolder() + QStringLiteral("/upgrade"));
}

bool onServer() {
    return !TestDatabase::server().isEmpty();
}

DatabaseLocation locationOf(const TestDatabase& db, const QString& user = QStringLiteral("SYSDBA")) {
    DatabaseLocation l;
    l.params = db.connectParams(user);
    return l;
}

// Where a workstation finds the database: embedded as the program's own user, on the server as
// an office user in the office role (never the server's administrator).
DatabaseLocation workstationOf(TestDatabase& db) {
    if (!onServer()) return locationOf(db);
    db.attachment().exec(QStringLiteral("GRANT ORV_USER TO CLERK"));
    DatabaseLocation l;
    l.params = db.connectParams(QStringLiteral("CLERK"), QStringLiteral("ORV_USER"));
    return l;
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 07777;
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
    for (const orv::fb::UpgradeStep& s :
         orv::fb::upgradeStepsOf(TestDatabase::sqlFolder() + QStringLiteral("/upgrade")))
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
    if (onServer()) GTEST_SKIP() << "a server database is upgraded by the administrator's tool only";
    TestDatabase db(TestDatabase::Kind::Base);
    db.attachment().exec(
        QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (5, 'Ромашка')"));
    db.attachment().detach();

    AppDatabase database(locationOf(db), TestDatabase::sqlFolder());
    database.connect();
    ASSERT_TRUE(database.isConnected());
    EXPECT_EQ(database.dbVersion(), QString::number(latestVersion()));
    EXPECT_EQ(database.attachment()
                  .scalar(QStringLiteral("SELECT NAME_ORGANIZ FROM ORGANIZ WHERE ID_ORGANIZ = 5"))
                  .toString(),
              QStringLiteral("Ромашка"));

    // The backup lies beside the database, named after it and the version it keeps.
    const QStringList backups = backupsIn(db);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(backups.first().startsWith(QStringLiteral("test-v1-"))) << backups.first().toStdString();
    EXPECT_EQ(QFileInfo(database.lastBackup()).fileName(), backups.first());
    EXPECT_GT(QFileInfo(QDir(db.folder()).filePath(backups.first())).size(), 0);
    // Like the database, the backup is its owner's alone.
    EXPECT_EQ(modeOf(database.lastBackup()), mode_t(0600));
    // The user is told what happened and where the backup lies.
    EXPECT_EQ(database.upgradeNotice(), QStringLiteral("База данных %1 обновлена до версии %2.\n"
                                                       "Резервная копия базы данных до обновления: %3")
                                            .arg(db.connectParams().database)
                                            .arg(latestVersion())
                                            .arg(database.lastBackup()));

    // Connecting again finds nothing to do and has nothing to tell.
    database.attachment().detach();
    AppDatabase again(locationOf(db), TestDatabase::sqlFolder());
    again.connect();
    EXPECT_TRUE(again.lastBackup().isEmpty());
    EXPECT_TRUE(again.upgradeNotice().isEmpty());
    EXPECT_EQ(backupsIn(db).size(), 1);
}

TEST(AppDatabaseUpgrade, ABackupThatCannotBeMadeStopsTheUpgrade) {
    if (onServer()) GTEST_SKIP() << "a server database is upgraded by the administrator's tool only";
    struct Case {
        const char* what;
        const char* reason; // in the message
    };
    const Case cases[] = {{"gbak missing", "gbak is not installed"},
                          {"the backup's name taken", "exists already"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDatabase db(TestDatabase::Kind::Base);
        db.attachment().detach();
        const QByteArray path = qgetenv("PATH");
        QTemporaryDir noTools;
        if (QByteArray(c.what) == "gbak missing") {
            qputenv("PATH", QFile::encodeName(noTools.path()));
        } else {
            // Every name the backup could take in the next minutes is a folder already.
            const QDateTime now = QDateTime::currentDateTime();
            for (int s = -2; s < 300; ++s)
                QDir(db.folder())
                    .mkdir(QStringLiteral("test-v1-%1.fbk")
                               .arg(now.addSecs(s).toString(QStringLiteral("yyyyMMdd-HHmmss"))));
        }
        AppDatabase database(locationOf(db), TestDatabase::sqlFolder());
        const QString message = refusalOf(database);
        qputenv("PATH", path);
        EXPECT_TRUE(message.startsWith(QStringLiteral("Не удалось сделать резервную копию базы данных")))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.reason))) << message.toStdString();
        EXPECT_TRUE(message.endsWith(QStringLiteral("База данных не изменена."))) << message.toStdString();
        EXPECT_EQ(versionOf(db), 1);
        EXPECT_TRUE(backupsIn(db).isEmpty());
        EXPECT_TRUE(database.upgradeNotice().isEmpty());
    }
}

TEST(AppDatabaseUpgrade, ANewerDatabaseIsRefusedUntouched) {
    TestDatabase db;
    db.attachment().exec(QStringLiteral("UPDATE ZZSYSINFO SET DB_VERSION = :V"),
                         {{"V", QString::number(latestVersion() + 1)}});
    const DatabaseLocation location = workstationOf(db);
    db.attachment().detach();

    AppDatabase database(location, TestDatabase::sqlFolder());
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
    if (onServer()) GTEST_SKIP() << "a server database is upgraded by the administrator's tool only";
    // The program's steps and one more that fails.
    QTemporaryDir scripts;
    const int broken = scriptsWithOneMoreStep(scripts, "ALTER TABLE NO_SUCH_TABLE ADD X INTEGER;\n");

    TestDatabase db(TestDatabase::Kind::Base);
    db.attachment().detach();
    AppDatabase database(locationOf(db), scripts.path());
    const QString message = refusalOf(database);
    EXPECT_TRUE(message.contains(QStringLiteral("осталась в версии %1").arg(broken - 1)))
        << message.toStdString();
    ASSERT_EQ(backupsIn(db).size(), 1);
    EXPECT_TRUE(message.contains(backupsIn(db).first())) << message.toStdString();
    EXPECT_EQ(versionOf(db), broken - 1);
}

// A server database made before the office role existed: the office user reaches nothing in it,
// and hears that the administrator must upgrade it; nothing is changed.
TEST(AppDatabaseUpgrade, AServerDatabaseWithoutTheOfficeRoleIsLeftToTheAdministrator) {
    if (!onServer()) GTEST_SKIP() << "runs against the test server (scripts/test-server.sh)";
    TestDatabase db(TestDatabase::Kind::Base);
    db.attachment().detach();
    DatabaseLocation location;
    location.params = db.connectParams(QStringLiteral("CLERK"), QStringLiteral("ORV_USER"));
    AppDatabase database(location, TestDatabase::sqlFolder());
    const QString message = refusalOf(database);
    EXPECT_TRUE(message.contains(QStringLiteral("в ней ещё нет роли ORV_USER"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("orv-server-database --upgrade ") + location.params.database))
        << message.toStdString();
    EXPECT_EQ(versionOf(db), 1);
    EXPECT_TRUE(backupsIn(db).isEmpty());
}

// A workstation never attaches to a server as its administrator: an alias without a user, or
// naming SYSDBA, is refused before anything reaches the server, and a password an older build
// kept for it is forgotten. An office user without a role is refused too, saying what to write.
// A local file still opens as SYSDBA when the alias names no user.
TEST(WorkstationAlias, NeverAttachesToAServerAsTheAdministratorOrWithoutARole) {
    TestDatabase::prepareEnvironment();
    struct Case {
        const char* user; // the alias file's User line, none when null
        const char* role; // its Role line, none when null
        const char* said;
        int forgotten;
    };
    const Case cases[] = {
        {nullptr, "ORV_USER", "не указан пользователь (User=)", 1},
        {"SYSDBA", "ORV_USER", "как его администратор SYSDBA", 1},
        {"sysdba", "ORV_USER", "как его администратор sysdba", 1},
        {"CLERK", nullptr, "для пользователя CLERK не указана роль (Role=)", 0},
        {"CLERK", " ", "для пользователя CLERK не указана роль (Role=)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user ? c.user : "no user");
        QTemporaryDir dir;
        const QString aliasFile = dir.filePath(QStringLiteral("ORV.alias"));
        {
            QFile alias(aliasFile);
            ASSERT_TRUE(alias.open(QIODevice::WriteOnly | QIODevice::Text));
            alias.write("[ORV]\nDatabase=127.0.0.1/1:/srv/orv/ORV.fdb\n");
            if (c.role) alias.write(QByteArray("Role=") + c.role + "\n");
            if (c.user) alias.write(QByteArray("User=") + c.user + "\n");
        }
        const DatabaseLocation location = DatabaseLocation::fromAlias(aliasFile, dir.path());
        EXPECT_EQ(location.params.user, QString::fromLatin1(c.user ? c.user : ""));
        int kept = 0, asked = 0, forgotten = 0;
        DatabasePasswords passwords;
        passwords.kept = [&]() -> std::optional<QString> {
            ++kept;
            return QStringLiteral("administrator's");
        };
        passwords.ask = [&](const orv::app::PasswordRequest&) -> std::optional<QString> {
            ++asked;
            return QStringLiteral("typed");
        };
        passwords.keep = [](const QString&) { ADD_FAILURE() << "a password was kept"; };
        passwords.forget = [&] { ++forgotten; };
        AppDatabase database(location, QString());
        database.setPasswords(passwords);
        try {
            database.connect();
            ADD_FAILURE() << "attached";
        } catch (const DatabaseAliasError& e) {
            const QString message = QString::fromUtf8(e.what());
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.said))) << message.toStdString();
            EXPECT_TRUE(message.contains(QStringLiteral("Role=ORV_USER"))) << message.toStdString();
            EXPECT_TRUE(message.contains(aliasFile)) << message.toStdString();
        }
        EXPECT_EQ(kept + asked, 0) << "no password was looked for";
        EXPECT_EQ(forgotten, c.forgotten);
        EXPECT_FALSE(database.isConnected());
    }

    // A local file named without a user opens embedded as SYSDBA, as before.
    QTemporaryDir dir;
    const QString aliasFile = dir.filePath(QStringLiteral("ORV.alias"));
    QFile alias(aliasFile);
    ASSERT_TRUE(alias.open(QIODevice::WriteOnly | QIODevice::Text));
    alias.write("[ORV]\nDatabase=/srv/orv/ORV.fdb\n");
    alias.close();
    EXPECT_EQ(DatabaseLocation::fromAlias(aliasFile, dir.path()).params.user, QStringLiteral("SYSDBA"));
}

} // namespace
