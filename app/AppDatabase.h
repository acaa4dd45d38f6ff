#pragma once

#include "platform/fb/Attachment.h"

#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace orv::app {

// Where the main database is: the alias file "ORV.alias" beside the settings
// ([ORV] Database = path or host:path, User, Role). Without an alias file, or
// with no database named in it, the embedded default database "ORV.fdb" in the user's
// data folder, made from the db/ scripts on first start. A server database is opened as the
// office user the alias file names (never as the server's administrator); a local file as that
// user too, SYSDBA when none is named. A server's password is not kept in the alias file: it
// lies in the desktop's secret store (DatabasePasswords); one an administrator or an older build
// wrote there stays only until a store takes it.
struct DatabaseLocation {
    orv::fb::ConnectParams params;
    bool embeddedDefault = false;
    // The alias file read, and whether it still held a password in clear (an administrator or an
    // older build wrote it there): once that password opened the database it moves to the secret
    // store; while no store takes it, it stays in the file (the user's alone).
    QString aliasFile;
    bool passwordInAlias = false;

    static QString aliasFilePath(); // <settings folder>/ORV.alias
    static QString defaultDatabasePath(const QString& dataDir);
    // Reads the alias file; `dataDir` is where the default database lies.
    static DatabaseLocation fromAlias(const QString& aliasFile, const QString& dataDir);
    // Removes the password from the alias file, leaving its other values.
    static void dropAliasPassword(const QString& aliasFile);
};

// What the password dialog says: whose password for which server, which try, and whether the
// server refused the one before.
struct PasswordRequest {
    QString user;
    QString server;   // the host (and port) of the server
    QString database; // the database on it, as the alias names it
    int attempt = 1;  // 1 to kPasswordAttempts
    bool refused = false;
};

// How many times the user may type a password the server refuses before start-up ends.
constexpr int kPasswordAttempts = 3;

// Where the password of a server database comes from: the one kept in the secret store for that
// user, server and database, else the user. No password is ever assumed, and none kept for one
// server goes to another. The one that opened the database is kept.
struct DatabasePasswords {
    // The key a password is kept under: the user, the server (its host in small letters and its
    // port) and the database on it, e.g. "ORV.alias\OFFICE1@server/3050:/srv/ORV.fdb".
    static QString keyOf(const orv::fb::ConnectParams& params);
    // The one key older builds kept any alias's password under, whatever its server and user:
    // never read, forgotten once a password is kept by its own key.
    static QString legacyKey() { return QStringLiteral("ORV.alias\\Password"); }
    std::function<std::optional<QString>(const QString& key)> kept;    // nothing when none is kept
    std::function<std::optional<QString>(const PasswordRequest&)> ask; // nothing when the user cancelled
    // Keeps a password in the store: false when no store took it.
    std::function<bool(const QString& key, const QString& password)> keep;
    std::function<void(const QString& key)> forget;
    // No store took the password that opened the database: the alias file's stays in that file
    // (`aliasFile`); a typed one (`aliasFile` empty) is kept for this session only.
    std::function<void(const QString& aliasFile)> notKept;
};

