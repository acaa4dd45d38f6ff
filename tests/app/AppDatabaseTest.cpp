// The start-up's connection to an older or newer database: backup, upgrade, refusal; and the
// alias file of a workstation that would attach to its server as the administrator.

#include "app/AppDatabase.h"
#include "app/LogProtocol.h"
#include "app/dbadmin/DbAdmin.h"
#include "platform/fb/Error.h"
#include "platform/fb/SchemaUpgrade.h"
#include "platform/fb/Value.h"
#include "support/db/TestDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The debug log of a test: a folder of its own, read back line by line.
class ProtocolFolder {
public:
    ProtocolFolder() : saved_(orv::app::logFolder()) { orv::app::setLogFolder(dir_.path()); }
    ~ProtocolFolder() { orv::app::setLogFolder(saved_); }
    QString text() const {
        QFile f(orv::app::protocolPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    QTemporaryDir dir_;
    QString saved_;
};

// A gbak that notes the file it is told to write, then runs the real one.
class RecordingGbak {
public:
    RecordingGbak() : path_(qgetenv("PATH")) {
        const QString real = QStandardPaths::findExecutable(QStringLiteral("gbak"));
        QFile script(dir_.filePath(QStringLiteral("gbak")));
        if (real.isEmpty() || !script.open(QIODevice::WriteOnly)) return;
        script.write("#!/bin/sh\nfor a; do last=\"$a\"; done\nprintf '%s\\n' \"$last\" >>\"" +
                     QFile::encodeName(dir_.filePath(QStringLiteral("written"))) + "\"\nexec \"" +
                     QFile::encodeName(real) + "\" \"$@\"\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        qputenv("PATH", QFile::encodeName(dir_.path()) + ':' + path_);
    }
    ~RecordingGbak() { qputenv("PATH", path_); }
    QStringList written() const {
        QFile f(dir_.filePath(QStringLiteral("written")));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir dir_;
    QByteArray path_;
};

// A disk of its own, `bytes` large, mounted on a temporary folder (a tmpfs: only the system's
// administrator may mount one); unmounted at the end.
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes) {
        if (::geteuid() != 0) return;
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        mounted_ = ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                           options.constData()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    QString path() const { return dir_.path(); }
    bool makeReadOnly() {
        return ::mount(nullptr, QFile::encodeName(dir_.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                       nullptr) == 0;
    }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

TEST(AppDatabaseUpgrade, AnOlderDatabaseIsBackedUpThenUpgraded) {
    if (onServer()) GTEST_SKIP() << "a server database is upgraded by the administrator's tool only";
    TestDatabase db(TestDatabase::Kind::Base);
    db.attachment().exec(
        QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (5, 'Ромашка')"));
    db.attachment().detach();

    const ProtocolFolder protocol;
    const RecordingGbak gbak;
    AppDatabase database(locationOf(db), TestDatabase::sqlFolder());
    database.connect();
    ASSERT_TRUE(database.isConnected());
    EXPECT_EQ(database.dbVersion(), QString::number(latestVersion()));
    // gbak wrote a file no good backup is named like; it took the backup's name once whole.
    ASSERT_EQ(gbak.written().size(), 1);
    EXPECT_EQ(gbak.written().first(), database.lastBackup() + QStringLiteral(".part"));
    EXPECT_FALSE(QFileInfo::exists(gbak.written().first()));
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
    // ... and the debug log keeps it, with no debug switch.
    EXPECT_FALSE(orv::app::debugMode());
    EXPECT_TRUE(
        protocol.text().contains(database.upgradeNotice().replace(QLatin1Char('\n'), QLatin1Char(' '))))
        << protocol.text().toStdString();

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
        const ProtocolFolder protocol;
        AppDatabase database(locationOf(db), TestDatabase::sqlFolder());
        const QString message = refusalOf(database);
        qputenv("PATH", path);
        EXPECT_TRUE(protocol.text().contains(QString(message).replace(QLatin1Char('\n'), QLatin1Char(' '))))
            << protocol.text().toStdString();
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

// No room on the disk for the backup, or a database on a disk mounted read-only: the message
// names the file and the reason (not gbak's question for another file), and nothing is changed
// or left behind.
TEST(AppDatabaseUpgrade, ADiskWithoutRoomOrMountedReadOnlyIsNamed) {
    if (onServer()) GTEST_SKIP() << "a server database is upgraded by the administrator's tool only";
    TestDatabase old(TestDatabase::Kind::Base);
    old.attachment().detach();
    const qint64 size = QFileInfo(old.path()).size();
    struct Case {
        const char* what;
        bool readOnly;
        QStringList said;
    };
    const Case cases[] = {
        {"no room",
         false,
         {QStringLiteral("на диске нет места"), QStringLiteral("свободно "), QStringLiteral("нужно до "),
          QStringLiteral("База данных не изменена.")}},
        {"read-only",
         true,
         {QStringLiteral("доступен только для чтения"), QStringLiteral("подключён только для чтения")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Room for the database and a few pages more.
        SmallDisk disk(size + 64 * 1024);
        if (!disk.mounted()) GTEST_SKIP() << "a small disk needs the system administrator's rights to mount";
        const QString file = QDir(disk.path()).filePath(QStringLiteral("ORV.fdb"));
        ASSERT_TRUE(QFile::copy(old.path(), file));
        if (c.readOnly) {
            ASSERT_TRUE(disk.makeReadOnly());
        }
        DatabaseLocation location;
        location.params = orv::fb::ConnectParams::local(file);
        const ProtocolFolder protocol;
        AppDatabase database(location, TestDatabase::sqlFolder());
        QString message;
        try {
            database.connect();
            ADD_FAILURE() << "the database was upgraded";
        } catch (const std::exception& e) {
            message = QString::fromUtf8(e.what());
        }
        EXPECT_TRUE(message.contains(file)) << message.toStdString();
        for (const QString& part : c.said)
            EXPECT_TRUE(message.contains(part)) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("Press return"))) << message.toStdString();
        EXPECT_FALSE(database.isConnected());
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files), QStringList{QStringLiteral("ORV.fdb")});
        if (c.readOnly) {
            const auto bytes = [](const QString& p) {
                QFile f(p);
                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            };
            EXPECT_TRUE(bytes(file) == bytes(old.path())) << "the database was changed";
        } else {
            orv::fb::Attachment att(location.params);
            EXPECT_EQ(orv::fb::schemaVersionOf(att), 1);
        }
    }
}

// An upgrade ended after its last step's commit, before the office role got its rights on what
// the steps made: the next start of the program (its own database) or of the administrator's
// tool (a server's) gives them, and an office user's payment report runs.
TEST(AppDatabaseUpgrade, RightsAnEndedUpgradeLeftMissingAreGivenNextTime) {
    TestDatabase db;
    db.attachment().exec(QStringLiteral("GRANT ORV_USER TO CLERK"));
    db.attachment().exec(QStringLiteral("REVOKE EXECUTE ON FUNCTION MONEY_TEXT FROM ROLE ORV_USER"));
    db.attachment().exec(QStringLiteral("REVOKE EXECUTE ON FUNCTION ORDER_OFFICE FROM ROLE ORV_USER"));
    ASSERT_EQ(orv::fb::officeRightsMissing(db.attachment()).size(), 2);
    db.attachment().detach();

    if (onServer()) {
        EXPECT_TRUE(orv::dbadmin::upgradeDatabase(db.connectParams(), TestDatabase::sqlFolder()).isEmpty());
    } else {
        AppDatabase database(locationOf(db), TestDatabase::sqlFolder());
        database.connect();
        EXPECT_TRUE(database.upgradeNotice().isEmpty());
    }
    EXPECT_TRUE(backupsIn(db).isEmpty());
    orv::fb::Attachment clerk = db.attach(QStringLiteral("CLERK"), QStringLiteral("ORV_USER"));
    EXPECT_EQ(
        clerk
            .scalar(QStringLiteral("SELECT ORDER_OFFICE('1', NULL, '10130010/010124/0000001') || ' ' || "
                                   "MONEY_TEXT(5) FROM RDB$DATABASE"))
            .toString()
            .left(9),
        QStringLiteral("10130010 "));
    EXPECT_TRUE(orv::fb::officeRightsMissing(clerk).isEmpty());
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
        passwords.kept = [&](const QString&) -> std::optional<QString> {
            ++kept;
            return QStringLiteral("administrator's");
        };
        passwords.ask = [&](const orv::app::PasswordRequest&) -> std::optional<QString> {
            ++asked;
            return QStringLiteral("typed");
        };
        passwords.keep = [](const QString&, const QString&) { ADD_FAILURE() << "a password was kept"; };
        passwords.forget = [&](const QString& key) {
            EXPECT_EQ(key, DatabasePasswords::legacyKey());
            ++forgotten;
        };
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

// A kept password belongs to one user of one database on one server: another server, port,
// database or user has a key of its own; the host's letter case and the default port do not
// make another.
TEST(DatabasePasswordKey, OneUserOfOneDatabaseOnOneServer) {
    const auto key = [](const char* database, const char* user) {
        orv::fb::ConnectParams p;
        p.database = QString::fromLatin1(database);
        p.user = QString::fromLatin1(user);
        return DatabasePasswords::keyOf(p);
    };
    EXPECT_EQ(key("office:/srv/ORV.fdb", "clerk"),
              QStringLiteral("ORV.alias\\CLERK@office/3050:/srv/ORV.fdb"));
    EXPECT_EQ(key("Office/3050:/srv/ORV.fdb", "CLERK"), key("office:/srv/ORV.fdb", "clerk"));
    const char* const others[][2] = {{"elsewhere:/srv/ORV.fdb", "CLERK"},
                                     {"office/3051:/srv/ORV.fdb", "CLERK"},
                                     {"office:/srv/OTHER.fdb", "CLERK"},
                                     {"office:/srv/ORV.fdb", "CLERK2"}};
    for (const auto& o : others) {
        SCOPED_TRACE(o[0]);
        EXPECT_NE(key(o[0], o[1]), key("office:/srv/ORV.fdb", "CLERK"));
    }
    EXPECT_NE(key("office:/srv/ORV.fdb", "CLERK"), DatabasePasswords::legacyKey());
}

// The server a location names and the database on it, in each form an alias may use: the password
// question names the host, never the URL's scheme.
TEST(DatabasePasswordKey, TheServerOfEachFormOfLocation) {
    const struct {
        const char* location;
        const char* server;
        const char* database;
    } cases[] = {
        {"office:/srv/ORV.fdb", "office", "/srv/ORV.fdb"},
        {"office/3051:/srv/ORV.fdb", "office/3051", "/srv/ORV.fdb"},
        {"inet://office:3051//srv/ORV.fdb", "office/3051", "/srv/ORV.fdb"},
        {"inet4://office/orv", "office", "orv"},
        {"INET6://[::1]:3051/orv", "[::1]/3051", "orv"},
        {"/srv/ORV.fdb", "", "/srv/ORV.fdb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        orv::fb::ConnectParams p;
        p.database = QString::fromLatin1(c.location);
        p.user = QStringLiteral("clerk");
        EXPECT_EQ(AppDatabase::serverOf(p), QString::fromLatin1(c.server));
        EXPECT_EQ(AppDatabase::databaseOnServer(p), QString::fromLatin1(c.database));
    }
    orv::fb::ConnectParams url, plain;
    url.database = QStringLiteral("inet://Office:3051//srv/ORV.fdb");
    plain.database = QStringLiteral("office/3051:/srv/ORV.fdb");
    url.user = plain.user = QStringLiteral("CLERK");
    EXPECT_EQ(DatabasePasswords::keyOf(url), DatabasePasswords::keyOf(plain));
}

// The password typed for the office's server is kept for it and used there without asking; an
// alias naming another server asks before anything is sent there, and the one password an
// older build kept for whatever server is never sent and is forgotten.
TEST(DatabasePasswordKey, AKeptPasswordGoesOnlyToTheServerItWasGivenFor) {
    if (!onServer()) GTEST_SKIP() << "runs against the test server (scripts/test-server.sh)";
    TestDatabase db;
    db.attachment().exec(QStringLiteral("GRANT ORV_USER TO CLERK"));
    const orv::fb::ConnectParams clerk =
        db.connectParams(QStringLiteral("CLERK"), QStringLiteral("ORV_USER"));
    QHash<QString, QString> keyring{{DatabasePasswords::legacyKey(), QStringLiteral("not this server's")}};
    QStringList asked;
    DatabasePasswords passwords;
    passwords.kept = [&](const QString& key) -> std::optional<QString> {
        if (!keyring.contains(key)) return std::nullopt;
        return keyring.value(key);
    };
    passwords.ask = [&](const orv::app::PasswordRequest& r) -> std::optional<QString> {
        asked << r.user + QLatin1Char('@') + r.server;
        return clerk.password;
    };
    passwords.keep = [&](const QString& key, const QString& password) { keyring.insert(key, password); };
    passwords.forget = [&](const QString& key) { keyring.remove(key); };
    const auto connectTo = [&](const QString& database) {
        DatabaseLocation location;
        location.params = clerk;
        location.params.password.clear();
        location.params.database = database;
        AppDatabase app(location, TestDatabase::sqlFolder());
        app.setPasswords(passwords);
        app.connect();
        EXPECT_TRUE(app.isConnected());
        return DatabasePasswords::keyOf(location.params);
    };
    const QString server = TestDatabase::server();
    const QString first = connectTo(clerk.database);
    EXPECT_EQ(asked, QStringList{QStringLiteral("CLERK@") + server});
    EXPECT_EQ(keyring, (QHash<QString, QString>{{first, clerk.password}}));

    // The same server again: the kept one, no question.
    connectTo(clerk.database);
    EXPECT_EQ(asked.size(), 1);

    // The same machine under another name is another server for the alias: asked again.
    const QString port = server.section(QLatin1Char('/'), 1);
    const QString other = QStringLiteral("localhost/") + port + clerk.database.mid(server.size());
    const QString second = connectTo(other);
    EXPECT_NE(second, first);
    EXPECT_EQ(asked,
              QStringList({QStringLiteral("CLERK@") + server, QStringLiteral("CLERK@localhost/") + port}));
    EXPECT_EQ(keyring.size(), 2);
}

} // namespace
