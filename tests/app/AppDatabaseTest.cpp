// The start-up's connection to an older or newer database: backup, upgrade, refusal; and the
// alias file of a workstation that would attach to its server as the administrator.

#include "app/AppDatabase.h"
#include "app/LogProtocol.h"
#include "app/UpgradeJournal.h"
#include "app/dbadmin/DbAdmin.h"
#include "platform/fb/Error.h"
#include "platform/fb/SchemaUpgrade.h"
#include "platform/fb/Value.h"
#include "support/db/TestDatabase.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <mutex>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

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

// A gbak that notes the file it is told to write, then runs the real one; the program is told
// where it lies as an administrator would tell it.
class RecordingGbak {
public:
    RecordingGbak() : saved_(qgetenv("ORV_GBAK")) {
        const QString real = orv::fb::gbakPath();
        QFile script(dir_.filePath(QStringLiteral("gbak")));
        if (!QFileInfo(real).isExecutable() || !script.open(QIODevice::WriteOnly)) return;
        script.write("#!/bin/sh\nfor a; do last=\"$a\"; done\nprintf '%s\\n' \"$last\" >>\"" +
                     QFile::encodeName(dir_.filePath(QStringLiteral("written"))) + "\"\nexec \"" +
                     QFile::encodeName(real) + "\" \"$@\"\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        qputenv("ORV_GBAK", QFile::encodeName(script.fileName()));
    }
    ~RecordingGbak() {
        if (saved_.isNull())
            qunsetenv("ORV_GBAK");
        else
            qputenv("ORV_GBAK", saved_);
    }
    QStringList written() const {
        QFile f(dir_.filePath(QStringLiteral("written")));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir dir_;
    QByteArray saved_;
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
    // A gbak in the current folder, first on the search path, is never run.
    QTemporaryDir planted;
    QFile fake(planted.filePath(QStringLiteral("gbak")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("#!/bin/sh\ntouch \"$0.ran\"\nexit 1\n");
    fake.close();
    fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(planted.path()) + ":.:" + path);
    const QString here = QDir::currentPath();
    QDir::setCurrent(planted.path());
    AppDatabase database(locationOf(db), TestDatabase::sqlFolder());
    database.connect();
    QDir::setCurrent(here);
    qputenv("PATH", path);
    EXPECT_FALSE(QFileInfo::exists(fake.fileName() + QStringLiteral(".ran")));
    ASSERT_TRUE(database.isConnected());
    EXPECT_EQ(database.dbVersion(), QString::number(latestVersion()));
    // gbak handed the backup over on its output (it makes no file itself); the file it went into
    // took the backup's name once whole.
    ASSERT_EQ(gbak.written().size(), 1);
    EXPECT_EQ(gbak.written().first(), QStringLiteral("stdout"));
    EXPECT_FALSE(QFileInfo::exists(database.lastBackup() + QStringLiteral(".part")));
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

    // Once the user was told, connecting again finds nothing to do and has nothing to tell.
    database.upgradeNoticeShown();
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
        const char* start;  // of the message
        const char* reason; // in the message
    };
    const Case cases[] = {
        {"gbak missing", "Не удалось сделать резервную копию базы данных", "gbak is not installed"},
        // What is in the way, and to remove it.
        {"the backup's name taken", "Рядом с базой данных",
         "это папка.\nПрограмма не обновляет базу данных, "
         "пока он там лежит. Удалите этот файл"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDatabase db(TestDatabase::Kind::Base);
        db.attachment().detach();
        QTemporaryDir noTools;
        if (QByteArray(c.what) == "gbak missing") {
            qputenv("ORV_GBAK", QFile::encodeName(noTools.filePath(QStringLiteral("gbak"))));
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
        qunsetenv("ORV_GBAK");
        EXPECT_TRUE(protocol.text().contains(QString(message).replace(QLatin1Char('\n'), QLatin1Char(' '))))
            << protocol.text().toStdString();
        EXPECT_TRUE(message.startsWith(QString::fromUtf8(c.start))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.reason))) << message.toStdString();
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

// A step that fails: the user is told in Russian (the engine's words go to the debug log) which
// version the database kept and which backup was taken before the upgrade began; the next start
// that fails again names that same backup and takes none of its own.
TEST(AppDatabaseUpgrade, AFailedStepIsReportedWithTheBackup) {
    if (onServer()) GTEST_SKIP() << "a server database is upgraded by the administrator's tool only";
    // The program's steps and one more that fails.
    QTemporaryDir scripts;
    const int broken = scriptsWithOneMoreStep(scripts, "ALTER TABLE NO_SUCH_TABLE ADD X INTEGER;\n");

    TestDatabase db(TestDatabase::Kind::Base);
    db.attachment().detach();
    const ProtocolFolder protocol;
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        AppDatabase database(locationOf(db), scripts.path());
        const QString message = refusalOf(database);
        EXPECT_TRUE(message.contains(QStringLiteral("осталась в версии %1").arg(broken - 1)))
            << message.toStdString();
        ASSERT_EQ(backupsIn(db).size(), 1);
        EXPECT_TRUE(message.contains(QStringLiteral("Резервная копия, сделанная до начала обновления: ") +
                                     QDir(db.folder()).filePath(backupsIn(db).first())))
            << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("NO_SUCH_TABLE"))) << message.toStdString();
        EXPECT_EQ(versionOf(db), broken - 1);
    }
    EXPECT_TRUE(protocol.text().contains(QStringLiteral("NO_SUCH_TABLE"))) << protocol.text().toStdString();
}

// Files planted beside a local database in a shared folder under the names the upgrade uses: a
// journal that names a file which is no backup of this database, a journal that is a link or
// another account's file, a link where the backup is to be written. None is written through or
// trusted: the upgrade takes a backup of its own, or stops and names the file; what the planted
// names lead to is left as it was.
TEST(AppDatabaseUpgrade, FilesPlantedBesideTheDatabaseAreNeitherTrustedNorFollowed) {
    if (onServer()) GTEST_SKIP() << "a server database is upgraded by the administrator's tool only";
    enum class Plant {
        JournalNamingAnotherFile,
        JournalNamingAStrangeBackup,
        JournalLink,
        ForeignJournal,
        PartLink,
        BackupLink,
        LockLink,
        LockFolder,
        ForeignLock
    };
    const struct {
        const char* what;
        Plant plant;
        bool upgraded;    // else refused, naming the file
        const char* said; // what the refusal says lies there
    } cases[] = {
        {"a journal naming a file elsewhere", Plant::JournalNamingAnotherFile, true, ""},
        {"a journal naming a backup-like file of another database", Plant::JournalNamingAStrangeBackup, true,
         ""},
        {"a journal that is a link", Plant::JournalLink, false, "это ссылка на другой файл"},
        {"another account's journal", Plant::ForeignJournal, false, "его владелец"},
        {"links where the backup is to be written", Plant::PartLink, false, "это ссылка на другой файл"},
        {"links where the backup is to take its name", Plant::BackupLink, false, "это ссылка на другой файл"},
        {"a link in place of the upgrade's lock", Plant::LockLink, false, "это ссылка на другой файл"},
        {"a folder in place of the upgrade's lock", Plant::LockFolder, false, "это папка"},
        {"another account's file in place of the upgrade's lock", Plant::ForeignLock, false, "его владелец"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if ((c.plant == Plant::ForeignJournal || c.plant == Plant::ForeignLock) && ::geteuid() != 0)
            continue; // only the system's administrator makes a file another account's
        TestDatabase db(TestDatabase::Kind::Base);
        db.attachment().detach();
        QTemporaryDir elsewhere;
        const QString precious = elsewhere.filePath(QStringLiteral("hostname"));
        {
            QFile f(precious);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("precious\n");
        }
        const QString journal = db.path() + QStringLiteral(".upgrade");
        const auto writeJournal = [](const QString& path, const QString& backup) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("ORV upgrade\n1\n" + backup.toUtf8() + "\n");
        };
        QString planted; // the name the refusal must give
        switch (c.plant) {
        case Plant::JournalNamingAnotherFile:
            writeJournal(journal, precious);
            break;
        case Plant::JournalNamingAStrangeBackup: {
            const QString strange = QDir(db.folder()).filePath(QStringLiteral("test-v1-20240101-000000.fbk"));
            QFile f(strange);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("not a backup of this database\n");
            f.close();
            writeJournal(journal, strange);
            break;
        }
        case Plant::JournalLink:
            writeJournal(elsewhere.filePath(QStringLiteral("journal")), precious);
            ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("journal")), journal));
            planted = journal;
            break;
        case Plant::ForeignJournal:
            writeJournal(journal, precious);
            ASSERT_EQ(::chown(QFile::encodeName(journal).constData(), 65534, 65534), 0);
            planted = journal;
            break;
        case Plant::PartLink: {
            // Every name the backup could be written under in the next minutes leads elsewhere.
            const QDateTime now = QDateTime::currentDateTime();
            for (int sec = -2; sec < 300; ++sec)
                QFile::link(
                    elsewhere.filePath(QStringLiteral("made-%1").arg(sec)),
                    QDir(db.folder())
                        .filePath(QStringLiteral("test-v1-%1.fbk.part")
                                      .arg(now.addSecs(sec).toString(QStringLiteral("yyyyMMdd-HHmmss")))));
            planted = QStringLiteral(".fbk.part");
            break;
        }
        case Plant::BackupLink: {
            const QDateTime now = QDateTime::currentDateTime();
            for (int sec = -2; sec < 300; ++sec)
                QFile::link(
                    precious,
                    QDir(db.folder())
                        .filePath(QStringLiteral("test-v1-%1.fbk")
                                      .arg(now.addSecs(sec).toString(QStringLiteral("yyyyMMdd-HHmmss")))));
            planted = QStringLiteral(".fbk, который программа не сделала");
            break;
        }
        case Plant::LockLink:
            planted = db.path() + QStringLiteral(".upgrade-lock");
            ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("lock")), planted));
            break;
        case Plant::LockFolder:
            planted = db.path() + QStringLiteral(".upgrade-lock");
            ASSERT_TRUE(QDir().mkdir(planted));
            break;
        case Plant::ForeignLock: {
            planted = db.path() + QStringLiteral(".upgrade-lock");
            QFile f(planted);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.close();
            ASSERT_EQ(::chown(QFile::encodeName(planted).constData(), 65534, 65534), 0);
            break;
        }
        }
        const QStringList before = QDir(elsewhere.path()).entryList(QDir::Files | QDir::System);

        AppDatabase database(locationOf(db), TestDatabase::sqlFolder());
        database.setUpgradeWait(300);
        if (c.upgraded) {
            database.connect();
            EXPECT_EQ(database.dbVersion(), QString::number(latestVersion()));
            // A backup of its own, beside the database, named to the user.
            EXPECT_EQ(QFileInfo(database.lastBackup()).absolutePath(), QFileInfo(db.path()).absolutePath());
            EXPECT_TRUE(QFileInfo(database.lastBackup()).fileName().startsWith(QStringLiteral("test-v1-")));
            EXPECT_NE(database.lastBackup(),
                      QDir(db.folder()).filePath(QStringLiteral("test-v1-20240101-000000.fbk")));
            EXPECT_TRUE(database.upgradeNotice().endsWith(database.lastBackup()));
            EXPECT_GT(QFileInfo(database.lastBackup()).size(), 1000);
        } else {
            const QString message = refusalOf(database);
            EXPECT_TRUE(message.contains(planted)) << message.toStdString();
            // What lies there and what to do.
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.said))) << message.toStdString();
            EXPECT_TRUE(message.contains(QStringLiteral("Удалите этот файл"))) << message.toStdString();
            EXPECT_TRUE(message.contains(QStringLiteral("База данных не изменена"))) << message.toStdString();
            EXPECT_EQ(versionOf(db), 1);
        }
        // What the planted names lead to is as it was, and nothing new appeared there.
        QFile f(precious);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("precious\n"));
        EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::System), before);
    }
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
    ASSERT_EQ(orv::fb::officeRightsMissing(db.attachment(), TestDatabase::sqlFolder()).size(), 2);
    db.attachment().detach();

    if (onServer()) {
        const orv::dbadmin::UpgradeOutcome done =
            orv::dbadmin::upgradeDatabase(db.connectParams(), TestDatabase::sqlFolder());
        EXPECT_TRUE(done.backup.isEmpty());
        // The administrator hears which rights were given.
        EXPECT_EQ(done.rightsGranted,
                  QStringList({QStringLiteral("MONEY_TEXT (X)"), QStringLiteral("ORDER_OFFICE (X)")}));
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
    EXPECT_TRUE(orv::fb::officeRightsMissing(clerk, TestDatabase::sqlFolder()).isEmpty());
}

