#include "app/AppDatabase.h"

#include "app/LogProtocol.h"
#include "app/UpgradeJournal.h"
#include "platform/core/OwnFile.h"
#include "platform/fb/DatabaseBuilder.h"
#include "platform/fb/Error.h"
#include "platform/fb/InstalledIcu.h"
#include "platform/fb/SchemaUpgrade.h"
#include "platform/fb/Value.h"
#include "platform/settings/SettingsIni.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace orv::app {

QString DatabaseLocation::aliasFilePath() {
    return QDir(orv::SettingsIni::configFolder()).filePath(QStringLiteral("ORV.alias"));
}

QString DatabaseLocation::defaultDatabasePath(const QString& dataDir) {
    return QDir(dataDir).filePath(QStringLiteral("ORV.fdb"));
}

DatabaseLocation DatabaseLocation::fromAlias(const QString& aliasFile, const QString& dataDir) {
    DatabaseLocation loc;
    QString database;
    if (QFileInfo::exists(aliasFile)) {
        QSettings alias(aliasFile, QSettings::IniFormat);
        alias.beginGroup(QStringLiteral("ORV"));
        database = alias.value(QStringLiteral("Database")).toString().trimmed();
        // No user is assumed for a server: a workstation never attaches as its administrator.
        loc.params.user = alias.value(QStringLiteral("User")).toString().trimmed();
        loc.params.role = alias.value(QStringLiteral("Role")).toString();
        // No password is assumed; one an older build left here is used once and then moved.
        loc.params.password = alias.value(QStringLiteral("Password")).toString();
        loc.passwordInAlias = !loc.params.password.isEmpty();
        alias.endGroup();
    }
    loc.aliasFile = aliasFile;
    if (database.isEmpty()) {
        loc.params = orv::fb::ConnectParams::local(defaultDatabasePath(dataDir));
        loc.embeddedDefault = true;
        return loc;
    }
    loc.params.database = database;
    // A local file opens through the embedded engine, which takes no password.
    if (!loc.params.isRemote()) {
        loc.params.password.clear();
        if (loc.params.user.isEmpty()) loc.params.user = QStringLiteral("SYSDBA");
    }
    return loc;
}

void DatabaseLocation::dropAliasPassword(const QString& aliasFile) {
    QSettings alias(aliasFile, QSettings::IniFormat);
    alias.remove(QStringLiteral("ORV/Password"));
    alias.sync();
}

namespace {

// A folder where the engine's own one may lie: this user's, which no other account may write
// into (the session's runtime folder is; a shared temporary folder is not).
bool closedToOthers(const QString& folder) {
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) return false;
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Makes `path` a folder of this user's alone, or takes the one there when it is so already;
// false for a link, another kind of file or another account's folder.
bool ownFolder(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    return (st.st_mode & 077) == 0 || ::chmod(name.constData(), 0700) == 0;
}

} // namespace

