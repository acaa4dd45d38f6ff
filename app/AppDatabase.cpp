#include "app/AppDatabase.h"

#include "platform/fb/DatabaseBuilder.h"
#include "platform/fb/Value.h"
#include "platform/settings/SettingsIni.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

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
        loc.params.user = alias.value(QStringLiteral("User"), QStringLiteral("SYSDBA")).toString();
        loc.params.role = alias.value(QStringLiteral("Role")).toString();
        // The server password is a setting whose default is the server's customary one.
        loc.params.password = alias.value(QStringLiteral("Password"), QStringLiteral("masterkey")).toString();
        alias.endGroup();
    }
    if (database.isEmpty()) {
        loc.params = orv::fb::ConnectParams::local(defaultDatabasePath(dataDir));
        loc.embeddedDefault = true;
        return loc;
    }
    loc.params.database = database;
    // A local file opens through the embedded engine, which takes no password.
    if (!loc.params.isRemote()) loc.params.password.clear();
    return loc;
}

AppDatabase::AppDatabase(DatabaseLocation location, QString scriptsDir)
    : location_(std::move(location)), scriptsDir_(std::move(scriptsDir)) {}

void AppDatabase::connect() {
    if (isConnected()) return;
    dbVersion_.reset();
    if (location_.embeddedDefault) orv::fb::ensureDatabase(location_.params.database, scriptsDir_);
    attachment_ = orv::fb::Attachment(location_.params);
    dbVersion_ = readDbVersion(attachment_);
}

QString AppDatabase::readDbVersion(orv::fb::Attachment& attachment) {
    return attachment.scalar(QStringLiteral("SELECT DB_VERSION FROM ZZSYSINFO")).toString();
}

} // namespace orv::app