// Starts of the program in processes of their own (app_upgrade_worker), sharing the embedded
// engine as copies of the program on one machine do; their debug log is one file.
class Starts {
public:
    Starts() {
        QDir(dir_.path()).mkpath(QStringLiteral("lock"));
        QDir(dir_.path()).mkpath(QStringLiteral("log"));
        // Their runtime folder, where the engine's shared settings are made.
        QDir(dir_.path()).mkpath(QStringLiteral("run"));
        env_ = QProcessEnvironment::systemEnvironment();
        env_.remove(QStringLiteral("FIREBIRD"));
        env_.insert(QStringLiteral("FIREBIRD_LOCK"), dir_.filePath(QStringLiteral("lock")));
    }
    void begin(QProcess& start, const QString& database, const QString& scripts) const {
        start.setProcessEnvironment(env_);
        start.setProcessChannelMode(QProcess::MergedChannels);
        // A group of its own: ended, it takes the gbak it started along.
        start.setChildProcessModifier([] { ::setpgid(0, 0); });
        start.start(
            QStringLiteral(ORV_UPGRADE_WORKER),
            {database, scripts, dir_.filePath(QStringLiteral("log")), dir_.filePath(QStringLiteral("run"))});
        EXPECT_TRUE(start.waitForStarted());
    }
    // The start's exit code and what it printed (the notice or the refusal).
    static std::pair<int, QString> end(QProcess& start) {
        EXPECT_TRUE(start.waitForFinished(300000));
        return {start.exitCode(), QString::fromUtf8(start.readAll()).trimmed()};
    }
    std::pair<int, QString> run(const QString& database, const QString& scripts) const {
        QProcess start;
        begin(start, database, scripts);
        return end(start);
    }
    QString protocol() const {
        QFile f(QDir(dir_.filePath(QStringLiteral("log"))).filePath(QStringLiteral("Protocol.txt")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    QTemporaryDir dir_;
    QProcessEnvironment env_;
};

// An office's database of an older version: organisations with receipts (empty reversals
// among them), declarations with the broker's rouble and dollar payments, a dollar rate entered
// after the payments.
void fillOffice(orv::fb::Attachment& db) {
    db.exec(QStringLiteral(
        "INSERT INTO KURS (DATE_KURS, ID_VAL, KURS, EDINIC) VALUES (DATE '2024-01-01', '840', 30, 1)"));
    for (int i = 1; i <= 20; ++i) {
        const QString gtd = QStringLiteral("10130010/100124/%1").arg(i, 7, 10, QLatin1Char('0'));
        const QString card = QStringLiteral("%1/24").arg(i);
        db.exec(QStringLiteral("INSERT INTO ORGANIZ (ID_ORGANIZ, NAME_ORGANIZ) VALUES (:ORG, :NAME)"),
                {{"ORG", i}, {"NAME", QStringLiteral("Организация %1").arg(i)}});
        db.exec(QStringLiteral("INSERT INTO DOGOVOR (ID_DOG, ID_ORGANIZ, NUM_DOG) VALUES (:ORG, :ORG, :NUM)"),
                {{"ORG", i}, {"NUM", QStringLiteral("Д-%1").arg(i)}});
        db.exec(QStringLiteral("INSERT INTO UCHCARD (ID_UCHCARD, ID_DOG) VALUES (:CARD, :ORG)"),
                {{"CARD", card}, {"ORG", i}});
        db.exec(QStringLiteral("INSERT INTO GTD (ID_GTD, ID_UCHCARD, GTD_DATE, GTD_TYPE) "
                               "VALUES (:GTD, :CARD, DATE '2024-01-10', 'ИМ 40')"),
                {{"GTD", gtd}, {"CARD", card}});
        // Every other receipt with an empty reversal.
        db.exec(
            QStringLiteral("INSERT INTO OPER_IN (NUM_PP_PKO, DATE_PP_PKO, ID_ORGANIZ, SUMMA_PP_PKO, STORNO) "
                           "VALUES (:NUM, DATE '2024-01-02', :ORG, :SUM, :STORNO)"),
            {{"NUM", QString::number(i)},
             {"ORG", i},
             {"SUM", 1000 + i},
             {"STORNO", i % 2 == 0 ? orv::fb::Value() : orv::fb::Value(1)}});
        db.exec(QStringLiteral(
                    "INSERT INTO PAY_RUBLE (ID_RPAY, ID_GTD, R_WHOPAID, R_NDS) VALUES (:ID, :GTD, 0, :SUM)"),
                {{"ID", i}, {"GTD", gtd}, {"SUM", 100 + i}});
        db.exec(QStringLiteral(
                    "INSERT INTO PAY_VALUTE (ID_VPAY, ID_GTD, V_WHOPAID, V_NDS) VALUES (:ID, :GTD, 0, 2)"),
                {{"ID", i}, {"GTD", gtd}});
    }
    db.exec(QStringLiteral("UPDATE KURS SET KURS = 31 WHERE ID_VAL = '840'"));
}

// What an upgrade must end with: the version, the office role's rights, the schema's objects,
// the rows and the balances.
QStringList outcomeOf(const QString& path) {
    orv::fb::Attachment att(orv::fb::ConnectParams::local(path));
    QStringList out{QStringLiteral("version %1").arg(orv::fb::schemaVersionOf(att)),
                    QStringLiteral("rights missing: ") +
                        orv::fb::officeRightsMissing(att, TestDatabase::sqlFolder()).join(QLatin1Char(','))};
    const char* const queries[] = {
        "SELECT 'objects ' || (SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0)"
        " || ' ' || (SELECT COUNT(*) FROM RDB$PROCEDURES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0)"
        " || ' ' || (SELECT COUNT(*) FROM RDB$FUNCTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0)"
        " || ' ' || (SELECT COUNT(*) FROM RDB$TRIGGERS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0)"
        " || ' ' || (SELECT COUNT(*) FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0) FROM "
        "RDB$DATABASE",
        "SELECT 'rows ' || (SELECT COUNT(*) FROM ORGANIZ) || ' ' || (SELECT COUNT(*) FROM GTD) || ' ' ||"
        " (SELECT COUNT(*) FROM PAY_RUBLE) || ' ' || (SELECT COUNT(*) FROM PAY_VALUTE) || ' ' ||"
        " (SELECT COUNT(*) FROM OPER_IN WHERE STORNO IS NOT NULL) FROM RDB$DATABASE",
        "SELECT 'balances ' || LIST(ID_ORGANIZ || '=' || VIRT_SUMMA, ' ') FROM "
        "(SELECT ID_ORGANIZ, VIRT_SUMMA FROM V_ORGANIZ_VB ORDER BY ID_ORGANIZ)",
    };
    for (const char* q : queries)
        out.append(att.scalar(QString::fromUtf8(q)).toString());
    att.detach();
    return out;
}

QStringList filesIn(const QString& folder, const QString& pattern) {
    return QDir(folder).entryList({pattern}, QDir::Files);
}

// A start ended at any moment of an upgrade (in the backup, inside a step or its commit, between
// steps, before or in the grants) is finished by the next start: the newest schema with every
// row and balance, the notice and the debug log naming the one backup, taken before the upgrade
// began. The moments sweep the length of a whole start, from the first version and for the
// last step alone.
TEST(AppDatabaseUpgrade, AStartEndedAtAnyMomentIsFinishedByTheNext) {
    if (onServer()) GTEST_SKIP() << "a server database is upgraded by the administrator's tool only";
    const QString scripts = TestDatabase::sqlFolder();
    // The program's steps without the last: a database one step behind.
    QTemporaryDir allButLast;
    const QString partial = allButLast.filePath(QStringLiteral("upgrade"));
    QDir().mkpath(partial);
    const QList<orv::fb::UpgradeStep> steps = orv::fb::upgradeStepsOf(scripts + QStringLiteral("/upgrade"));
    for (qsizetype i = 0; i + 1 < steps.size(); ++i)
        QFile::copy(steps.at(i).path, QDir(partial).filePath(QFileInfo(steps.at(i).path).fileName()));

    const struct {
        const char* what;
        bool lastStepOnly;
        int moments;
    } fixtures[] = {{"from the first version", false, 12}, {"the last step", true, 8}};
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f.what);
        TestDatabase old(TestDatabase::Kind::Base);
        if (f.lastStepOnly) orv::fb::upgradeSchema(old.attachment(), partial);
        fillOffice(old.attachment());
        old.attachment().detach();

        // One start uncut: what every other must end with, and how long a start takes.
        const auto fresh = [&](const QString& name) {
            const QString folder = QDir(old.folder()).filePath(name);
            QDir().mkpath(folder);
            const QString file = QDir(folder).filePath(QStringLiteral("ORV.fdb"));
            EXPECT_TRUE(QFile::copy(old.path(), file));
            return file;
        };
        const QString whole = fresh(QStringLiteral("whole"));
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(Starts().run(whole, scripts).first, 0);
        const qint64 length = timer.elapsed();
        const QStringList expected = outcomeOf(whole);
        ASSERT_EQ(expected.first(), QStringLiteral("version %1").arg(latestVersion()));

        // Ends a start after the given time, finishes it with the next; the version the cut left.
        int cuts = 0;
        const auto cutAt = [&](qint64 after) {
            SCOPED_TRACE(QStringLiteral("ended after %1 of %2 ms").arg(after).arg(length).toStdString());
            const QString file = fresh(QStringLiteral("cut%1").arg(++cuts));
            const QString folder = QFileInfo(file).absolutePath();
            const Starts starts;
            QProcess cut;
            starts.begin(cut, file, scripts);
            QThread::msleep(static_cast<unsigned long>(after));
            ::kill(-static_cast<pid_t>(cut.processId()), SIGKILL);
            const QString cutSaid = Starts::end(cut).second;
            // The gbak the start ran may take a moment more to end and let the file go.
            int left = 0;
            for (int tries = 0; left == 0; ++tries) {
                try {
                    orv::fb::Attachment att(orv::fb::ConnectParams::local(file));
                    left = orv::fb::schemaVersionOf(att);
                    att.detach();
                } catch (const orv::fb::Error&) {
                    if (tries == 100) throw;
                    QThread::msleep(100);
                }
            }

            const auto [status, said] = starts.run(file, scripts);
            EXPECT_EQ(status, 0) << said.toStdString();
            EXPECT_EQ(outcomeOf(file), expected);
            // One backup, whole, named wherever the upgrade was finished.
            const QStringList backups = filesIn(folder, QStringLiteral("*.fbk"));
            EXPECT_EQ(backups.size(), 1) << backups.join(QLatin1Char(' ')).toStdString();
            EXPECT_TRUE(filesIn(folder, QStringLiteral("*.part")).isEmpty());
            EXPECT_TRUE(filesIn(folder, QStringLiteral("*.upgrade")).isEmpty());
            if (backups.isEmpty()) return left;
            const QString backup = QDir(folder).filePath(backups.first());
            const QString notice = said.isEmpty() ? cutSaid : said;
            EXPECT_TRUE(
                notice.endsWith(QStringLiteral("Резервная копия базы данных до обновления: ") + backup))
                << "cut: " << cutSaid.toStdString() << "\nnext: " << said.toStdString();
            EXPECT_TRUE(starts.protocol().contains(QStringLiteral("до обновления: ") + backup))
                << starts.protocol().toStdString();
            return left;
        };
        // Moments spread over a whole start; the last step's commit is found between the last
        // that left the version before it and the first that left the newest, and the moments
        // just before it (the commit's work) are tried closely.
        qint64 before = 0, after = length;
        for (int m = 0; m < f.moments; ++m) {
            const qint64 at = length * (2 * m + 1) / (2 * f.moments);
            if (cutAt(at) < latestVersion())
                before = std::max(before, at);
            else
                after = std::min(after, at);
        }
        if (!f.lastStepOnly) continue;
        while (after - before > 20) {
            const qint64 at = (before + after) / 2;
            (cutAt(at) < latestVersion() ? before : after) = at;
        }
        for (int k = 1; k <= 6; ++k)
            cutAt(std::max<qint64>(0, after - 15 * k));
    }
}

// Two starts at once of one older database: one upgrades it, the other waits and finds it done;
// one backup, one notice. A start that waits longer than it may is told to start again.
TEST(AppDatabaseUpgrade, OneUpgradeAtATime) {
    if (onServer()) GTEST_SKIP() << "a server database is upgraded by the administrator's tool only";
    TestDatabase old(TestDatabase::Kind::Base);
    fillOffice(old.attachment());
    old.attachment().detach();
    const QString scripts = TestDatabase::sqlFolder();

    {
        // The lock of an upgrade another process runs.
        orv::app::UpgradeLock other(old.path());
        ASSERT_TRUE(other.acquire(0));
        AppDatabase database(locationOf(old), scripts);
        database.setUpgradeWait(300);
        const QString message = refusalOf(database);
        EXPECT_EQ(message, QStringLiteral("Базу данных %1 сейчас обновляет другое рабочее место.\n"
                                          "Запустите программу снова через минуту.")
                               .arg(old.path()));
        EXPECT_EQ(versionOf(old), 1);
        EXPECT_TRUE(backupsIn(old).isEmpty());
    }

    const Starts starts;
    QProcess first, second;
    starts.begin(first, old.path(), scripts);
    starts.begin(second, old.path(), scripts);
    const auto [firstStatus, firstSaid] = Starts::end(first);
    const auto [secondStatus, secondSaid] = Starts::end(second);
    EXPECT_EQ(firstStatus, 0) << firstSaid.toStdString();
    EXPECT_EQ(secondStatus, 0) << secondSaid.toStdString();
    EXPECT_EQ(versionOf(old), latestVersion());
    ASSERT_EQ(backupsIn(old).size(), 1);
    // One of them upgraded and tells it; the other has nothing to tell.
    EXPECT_TRUE(firstSaid.isEmpty() != secondSaid.isEmpty()) << firstSaid.toStdString() << "\n"
                                                             << secondSaid.toStdString();
    EXPECT_TRUE((firstSaid + secondSaid).endsWith(backupsIn(old).first()));
}

// An up-to-date database whose upgrade ended before its grants: an office user, who may not
// give the rights, hears at start that the upgrade was not finished and who must run it again.
TEST(AppDatabaseUpgrade, AnOfficeUserHearsThatTheUpgradeWasNotFinished) {
    TestDatabase db;
    db.attachment().exec(QStringLiteral("GRANT ORV_USER TO CLERK"));
    db.attachment().exec(QStringLiteral("REVOKE EXECUTE ON FUNCTION ORDER_OFFICE FROM ROLE ORV_USER"));
    db.attachment().exec(QStringLiteral("REVOKE SELECT ON VB_GROUP FROM ROLE ORV_USER"));
    DatabaseLocation location;
    location.params = db.connectParams(QStringLiteral("CLERK"), QStringLiteral("ORV_USER"));
    db.attachment().detach();

    AppDatabase database(location, TestDatabase::sqlFolder());
    EXPECT_EQ(
        refusalOf(database),
        QStringLiteral("Обновление базы данных %1 не было закончено: у роли ORV_USER нет прав на часть её "
                       "объектов (ORDER_OFFICE (X), VB_GROUP (S)).\nАдминистратор сервера должен запустить "
                       "обновление ещё раз (orv-server-database --upgrade %1).")
            .arg(location.params.database));
}

// A table the administrator made for himself is none of the program's: it stops no office
// user's start, and an upgrade run again gives the office role no right on it.
TEST(AppDatabaseUpgrade, AnAdministratorsOwnTableStopsNoWorkstation) {
    TestDatabase db;
    db.attachment().exec(QStringLiteral("GRANT ORV_USER TO CLERK"));
    {
        orv::fb::Transaction tx = db.attachment().begin();
        db.attachment().executeImmediate(tx, QStringLiteral("CREATE TABLE ADMIN_NOTES (TXT VARCHAR(100))"));
        tx.commit();
    }
    db.attachment().detach();
    if (onServer())
        orv::dbadmin::upgradeDatabase(db.connectParams(), TestDatabase::sqlFolder());
    else
        AppDatabase(locationOf(db), TestDatabase::sqlFolder()).connect();

    DatabaseLocation location;
    location.params = db.connectParams(QStringLiteral("CLERK"), QStringLiteral("ORV_USER"));
    AppDatabase database(location, TestDatabase::sqlFolder());
    database.connect();
    EXPECT_TRUE(database.isConnected());
    try {
        database.attachment().scalar(QStringLiteral("SELECT COUNT(*) FROM ADMIN_NOTES"));
        ADD_FAILURE() << "the office user reads the administrator's table";
    } catch (const orv::fb::Error& e) {
        EXPECT_EQ(e.category(), orv::fb::ErrorCategory::NoPermission) << e.what();
    }
}

// A data folder the program may not write in: the message names it (not gbak's words), and
// nothing is changed or left there.
TEST(AppDatabaseUpgrade, AFolderThatTakesNoFileIsNamed) {
    if (onServer()) GTEST_SKIP() << "a server database is upgraded by the administrator's tool only";
    TestDatabase old(TestDatabase::Kind::Base);
    old.attachment().detach();
    const QString folder = old.folder();
    // Not even the system's administrator makes a file in an unchangeable folder.
    QProcess chattr;
    chattr.start(QStringLiteral("/usr/bin/chattr"), {QStringLiteral("+i"), folder});
    if (!chattr.waitForFinished() || chattr.exitCode() != 0)
        GTEST_SKIP() << "the folder cannot be made unchangeable here";
    const QStringList before = QDir(folder).entryList(QDir::Files);
    AppDatabase database(locationOf(old), TestDatabase::sqlFolder());
    const QString message = refusalOf(database);
    QProcess::execute(QStringLiteral("/usr/bin/chattr"), {QStringLiteral("-i"), folder});
    EXPECT_EQ(message, QStringLiteral("Папка %1 недоступна для записи: в ней нельзя сделать резервную копию "
                                      "базы данных %2 перед её обновлением.\nПрограмме нужно право записи в "
                                      "эту папку. База данных не изменена.")
                           .arg(folder, old.path()));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), before);
    EXPECT_EQ(versionOf(old), 1);
}

