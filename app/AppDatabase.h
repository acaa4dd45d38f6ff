#pragma once

#include "platform/fb/Attachment.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace orv::app {

// Where the main database is: the alias file "ORV.alias" beside the settings
// ([ORV] Database = path or host:path, User, Role, Password). Without an alias file, or
// with no database named in it, the embedded default database "ORV.fdb" in the user's
// data folder, made from the db/ scripts on first start.
struct DatabaseLocation {
    orv::fb::ConnectParams params;
    bool embeddedDefault = false;

    static QString aliasFilePath();   // <settings folder>/ORV.alias
    static QString defaultDatabasePath(const QString& dataDir);
    // Reads the alias file; `dataDir` is where the default database lies.
    static DatabaseLocation fromAlias(const QString& aliasFile, const QString& dataDir);
};

// The database cannot be used by this program as it is: newer than the program, older and the
// user may not upgrade it, or its upgrade failed. The message says why and what to do.
class DatabaseVersionError : public std::runtime_error {
public:
    explicit DatabaseVersionError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The start-up's connection to the main database: opened once, the database version read
// once right after a good connection.
class AppDatabase {
public:
    explicit AppDatabase(DatabaseLocation location, QString scriptsDir);

    // Creates the default database when it is missing, attaches, brings an older schema up to
    // date and reads the version. An older schema is first backed up beside the database, then
    // upgraded step by step; a newer one is refused untouched. Throws orv::fb::Error (the
    // database cannot be reached or created) or DatabaseVersionError (left detached).
    void connect();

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

private:
    void upgradeIfOlder();

    DatabaseLocation location_;
    QString lastBackup_;
    QString scriptsDir_;
    orv::fb::Attachment attachment_;
    std::optional<QString> dbVersion_;
};

} // namespace orv::app
