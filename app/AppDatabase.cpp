#include "app/AppDatabase.h"

#include "platform/fb/DatabaseBuilder.h"
#include "platform/fb/Error.h"
#include "platform/fb/SchemaUpgrade.h"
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
    try {
        upgradeIfOlder();
    } catch (...) {
        try {
            attachment_.detach();
        } catch (...) {
        }
        throw;
    }
    dbVersion_ = readDbVersion(attachment_);
}

QString AppDatabase::upgradeStepsDir() const { return QDir(scriptsDir_).filePath(QStringLiteral("upgrade")); }

void AppDatabase::upgradeIfOlder() {
    const QString steps = upgradeStepsDir();
    const int latest = orv::fb::latestSchemaVersion(steps);
    const int current = orv::fb::schemaVersionOf(attachment_);
    if (current == latest) return;
    const QString name = location_.params.database;
    if (current > latest)
        throw DatabaseVersionError(QStringLiteral(
            "База данных %1 создана более новой версией программы (версия базы %2, эта программа знает версии до %3).\n"
            "Установите новую версию программы. База данных не изменена.").arg(name, QString::number(current), QString::number(latest)));
    if (!orv::fb::canChangeSchema(attachment_))
        throw DatabaseVersionError(QStringLiteral(
            "База данных %1 имеет версию %2, а этой программе нужна версия %3.\n"
            "Обновить базу данных может только администратор сервера (scripts/server-database.sh --upgrade). "
            "База данных не изменена.").arg(name, QString::number(current), QString::number(latest)));

    // A backup first, taken while this program has the database closed.
    attachment_.detach();
    try {
        lastBackup_ = orv::fb::backupBeside(location_.params, current);
    } catch (const orv::fb::Error& e) {
        throw DatabaseVersionError(QStringLiteral(
            "Не удалось сделать резервную копию базы данных %1 перед её обновлением:\n%2\n"
            "База данных не изменена.").arg(name, QString::fromUtf8(e.what())));
    }
    attachment_ = orv::fb::Attachment(location_.params);
    try {
        orv::fb::upgradeSchema(attachment_, steps);
    } catch (const orv::fb::Error& e) {
        int reached = current;
        try {
            reached = orv::fb::schemaVersionOf(attachment_);
        } catch (...) {
        }
        throw DatabaseVersionError(QStringLiteral(
            "Обновление базы данных %1 до версии %2 не удалось:\n%3\n"
            "База данных осталась в версии %4. Резервная копия до обновления: %5")
                                       .arg(name, QString::number(latest), QString::fromUtf8(e.what()), QString::number(reached), lastBackup_));
    }
}

QString AppDatabase::readDbVersion(orv::fb::Attachment& attachment) {
    return attachment.scalar(QStringLiteral("SELECT DB_VERSION FROM ZZSYSINFO")).toString();
}

} // namespace orv::app