// The administrator's tool upgrades an older server database: the server backs it up on its own
// disk (through its service manager, offered only the SRP exchange), then the steps run; run
// again, it finds nothing to do.
TEST(AppDatabaseUpgrade, TheAdministratorsToolUpgradesAServerDatabase) {
    if (!onServer()) GTEST_SKIP() << "runs against the test server (scripts/test-server.sh)";
    TestDatabase db(TestDatabase::Kind::Base);
    fillOffice(db.attachment());
    db.attachment().detach();
    const orv::dbadmin::UpgradeOutcome done =
        orv::dbadmin::upgradeDatabase(db.connectParams(), TestDatabase::sqlFolder());
    EXPECT_EQ(versionOf(db), latestVersion());
    // The server's disk is this machine's here.
    ASSERT_EQ(backupsIn(db).size(), 1);
    EXPECT_EQ(done.backup, QDir(QFileInfo(db.path()).absolutePath()).filePath(backupsIn(db).first()));
    EXPECT_GT(QFileInfo(done.backup).size(), 0);
    {
        orv::fb::Attachment att = db.attach();
        EXPECT_TRUE(orv::fb::officeRightsMissing(att, TestDatabase::sqlFolder()).isEmpty());
    }
    const orv::dbadmin::UpgradeOutcome again =
        orv::dbadmin::upgradeDatabase(db.connectParams(), TestDatabase::sqlFolder());
    EXPECT_TRUE(again.backup.isEmpty());
    EXPECT_TRUE(again.rightsGranted.isEmpty());
    EXPECT_EQ(backupsIn(db).size(), 1);
}