QString AppDatabase::prepareSharedEmbeddedAccess(const QString& runtimeDir, const QString& privateDir) {
    // The engine is given the installed ICU instead of searching every version it knows.
    orv::fb::useInstalledIcu();
    // Every copy of the program must use the same lock folder: the engines of the processes
    // meet there. One given by the environment (a test, an administrator) stays.
    QString lockDir = qEnvironmentVariable("FIREBIRD_LOCK");
    const bool ownRoot = qEnvironmentVariableIsEmpty("FIREBIRD");
    if (!lockDir.isEmpty() && !ownRoot) return lockDir;

    // The session's runtime folder, else one in the user's data folder: never a folder another
    // account could have made or could write into (a predictable name in a shared temporary
    // folder, a link), nor the folder the program was started from.
    QString base;
    for (const QString& parent : {runtimeDir, privateDir}) {
        if (!closedToOthers(parent)) continue;
        const QString candidate = QDir(parent).filePath(QStringLiteral("orv-firebird"));
        if (ownFolder(candidate)) {
            base = candidate;
            break;
        }
    }
    if (base.isEmpty()) return lockDir;
    if (lockDir.isEmpty()) {
        const QString lock = QDir(base).filePath(QStringLiteral("lock"));
        if (!ownFolder(lock)) return {};
        lockDir = lock;
        qputenv("FIREBIRD_LOCK", QFile::encodeName(lockDir));
    }
    if (!ownRoot) return lockDir;

    // The engine's own folder: its configuration, plugins, messages and character sets.
    QString engineRoot;
    for (const char* candidate :
         {"/usr/lib/x86_64-linux-gnu/firebird/3.0", "/usr/lib/aarch64-linux-gnu/firebird/3.0",
          "/usr/lib64/firebird", "/opt/firebird"}) {
        if (QFileInfo::exists(QDir(QString::fromLatin1(candidate)).filePath(QStringLiteral("plugins")))) {
            engineRoot = QString::fromLatin1(candidate);
            break;
        }
    }
    if (engineRoot.isEmpty()) return lockDir;
    const QString root = QDir(base).filePath(QStringLiteral("root"));
    if (!ownFolder(root)) return lockDir;
    const QDir engine(engineRoot);
    for (const QFileInfo& entry :
         engine.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        if (entry.fileName() == QLatin1String("firebird.conf")) continue;
        const QString link = QDir(root).filePath(entry.fileName());
        if (QFileInfo(link).symLinkTarget() != entry.absoluteFilePath()) {
            QFile::remove(link);
            QFile::link(entry.absoluteFilePath(), link);
        }
    }
    // The engine's settings as installed, with the server mode that lets processes share files.
    QByteArray conf;
    QFile installed(engine.filePath(QStringLiteral("firebird.conf")));
    if (installed.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : installed.readAll().split('\n')) {
            const QByteArray t = line.trimmed();
            if (t.isEmpty() || t.startsWith('#') || t.toLower().startsWith("servermode")) continue;
            conf += t + '\n';
        }
    }
    conf += "ServerMode = SuperClassic\n";
    // A new file in place of whatever lies there (a link is replaced, never followed).
    if (!orv::replaceFileUnchecked(QDir(root).filePath(QStringLiteral("firebird.conf")), conf, false,
                                   nullptr))
        return lockDir;
    qputenv("FIREBIRD", QFile::encodeName(root));
    return lockDir;
}

AppDatabase::AppDatabase(DatabaseLocation location, QString scriptsDir)
    : location_(std::move(location)), scriptsDir_(std::move(scriptsDir)) {}

DatabaseRoleError::DatabaseRoleError(const QString& user, const QString& role)
    : std::runtime_error(QStringLiteral("user %1 was not granted the role %2").arg(user, role).toStdString()),
      user_(user), role_(role) {}

QString DatabaseRoleError::message() const {
    return QStringLiteral("Пользователю %1 не выдана роль %2.\n"
                          "Без этой роли у него нет прав на данные программы. Роль выдаёт администратор "
                          "сервера базы данных.")
        .arg(user_, role_);
}

QString DatabasePasswords::keyOf(const orv::fb::ConnectParams& params) {
    const QString server = AppDatabase::serverOf(params);
    const qsizetype slash = server.indexOf(QLatin1Char('/'));
    const QString host = (slash < 0 ? server : server.left(slash)).toLower();
    const QString port = slash < 0 ? QStringLiteral("3050") : server.mid(slash + 1);
    return QStringLiteral("ORV.alias\\%1@%2/%3:%4")
        .arg(params.user.trimmed().toUpper(), host, port, AppDatabase::databaseOnServer(params));
}

QString AppDatabase::serverOf(const orv::fb::ConnectParams& params) {
    return params.server();
}

QString AppDatabase::databaseOnServer(const orv::fb::ConnectParams& params) {
    return params.databaseOnServer();
}

