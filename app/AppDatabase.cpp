#include "app/AppDatabase.h"

#include "platform/fb/DatabaseBuilder.h"
#include "platform/fb/Value.h"
#include "platform/settings/SettingsIni.h"

#include <QDir>
#include <QFile>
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

QString AppDatabase::prepareSharedEmbeddedAccess(const QString& runtimeDir) {
    // Every copy of the program must use the same lock folder: the engines of the processes
    // meet there. One given by the environment (a test, an administrator) stays.
    QString lockDir = qEnvironmentVariable("FIREBIRD_LOCK");
    const QString base = QDir(runtimeDir).filePath(QStringLiteral("orv-firebird"));
    if (lockDir.isEmpty()) {
        lockDir = QDir(base).filePath(QStringLiteral("lock"));
        if (!QDir().mkpath(lockDir)) return {};
        QFile::setPermissions(base, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("FIREBIRD_LOCK", QFile::encodeName(lockDir));
    }
    if (!qEnvironmentVariableIsEmpty("FIREBIRD")) return lockDir;

    // The engine's own folder: its configuration, plugins, messages and character sets.
    QString engineRoot;
    for (const char* candidate : {"/usr/lib/x86_64-linux-gnu/firebird/3.0", "/usr/lib/aarch64-linux-gnu/firebird/3.0",
                                  "/usr/lib64/firebird", "/opt/firebird"}) {
        if (QFileInfo::exists(QDir(QString::fromLatin1(candidate)).filePath(QStringLiteral("plugins")))) {
            engineRoot = QString::fromLatin1(candidate);
            break;
        }
    }
    if (engineRoot.isEmpty()) return lockDir;
    const QString root = QDir(base).filePath(QStringLiteral("root"));
    if (!QDir().mkpath(root)) return lockDir;
    const QDir engine(engineRoot);
    for (const QFileInfo& entry : engine.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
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
    QFile out(QDir(root).filePath(QStringLiteral("firebird.conf")));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(conf) != conf.size()) return lockDir;
    out.close();
    qputenv("FIREBIRD", QFile::encodeName(root));
    return lockDir;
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