// The version a backup on the server's disk holds: gbak restores it through the server.
int versionInBackup(const TestDatabase& db, const QString& backup) {
    const QString restored = QDir(db.folder()).filePath(QStringLiteral("restored.fdb"));
    const orv::fb::ConnectParams params = TestDatabase::paramsFor(restored);
    QProcess gbak;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), params.user);
    env.insert(QStringLiteral("ISC_PASSWORD"), params.password);
    gbak.setProcessEnvironment(env);
    gbak.setProcessChannelMode(QProcess::MergedChannels);
    gbak.start(orv::fb::gbakPath(), {QStringLiteral("-c"), backup, params.database});
    gbak.closeWriteChannel();
    EXPECT_TRUE(gbak.waitForFinished(120000));
    EXPECT_EQ(gbak.exitCode(), 0) << gbak.readAll().toStdString();
    orv::fb::Attachment att(params);
    const int version = orv::fb::schemaVersionOf(att);
    att.detach();
    QFile::remove(restored);
    return version;
}

// Whether the database still carries the note of an upgrade in progress.
bool noteLeft(const TestDatabase& db) {
    orv::fb::Attachment att = db.attach();
    const bool left = !att.scalar(QStringLiteral("SELECT RDB$DESCRIPTION FROM RDB$DATABASE")).isNull();
    att.detach();
    return left;
}