// The alias file does not let a workstation attach to its server database: it names no office
// user, or the server's administrator. The message says what to write there.
class DatabaseAliasError : public std::runtime_error {
public:
    explicit DatabaseAliasError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The user attached but does not hold the role the alias file names (the server then gives
// no role, and with it no rights). The message names the user and the role.
class DatabaseRoleError : public std::runtime_error {
public:
    DatabaseRoleError(const QString& user, const QString& role);
    const QString& user() const { return user_; }
    const QString& role() const { return role_; }
    QString message() const;

private:
    QString user_, role_;
};

// The database cannot be used by this program as it is: newer than the program, older and the
// user may not upgrade it, or its upgrade failed. The message says why and what to do.
class DatabaseVersionError : public std::runtime_error {
public:
    explicit DatabaseVersionError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The local database file cannot be written by this program (its rights, a read-only disk): the
// message names the file and says why.
class DatabaseFileError : public std::runtime_error {
public:
    DatabaseFileError(const QString& path, const QString& reason);
};

// The embedded default database lies where another account keeps it: its folder (the user's data
// folder) or its file is not the user's. The message names which.
class DatabasePlaceError : public std::runtime_error {
public:
    explicit DatabasePlaceError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The start-up's connection to the main database: opened once, the database version read
// once right after a good connection.
class AppDatabase {
public:
    explicit AppDatabase(DatabaseLocation location, QString scriptsDir);

    // Sets the embedded engine up so that several copies of the program on this machine open
    // the same local database at once: a configuration folder of its own, "orv-firebird", under
    // `runtimeDir` (the engine's own one, with the shared-cache server mode switched to
    // SuperClassic) and the engine's lock folder beside it, unless FIREBIRD / FIREBIRD_LOCK are
    // set already; and the installed ICU libraries for the engine's character sets
    // (orv::fb::useInstalledIcu). A runtime folder that is missing, relative, another account's
    // or open to others' writes gives way to `privateDir` (the user's data folder); an
    // "orv-firebird" that is a link or another account's is not used. To be called before the
    // first use of the client library. Returns the lock folder, or empty when nothing could be
    // set up (the engine then runs with its own defaults).
    static QString prepareSharedEmbeddedAccess(const QString& runtimeDir, const QString& privateDir = {});

    // Creates the default database when it is missing, attaches, brings an older schema up to
    // date and reads the version. An older local schema is first backed up beside the database
    // (readable by its owner only), then upgraded step by step; a backup that cannot be made
    // stops the upgrade. One process at a time upgrades (UpgradeLock; another waits for it), and
    // a start cut short anywhere in an upgrade is finished by the next one, which names the
    // backup the first took (UpgradeJournal) and takes none of its own. An older server database
    // is left to the administrator's tool, and a newer one is refused; both untouched. An
    // up-to-date database whose office role lacks rights (an upgrade ended before its grants)
    // is refused for a user who may not give them, with word to the administrator. Throws orv::fb::Error (the
    // database cannot be reached or created), DatabaseAliasError (a server database without an office user or
    // its role; nothing is sent to the server) or DatabaseVersionError (left detached). A server database
    // without a kept password asks for one (DatabasePasswords); while the server refuses the password, the
    // user is asked again, kPasswordAttempts times in all (then the server's refusal is thrown). A user who
    // does not hold the alias file's role is refused with DatabaseRoleError (left detached); SYSDBA needs no
    // role.
    void connect();
    // After the connection was lost: attaches again as the same user, in the same role, with the
    // password that opened the database, and checks the role again. Neither the password is
    // asked for nor the schema touched. Throws orv::fb::Error or DatabaseRoleError.
    void reconnect();
    void setPasswords(DatabasePasswords passwords) { passwords_ = std::move(passwords); }
    // How long connect() waits for another process's upgrade of the local database before it
    // says that another workstation is upgrading it (a minute by default).
    void setUpgradeWait(int milliseconds) { upgradeWaitMs_ = milliseconds; }

    bool isConnected() const { return attachment_.isAttached(); }
    // ZZSYSINFO's DB_VERSION as text, read by connect(); empty when not connected.
    std::optional<QString> dbVersion() const { return dbVersion_; }
    const DatabaseLocation& location() const { return location_; }
    orv::fb::Attachment& attachment() { return attachment_; }

    // "SELECT DB_VERSION FROM ZZSYSINFO" on an attachment.
    static QString readDbVersion(orv::fb::Attachment& attachment);

    // The folder of upgrade steps: <scripts folder>/upgrade.
    QString upgradeStepsDir() const;
    // The backup taken before the last upgrade, empty when none was needed.
    const QString& lastBackup() const { return lastBackup_; }
    // What the user is told once after connect() upgraded the database (or finished an upgrade
    // another start began): its new version and where the backup taken before the upgrade lies;
    // empty when nothing was upgraded. connect() writes it to the debug log (Protocol.txt)
    // whatever the debug switch, as it does a failed backup or upgrade.
    QString upgradeNotice() const;
    // The user was shown the notice: the upgrade's journal goes (until then every start tells it).
    void upgradeNoticeShown();

    // The server part of the location ("host" or "host/port", also for "inet://host:port/path"),
    // empty for a local file.
    static QString serverOf(const orv::fb::ConnectParams& params);
    // The database on that server as the location names it (its path or alias); the file for a
    // local one.
    static QString databaseOnServer(const orv::fb::ConnectParams& params);

private:
    void refuseAdministrator();
    void upgradeIfOlder(const orv::fb::ConnectParams& params);
    // Throws DatabaseRoleError (detaching first) when the role asked for was not given.
    void checkRole(const orv::fb::ConnectParams& params);

    DatabaseLocation location_;
    QString lastBackup_;
    QString scriptsDir_;
    orv::fb::Attachment attachment_;
    // What the last good connection attached with (the password the server took).
    orv::fb::ConnectParams connected_;
    std::optional<QString> dbVersion_;
    DatabasePasswords passwords_;
    // The password typed in this start, for connect() called again after an unreachable server;
    // only in memory, dropped when the server refuses it.
    std::optional<QString> typed_;
    int upgradeWaitMs_ = 60000;
};

} // namespace orv::app