namespace {

// A server database made before the office role existed: its office user reaches nothing, not
// even the version, and only the administrator's tool upgrades it.
DatabaseVersionError olderWithoutRole(const QString& database, const QString& role) {
    return DatabaseVersionError(
        QStringLiteral(
            "База данных %1 создана более старой версией программы: в ней ещё нет роли %2.\n"
            "Обновить базу данных может только администратор сервера (orv-server-database --upgrade %1). "
            "База данных не изменена.")
            .arg(database, role));
}

// The upgrade's message in the debug log, whatever its switch, as one line.
void logUpgrade(QString message) {
    LogProtocol(message.replace(QLatin1Char('\n'), QLatin1Char(' ')));
}

// A size as the messages give it: megabytes with one decimal, never below 0,1.
QString megabytes(qint64 bytes) {
    const qint64 tenths = std::max<qint64>(1, (bytes * 10 + 1024 * 1024 - 1) / (1024 * 1024));
    return QStringLiteral("%1,%2 МБ").arg(tenths / 10).arg(tenths % 10);
}

// Why this program may not write the local database file, empty when it may (or the file is
// missing, which the engine reports itself).
QString readOnlyReason(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) return {};
    if (::access(name.constData(), W_OK) == 0) return {};
    if (errno == EROFS) return QStringLiteral("диск, на котором он лежит, подключён только для чтения");
    return QStringLiteral("у пользователя %1 нет права записи в него (владелец файла %2, права %3)")
        .arg(orv::accountName(::geteuid()), orv::accountName(st.st_uid),
             QString::number(st.st_mode & 0777, 8).rightJustified(4, QLatin1Char('0')));
}

// The local database's folder takes no file, so neither the backup before an upgrade nor the
// upgrade's journal can lie there.
DatabaseVersionError folderNotWritable(const QString& folder, const QString& database) {
    return DatabaseVersionError(
        QStringLiteral("Папка %1 недоступна для записи: в ней нельзя сделать резервную копию базы данных %2 "
                       "перед её обновлением.\nПрограмме нужно право записи в эту папку. База данных не "
                       "изменена.")
            .arg(folder, database));
}

// The office role lacks rights on objects of an up-to-date database: its upgrade ended before
// the grants, and only whoever may upgrade it can give them.
DatabaseVersionError unfinishedUpgrade(const QString& database, const QString& role,
                                       const QStringList& missing) {
    QStringList named = missing.mid(0, 5);
    if (missing.size() > named.size()) named.append(QStringLiteral("…"));
    return DatabaseVersionError(
        QStringLiteral("Обновление базы данных %1 не было закончено: у роли %2 нет прав на часть её объектов "
                       "(%3).\nАдминистратор сервера должен запустить обновление ещё раз "
                       "(orv-server-database --upgrade %1).")
            .arg(database, role, named.join(QStringLiteral(", "))));
}

// Backups of this database that a start cut short left unfinished ("<name>-v<N>-<time>.fbk.part"):
// the user's own plain files; whatever else lies under such a name is not this program's.
void removeCutBackups(const QString& database) {
    const QFileInfo info(database);
    const QDir folder = info.absoluteDir();
    for (const QString& file : folder.entryList({info.completeBaseName() + QStringLiteral("-v*-*.fbk.part")},
                                                QDir::Files | QDir::System | QDir::Hidden)) {
        const QByteArray path = QFile::encodeName(folder.filePath(file));
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlink(path.constData());
    }
}

// A file beside the database under a name the upgrade writes that is not the user's own.
DatabaseVersionError foreignFile(const QString& file, const QString& reason, const QString& database) {
    return DatabaseVersionError(
        QStringLiteral("Рядом с базой данных %1 лежит файл %2, который программа не сделала: %3.\n"
                       "Программа не обновляет базу данных, пока он там лежит. Удалите этот файл (или "
                       "попросите сделать это его владельца) и запустите программу снова. База данных не "
                       "изменена.")
            .arg(database, file, reason));
}

} // namespace

DatabaseFileError::DatabaseFileError(const QString& path, const QString& reason)
    : std::runtime_error(QStringLiteral("Файл базы данных %1 доступен только для чтения: %2.\n"
                                        "Программе нужно право записи в этот файл. База данных не изменена.")
                             .arg(path, reason)
                             .toStdString()) {}

namespace {

// Whether the server takes `user` for its administrator: SYSDBA in any case, or written as a
// quoted name ("SYSDBA"), which the server takes with its case as written.
bool namesAdministrator(const QString& given) {
    const QString user = given.trimmed();
    if (user.size() >= 2 && user.startsWith(QLatin1Char('"')) && user.endsWith(QLatin1Char('"')))
        return user.mid(1, user.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\"")) ==
               QLatin1String("SYSDBA");
    return user.compare(QLatin1String("SYSDBA"), Qt::CaseInsensitive) == 0;
}