// Three runs of the administrator's tool at once on one server database: one backup, taken
// before the first step and holding the version its name says, which every run that upgraded
// names; each step runs once.
TEST(AppDatabaseUpgrade, UpgradesAtOnceOnAServerTakeOneBackupBeforeTheFirstStep) {
    if (!onServer()) GTEST_SKIP() << "runs against the test server (scripts/test-server.sh)";
    TestDatabase db(TestDatabase::Kind::Base);
    fillOffice(db.attachment());
    db.attachment().detach();
    orv::dbadmin::UpgradeOutcome outcomes[3];
    QStringList errors;
    std::mutex guard;
    std::vector<std::thread> runs;
    // The three meet: the version is held until each run waits for it.
    orv::fb::Attachment holder = db.attach();
    orv::fb::Transaction hold = holder.begin();
    holder.query(hold, QStringLiteral("SELECT DB_VERSION FROM ZZSYSINFO WITH LOCK"));
    for (auto& outcome : outcomes)
        runs.emplace_back([&] {
            try {
                outcome = orv::dbadmin::upgradeDatabase(db.connectParams(), TestDatabase::sqlFolder());
            } catch (const std::exception& e) {
                const std::lock_guard<std::mutex> lock(guard);
                errors.append(QString::fromUtf8(e.what()));
            }
        });
    orv::fb::Attachment watch = db.attach();
    // The monitoring tables as they are now: a transaction of its own each time.
    const auto waiting = [&] {
        orv::fb::Transaction tx = watch.begin(orv::fb::TransactionOptions::readOnlyCommitted());
        const int n =
            watch
                .query(tx, QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND "
                                          "MON$SQL_TEXT CONTAINING 'FROM ZZSYSINFO WITH LOCK'"))
                .value(0, 0)
                .toInt();
        tx.commit();
        return n;
    };
    const QDeadlineTimer deadline(120000);
    while (waiting() < 3 && !deadline.hasExpired())
        QThread::msleep(50);
    EXPECT_FALSE(deadline.hasExpired()) << "the runs did not all wait for the version";
    hold.commit();
    for (std::thread& run : runs)
        run.join();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(versionOf(db), latestVersion());
    const QStringList backups = backupsIn(db);
    ASSERT_EQ(backups.size(), 1) << backups.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(backups.first().startsWith(QStringLiteral("test-v1-"))) << backups.first().toStdString();
    const QString backup = QDir(QFileInfo(db.path()).absolutePath()).filePath(backups.first());
    int taken = 0;
    for (const auto& outcome : outcomes) {
        // A run that came after the whole upgrade found it up to date.
        if (!outcome.backup.isEmpty()) {
            EXPECT_EQ(outcome.backup, backup);
        }
        taken += outcome.backup.isEmpty() || outcome.backupTakenBefore ? 0 : 1;
    }
    EXPECT_EQ(taken, 1);
    EXPECT_FALSE(noteLeft(db));
    EXPECT_EQ(versionInBackup(db, backup), 1);
}

// An upgrade on a server left half done (its run ended after some steps): the next run names
// the backup the first took before its first step, and takes none of its own.
TEST(AppDatabaseUpgrade, AServerUpgradeLeftHalfDoneIsFinishedWithTheFirstBackup) {
    if (!onServer()) GTEST_SKIP() << "runs against the test server (scripts/test-server.sh)";
    QTemporaryDir scripts;
    scriptsWithOneMoreStep(scripts, "ALTER TABLE NO_SUCH_TABLE ADD X INTEGER;\n");
    TestDatabase db(TestDatabase::Kind::Base);
    db.attachment().detach();
    EXPECT_THROW(orv::dbadmin::upgradeDatabase(db.connectParams(), scripts.path()), orv::fb::Error);
    ASSERT_EQ(backupsIn(db).size(), 1);
    EXPECT_TRUE(noteLeft(db));

    const orv::dbadmin::UpgradeOutcome done =
        orv::dbadmin::upgradeDatabase(db.connectParams(), TestDatabase::sqlFolder());
    EXPECT_EQ(backupsIn(db).size(), 1);
    EXPECT_EQ(done.backup, QDir(QFileInfo(db.path()).absolutePath()).filePath(backupsIn(db).first()));
    EXPECT_TRUE(done.backupTakenBefore);
    EXPECT_FALSE(noteLeft(db));
    orv::fb::Attachment att = db.attach();
    EXPECT_TRUE(orv::fb::officeRightsMissing(att, TestDatabase::sqlFolder()).isEmpty());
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
        const char* asRead = nullptr; // the user as the alias file gives it, when not as written
    };
    const Case cases[] = {
        {nullptr, "ORV_USER", "не указан пользователь (User=)", 1},
        {"SYSDBA", "ORV_USER", "как его администратор SYSDBA", 1},
        {"sysdba", "ORV_USER", "как его администратор sysdba", 1},
        // A quoted name is the server's own, with its case as written.
        {"\\\"SYSDBA\\\"", "ORV_USER", "как его администратор \"SYSDBA\"", 1, "\"SYSDBA\""},
        {"\"SYSDBA\"", "ORV_USER", "как его администратор SYSDBA", 1, "SYSDBA"},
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
        EXPECT_EQ(location.params.user, QString::fromLatin1(c.asRead ? c.asRead : c.user ? c.user : ""));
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
        passwords.keep = [](const QString&, const QString&) {
            ADD_FAILURE() << "a password was kept";
            return true;
        };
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

// A local path to a database that the Firebird server of this machine holds opens only through
// that server: the message says so and how the alias file writes such a path.
TEST(WorkstationAlias, ALocalPathToADatabaseTheServerHoldsIsExplained) {
    if (!onServer()) GTEST_SKIP() << "runs against the test server (scripts/test-server.sh)";
    TestDatabase db; // attached through the server, which holds the file now
    QTemporaryDir dir;
    const QString aliasFile = dir.filePath(QStringLiteral("ORV.alias"));
    {
        QFile alias(aliasFile);
        ASSERT_TRUE(alias.open(QIODevice::WriteOnly | QIODevice::Text));
        alias.write("[ORV]\nDatabase=" + QFile::encodeName(db.path()) + "\n");
    }
    AppDatabase database(DatabaseLocation::fromAlias(aliasFile, dir.path()), QString());
    try {
        database.connect();
        ADD_FAILURE() << "opened beside the server";
    } catch (const DatabaseAliasError& e) {
        const QString message = QString::fromUtf8(e.what());
        EXPECT_TRUE(
            message.startsWith(QStringLiteral("База данных %1 открыта сервером Firebird").arg(db.path())))
            << e.what();
        EXPECT_TRUE(message.contains(QStringLiteral("Database=localhost:") + db.path())) << e.what();
        EXPECT_TRUE(message.contains(aliasFile)) << e.what();
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    EXPECT_FALSE(database.isConnected());
}

// The user's data folder, or the default database in it, that another account made beforehand
// is not used: the start says which is not the user's, and the database is neither opened nor
// made there.
TEST(DefaultDatabase, AnotherAccountsDataFolderOrDatabaseIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root gives a folder to another account";
    TestDatabase::prepareEnvironment();
    struct Case {
        const char* what;
        bool folderTheirs;
        bool fileThere;
        const char* said;
    };
    const Case cases[] = {
        {"the folder", true, false, "Папка %1 принадлежит другому пользователю"},
        {"the folder with a database in it", true, true, "Папка %1 принадлежит другому пользователю"},
        {"the database", false, true, "Файл базы данных %2 принадлежит другому пользователю"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir home;
        const QString data = home.filePath(QStringLiteral("Velmaro/ORV"));
        ASSERT_TRUE(QDir().mkpath(data));
        ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0777), 0);
        const QString file = DatabaseLocation::defaultDatabasePath(data);
        if (c.fileThere) {
            QFile db(file);
            ASSERT_TRUE(db.open(QIODevice::WriteOnly));
            db.write("planted");
            db.close();
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0666), 0);
            ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
        }
        if (c.folderTheirs) {
            ASSERT_EQ(::chown(QFile::encodeName(data).constData(), 65534, 65534), 0);
        }

        const DatabaseLocation location =
            DatabaseLocation::fromAlias(home.filePath(QStringLiteral("none.alias")), data);
        ASSERT_TRUE(location.embeddedDefault);
        AppDatabase database(location, TestDatabase::sqlFolder());
        try {
            database.connect();
            ADD_FAILURE() << "opened";
        } catch (const orv::app::DatabasePlaceError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QString::fromUtf8(c.said)
                                                                   .replace(QStringLiteral("%1"), data)
                                                                   .replace(QStringLiteral("%2"), file)))
                << e.what();
        }
        EXPECT_FALSE(database.isConnected());
        QFile db(file);
        if (c.fileThere) {
            ASSERT_TRUE(db.open(QIODevice::ReadOnly));
            EXPECT_EQ(db.readAll(), "planted");
        } else {
            EXPECT_FALSE(db.exists()) << "no database made in another account's folder";
        }
    }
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
    passwords.keep = [&](const QString& key, const QString& password) {
        keyring.insert(key, password);
        return true;
    };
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