// The file is held by another engine: a Firebird server of this machine keeps it locked for
// itself ("I/O error during "lock" operation").
bool heldByAnotherEngine(const orv::fb::Error& e) {
    constexpr std::int64_t isc_io_error = 335544344;
    for (const orv::fb::StatusEntry& entry : e.status())
        if (entry.code == isc_io_error && !entry.args.isEmpty() &&
            entry.args.first().compare(QLatin1String("lock"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

DatabaseAliasError heldByServer(const QString& database, const QString& aliasFile) {
    return DatabaseAliasError(
        QStringLiteral(
            "База данных %1 открыта сервером Firebird этого компьютера: программа не может открыть "
            "её без сервера, пока он с ней работает.\nУкажите в файле %2 путь к базе данных через "
            "сервер: Database=localhost:%1")
            .arg(database, aliasFile.isEmpty() ? QStringLiteral("ORV.alias") : aliasFile));
}

// The user's data folder and the default database in it are his own: a folder another account
// made beforehand (and the files it put there) would let that account read or swap the
// brokerage's data.
void refuseOthersPlace(const QString& database) {
    const QString folder = QFileInfo(database).absolutePath();
    if (const QString refusal = orv::ownFolderRefusal(folder); !refusal.isEmpty())
        throw DatabasePlaceError(refusal + QStringLiteral("\nБаза данных %1 не открыта.").arg(database));
    struct stat st {};
    if (::stat(QFile::encodeName(database).constData(), &st) == 0 && st.st_uid != ::geteuid()) {
        throw DatabasePlaceError(
            QStringLiteral(
                "Файл базы данных %1 принадлежит другому пользователю (%2).\nПрограмма не открывает "
                "чужую базу данных: удалите файл или переименуйте, и программа создаст свою.")
                .arg(database, orv::accountName(st.st_uid)));
    }
}

} // namespace

void AppDatabase::connect() {
    if (isConnected()) return;
    dbVersion_.reset();
    if (location_.params.isRemote()) refuseAdministrator();
    if (location_.embeddedDefault) {
        refuseOthersPlace(location_.params.database);
        orv::fb::ensureDatabase(location_.params.database, scriptsDir_);
    }
    orv::fb::ConnectParams params = location_.params;
    int asked = 0;
    // Asks for the password; a cancel after a refusal ends with that refusal.
    const auto ask = [&](const orv::fb::Error* refusal) {
        PasswordRequest request;
        request.user = params.user;
        request.server = serverOf(params);
        request.database = databaseOnServer(params);
        request.attempt = ++asked;
        request.refused = refusal != nullptr;
        const std::optional<QString> given = passwords_.ask ? passwords_.ask(request) : std::nullopt;
        if (!given) {
            if (refusal) throw *refusal;
            throw orv::fb::Error(orv::fb::ErrorCategory::LoginFailed,
                                 QStringLiteral("Не указан пароль для подключения к базе данных ") +
                                     params.database);
        }
        params.password = *given;
        typed_ = *given;
    };
    if (params.isRemote() && params.password.isEmpty()) {
        // Only a password given for this user, server and database.
        const std::optional<QString> kept =
            passwords_.kept ? passwords_.kept(DatabasePasswords::keyOf(params)) : std::nullopt;
        if (kept && !kept->isEmpty())
            params.password = *kept;
        else if (typed_)
            // Typed before the server went down in this start: "Повторить" does not ask again.
            params.password = *typed_;
        else
            ask(nullptr);
    }
    for (;;) {
        try {
            attachment_ = orv::fb::Attachment(params);
            break;
        } catch (const orv::fb::Error& e) {
            // A local file the engine may not write: the message names it and says why.
            if (!params.isRemote() && e.category() != orv::fb::ErrorCategory::LoginFailed) {
                if (const QString reason = readOnlyReason(params.database); !reason.isEmpty())
                    throw DatabaseFileError(params.database, reason);
                // The server of this machine holds the file: it opens through the server only.
                if (heldByAnotherEngine(e)) throw heldByServer(params.database, location_.aliasFile);
            }
            // A password the server does not take (a kept one that is out of date, or one
            // mistyped): the user gives it again, a few times.
            if (!params.isRemote() || e.category() != orv::fb::ErrorCategory::LoginFailed ||
                !passwords_.ask || asked >= kPasswordAttempts) {
                if (e.category() == orv::fb::ErrorCategory::LoginFailed) typed_.reset();
                throw;
            }
            ask(&e);
        }
    }
    try {
        checkRole(params);
    } catch (...) {
        try {
            attachment_.detach();
        } catch (...) {
        }
        throw;
    }
    if (params.isRemote() && (asked > 0 || location_.passwordInAlias) && passwords_.keep) {
        if (passwords_.keep(DatabasePasswords::keyOf(params), params.password)) {
            // The one password an older build kept for whatever server: its own key replaces it.
            if (passwords_.forget) passwords_.forget(DatabasePasswords::legacyKey());
            if (location_.passwordInAlias) {
                DatabaseLocation::dropAliasPassword(location_.aliasFile);
                location_.passwordInAlias = false;
            }
        } else if (passwords_.notKept) {
            // With no store to take it, the alias file keeps the one password the workstation
            // has, so that the next start asks for none (a clerk may never have known it).
            passwords_.notKept(location_.passwordInAlias && asked == 0 ? location_.aliasFile : QString());
        }
    }
    connected_ = params;
    try {
        upgradeIfOlder(params);
    } catch (...) {
        try {
            attachment_.detach();
        } catch (...) {
        }
        throw;
    }
    dbVersion_ = readDbVersion(attachment_);
}

void AppDatabase::refuseAdministrator() {
    const QString user = location_.params.user.trimmed();
    const bool administrator = namesAdministrator(user);
    const QString file = location_.aliasFile.isEmpty() ? QStringLiteral("ORV.alias") : location_.aliasFile;
    if (!user.isEmpty() && !administrator) {
        if (!location_.params.role.trimmed().isEmpty()) return;
        // Without a role the office user attaches with no rights on the program's data.
        throw DatabaseAliasError(
            QStringLiteral("В файле %1 для пользователя %2 не указана роль (Role=).\n"
                           "Без роли у пользователя нет прав на данные программы. Допишите в раздел [ORV] "
                           "файла %1 строку Role=ORV_USER.")
                .arg(file, user));
    }
    // Whatever password is kept for this alias was the administrator's (an older build attached
    // as SYSDBA when the alias named no user): it goes.
    if (passwords_.forget) passwords_.forget(DatabasePasswords::legacyKey());
    const QString what =
        user.isEmpty()
            ? QStringLiteral("В файле %1 для базы данных %2 на сервере не указан пользователь (User=).")
                  .arg(file, location_.params.database)
            : QStringLiteral(
                  "Программа не подключается к базе данных %1 на сервере как его администратор %2.")
                  .arg(location_.params.database, user);
    throw DatabaseAliasError(
        what + QStringLiteral("\nУкажите в файле %1 пользователя офиса и его роль (User=..., Role=ORV_USER), "
                              "которых завёл администратор сервера командой orv-server-database --user.")
                   .arg(file));
}

QString AppDatabase::upgradeNotice() const {
    if (lastBackup_.isEmpty() || !dbVersion_) return {};
    return QStringLiteral(
               "База данных %1 обновлена до версии %2.\nРезервная копия базы данных до обновления: %3")
        .arg(location_.params.database, *dbVersion_, lastBackup_);
}

void AppDatabase::reconnect() {
    if (connected_.database.isEmpty()) {
        connect();
        return;
    }
    // The lost attachment is dropped first: its transactions were rolled back by the server.
    attachment_ = orv::fb::Attachment();
    attachment_ = orv::fb::Attachment(connected_);
    try {
        checkRole(connected_);
    } catch (...) {
        try {
            attachment_.detach();
        } catch (...) {
        }
        throw;
    }
}

void AppDatabase::checkRole(const orv::fb::ConnectParams& params) {
    // The server's administrator holds every right without a role.
    if (params.role.trimmed().isEmpty() || namesAdministrator(params.user)) return;
    // The server gives no role (and no error) to a user who does not hold the one asked for.
    const QString given =
        attachment_.scalar(QStringLiteral("SELECT CURRENT_ROLE FROM RDB$DATABASE")).toString().trimmed();
    if (given.compare(params.role.trimmed(), Qt::CaseInsensitive) != 0) {
        const QString role = params.role.trimmed().toUpper();
        // A database older than the role: only the administrator's upgrade brings it.
        if (params.isRemote() && !orv::fb::hasRole(attachment_, role))
            throw olderWithoutRole(params.database, role);
        throw DatabaseRoleError(params.user, role);
    }
}

QString AppDatabase::upgradeStepsDir() const {
    return QDir(scriptsDir_).filePath(QStringLiteral("upgrade"));
}

void AppDatabase::upgradeIfOlder(const orv::fb::ConnectParams& params) {
    const QString steps = upgradeStepsDir();
    const int latest = orv::fb::latestSchemaVersion(steps);
    // A server database made before the office role existed: its office user reaches nothing,
    // not even the version. Every later database has the role ORV_USER.
    const QString role =
        params.role.trimmed().isEmpty() ? QStringLiteral("ORV_USER") : params.role.trimmed().toUpper();
    if (params.isRemote() && !orv::fb::hasRole(attachment_, role))
        throw olderWithoutRole(params.database, role);
    const int current = orv::fb::schemaVersionOf(attachment_);
    const QString name = params.database;
    if (current > latest)
        throw DatabaseVersionError(
            QStringLiteral("База данных %1 создана более новой версией программы (версия базы %2, эта "
                           "программа знает версии до %3).\n"
                           "Установите новую версию программы. База данных не изменена.")
                .arg(name, QString::number(current), QString::number(latest)));
    // A server database is upgraded by the administrator's tool only, never by a workstation.
    if (params.isRemote() || !orv::fb::canChangeSchema(attachment_)) {
        if (current < latest)
            throw DatabaseVersionError(
                QStringLiteral("База данных %1 имеет версию %2, а этой программе нужна версия %3.\n"
                               "Обновить базу данных может только администратор сервера "
                               "(orv-server-database --upgrade %1). База данных не изменена.")
                    .arg(name, QString::number(current), QString::number(latest)));
        // An upgrade that ended after its last step and before the grants: the office role lacks
        // rights on what the step made, and the program would fail at their first use.
        if (const QStringList missing = orv::fb::officeRightsMissing(attachment_, scriptsDir_);
            !missing.isEmpty())
            throw unfinishedUpgrade(name, role, missing);
        return;
    }
    UpgradeJournal journal(name);
    // A journal up to date that is not the user's own was never this program's: it is left.
    if (current == latest && (!journal.exists() || journal.read() == UpgradeJournal::State::Foreign)) {
        // An upgrade ended after its last step and before the office role got its rights on what
        // the step made: given now.
        orv::fb::grantOfficeRightsWhereDiffering(attachment_, scriptsDir_);
        return;
    }

    // The backup and the journal go beside the database, while this program has it closed.
    const auto refuse = [](const DatabaseVersionError& refusal) {
        logUpgrade(QString::fromUtf8(refusal.what()));
        return refusal;
    };
    if (const QString reason = readOnlyReason(name); !reason.isEmpty()) {
        const DatabaseFileError refusal(name, reason);
        logUpgrade(QString::fromUtf8(refusal.what()));
        throw refusal;
    }
    const QString folder = QFileInfo(name).absolutePath();
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
        throw refuse(folderNotWritable(folder, name));
    attachment_.detach();
    // One upgrade at a time: a second start waits for the first, which mostly ends meanwhile.
    UpgradeLock lock(name);
    if (!lock.acquire(upgradeWaitMs_) && !lock.foreignReason().isEmpty())
        throw refuse(foreignFile(lock.path(), lock.foreignReason(), name));
    if (!lock.held())
        throw refuse(
            DatabaseVersionError(QStringLiteral("Базу данных %1 сейчас обновляет другое рабочее место.\n"
                                                "Запустите программу снова через минуту.")
                                     .arg(name)));
    attachment_ = orv::fb::Attachment(params);
    const int from = orv::fb::schemaVersionOf(attachment_);
    // A start cut short began this upgrade: its backup, of the database before the upgrade,
    // stays the one to name, and no other is taken. Only a journal of the user's own that names
    // a backup of this database beside it is such a start's; one of another account's is refused.
    const UpgradeJournal::State state = journal.read();
    if (state == UpgradeJournal::State::Foreign && from < latest)
        throw refuse(foreignFile(journal.path(), journal.foreignReason(), name));
    const bool resumed = state == UpgradeJournal::State::Trusted && from >= journal.fromVersion();
    QString backup = resumed ? journal.backup() : QString();
    if (!resumed && from < latest) {
        removeCutBackups(name);
        attachment_.detach();
        // The journal names the backup before gbak begins it: a start cut anywhere after leaves
        // either that backup whole or none (a cut one is removed above by the next start).
        try {
            backup = orv::fb::backupPathFor(params, from);
            if (!journal.write(from, backup)) throw refuse(folderNotWritable(folder, name));
            orv::fb::backupTo(params, backup);
        } catch (const orv::fb::BackupNameTakenError& e) {
            journal.remove();
            const QString reason = foreignReasonAt(e.file());
            throw refuse(foreignFile(
                e.file(), reason.isEmpty() ? QStringLiteral("файл с этим именем уже есть") : reason, name));
        } catch (const orv::fb::BackupSpaceError& e) {
            journal.remove();
            throw refuse(DatabaseVersionError(
                QStringLiteral("Не удалось сделать резервную копию базы данных %1 перед её обновлением: на "
                               "диске нет места.\nВ папке %2 свободно %3, а копии нужно до %4 (столько "
                               "занимает база данных). Освободите место на диске и запустите программу "
                               "снова.\nБаза данных не изменена.")
                    .arg(name, e.folder(), megabytes(e.available()), megabytes(e.needed()))));
        } catch (const orv::fb::Error& e) {
            journal.remove();
            // gbak's words for a folder it may not write in.
            if (QString::fromUtf8(e.what()).contains(QLatin1String("cannot open backup file")))
                throw refuse(folderNotWritable(folder, name));
            throw refuse(DatabaseVersionError(
                QStringLiteral("Не удалось сделать резервную копию базы данных %1 перед её обновлением:\n%2\n"
                               "База данных не изменена.")
                    .arg(name, QString::fromUtf8(e.what()))));
        }
        attachment_ = orv::fb::Attachment(params);
    }
    try {
        orv::fb::upgradeSchema(attachment_, steps);
    } catch (const orv::fb::UpgradeInProgressError&) {
        throw refuse(
            DatabaseVersionError(QStringLiteral("Базу данных %1 сейчас обновляет другое рабочее место.\n"
                                                "Запустите программу снова через минуту.")
                                     .arg(name)));
    } catch (const orv::fb::Error& e) {
        int reached = from;
        try {
            reached = orv::fb::schemaVersionOf(attachment_);
        } catch (...) {
        }
        // The engine's own words go to the debug log; the user is told in his.
        logUpgrade(QStringLiteral("Upgrade of %1 to version %2 failed: %3")
                       .arg(name, QString::number(latest), QString::fromUtf8(e.what())));
        throw refuse(DatabaseVersionError(
            QStringLiteral("Обновление базы данных %1 до версии %2 не удалось (подробности записаны в "
                           "протокол Protocol.txt).\nБаза данных осталась в версии %3. %4")
                .arg(name, QString::number(latest), QString::number(reached),
                     backup.isEmpty()
                         ? QStringLiteral("Резервной копии, сделанной до начала обновления, нет.")
                         : QStringLiteral("Резервная копия, сделанная до начала обновления: %1\n"
                                          "Если и следующий запуск программы не закончит обновление, "
                                          "восстановите базу данных из этой копии.")
                               .arg(backup))));
    }
    lastBackup_ = backup;
    // Kept in the debug log whatever its switch. The journal stays until the user was told
    // (upgradeNoticeShown): a start ended before that tells it again.
    dbVersion_ = readDbVersion(attachment_);
    if (lastBackup_.isEmpty())
        journal.remove();
    else
        logUpgrade(upgradeNotice());
}

void AppDatabase::upgradeNoticeShown() {
    if (!lastBackup_.isEmpty() && !location_.params.isRemote())
        UpgradeJournal(location_.params.database).remove();
}

QString AppDatabase::readDbVersion(orv::fb::Attachment& attachment) {
    return attachment.scalar(QStringLiteral("SELECT DB_VERSION FROM ZZSYSINFO")).toString();
}

} // namespace orv::app