// The password the administrator wrote into the alias file opens the database with no question
// at every start while no secret store takes it: it stays in the file, and the user is told
// where; the first start with a store moves it there and out of the file.
TEST(DatabasePasswordKey, TheAliasFilesPasswordStaysThereUntilAStoreTakesIt) {
    if (!onServer()) GTEST_SKIP() << "runs against the test server (scripts/test-server.sh)";
    TestDatabase db;
    db.attachment().exec(QStringLiteral("GRANT ORV_USER TO CLERK"));
    const orv::fb::ConnectParams clerk =
        db.connectParams(QStringLiteral("CLERK"), QStringLiteral("ORV_USER"));
    QTemporaryDir dir;
    const QString aliasFile = dir.filePath(QStringLiteral("ORV.alias"));
    {
        QFile alias(aliasFile);
        ASSERT_TRUE(alias.open(QIODevice::WriteOnly));
        alias.write(QStringLiteral("[ORV]\nDatabase=%1\nUser=CLERK\nRole=ORV_USER\nPassword=%2\n")
                        .arg(clerk.database, clerk.password)
                        .toUtf8());
    }
    const auto aliasHolds = [&] {
        QFile alias(aliasFile);
        return alias.open(QIODevice::ReadOnly) && alias.readAll().contains(clerk.password.toUtf8());
    };
    QHash<QString, QString> keyring;
    bool storeAnswers = false;
    int asked = 0;
    QStringList notKept;
    DatabasePasswords passwords;
    passwords.kept = [&](const QString& key) -> std::optional<QString> {
        if (!keyring.contains(key)) return std::nullopt;
        return keyring.value(key);
    };
    passwords.ask = [&](const orv::app::PasswordRequest&) -> std::optional<QString> {
        ++asked;
        return std::nullopt;
    };
    passwords.keep = [&](const QString& key, const QString& password) {
        if (storeAnswers) keyring.insert(key, password);
        return storeAnswers;
    };
    passwords.forget = [&](const QString& key) { keyring.remove(key); };
    passwords.notKept = [&](const QString& file) { notKept << file; };
    const auto start = [&] {
        AppDatabase app(DatabaseLocation::fromAlias(aliasFile, dir.path()), TestDatabase::sqlFolder());
        app.setPasswords(passwords);
        app.connect();
        EXPECT_TRUE(app.isConnected());
    };

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "first start, no store" : "next start, no store");
        start();
        EXPECT_EQ(asked, 0);
        EXPECT_TRUE(aliasHolds());
        EXPECT_TRUE(keyring.isEmpty());
        EXPECT_EQ(notKept.size(), i + 1);
        EXPECT_EQ(notKept.value(i), aliasFile);
    }

    storeAnswers = true;
    start();
    EXPECT_FALSE(aliasHolds());
    EXPECT_EQ(keyring.values(), QStringList{clerk.password});
    storeAnswers = false;
    start(); // from the store now
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(notKept.size(), 2);
}

} // namespace
