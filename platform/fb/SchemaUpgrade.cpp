#include "platform/fb/SchemaUpgrade.h"

#include "platform/fb/DatabaseBuilder.h"
#include "platform/fb/Error.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Value.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/stat.h>

namespace orv::fb {

QList<UpgradeStep> upgradeStepsOf(const QString& stepsFolder) {
    QList<UpgradeStep> steps;
    if (!QDir(stepsFolder).exists()) return steps;
    static const QRegularExpression name(QStringLiteral("^(\\d+)_[^/]*\\.sql$"));
    for (const QString& path : sqlFilesOf(stepsFolder)) {
        const QString file = QFileInfo(path).fileName();
        const QRegularExpressionMatch m = name.match(file);
        if (!m.hasMatch())
            throw Error(ErrorCategory::Usage,
                        QStringLiteral("Upgrade step %1 does not start with its version number").arg(file));
        steps.append(UpgradeStep{m.captured(1).toInt(), path});
    }
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (steps.at(i).version != int(i) + 2)
            throw Error(ErrorCategory::Usage, QStringLiteral("Upgrade step %1 should make version %2")
                                                  .arg(QFileInfo(steps.at(i).path).fileName())
                                                  .arg(i + 2));
    }
    return steps;
}

int latestSchemaVersion(const QString& stepsFolder) {
    const QList<UpgradeStep> steps = upgradeStepsOf(stepsFolder);
    return steps.isEmpty() ? 1 : steps.last().version;
}

int schemaVersionOf(Attachment& attachment) {
    const QString text =
        attachment.scalar(QStringLiteral("SELECT DB_VERSION FROM ZZSYSINFO")).toString().trimmed();
    // The first builds wrote "1.0".
    if (text == QLatin1String("1.0")) return 1;
    bool ok = false;
    const int version = text.toInt(&ok);
    if (!ok || version < 1)
        throw Error(ErrorCategory::Usage,
                    QStringLiteral("The database's version \"%1\" is not a schema version").arg(text));
    return version;
}

bool canChangeSchema(Attachment& attachment) {
    const Value v = attachment.scalar(
        QStringLiteral("SELECT CASE WHEN CURRENT_USER = 'SYSDBA' OR CURRENT_ROLE = 'RDB$ADMIN' "
                       "OR CURRENT_USER = (SELECT TRIM(RDB$OWNER_NAME) FROM RDB$RELATIONS WHERE "
                       "RDB$RELATION_NAME = 'ZZSYSINFO') "
                       "THEN 1 ELSE 0 END FROM RDB$DATABASE"));
    return v.toInt() == 1;
}

bool hasRole(Attachment& attachment, const QString& role) {
    const Value v =
        attachment.scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$ROLES WHERE RDB$ROLE_NAME = :R"),
                          {{"R", role.trimmed().toUpper()}});
    return v.toInt() > 0;
}

int upgradeSchema(Attachment& attachment, const QString& stepsFolder) {
    const QList<UpgradeStep> steps = upgradeStepsOf(stepsFolder);
    const int latest = steps.isEmpty() ? 1 : steps.last().version;
    const int current = schemaVersionOf(attachment);
    if (current > latest)
        throw Error(ErrorCategory::Usage,
                    QStringLiteral("The database has schema version %1, newer than this program's %2")
                        .arg(current)
                        .arg(latest));
    int run = 0;
    for (const UpgradeStep& step : steps) {
        if (step.version <= current) continue;
        Transaction tx = attachment.begin();
        runScriptFileIn(attachment, tx, step.path);
        attachment.exec(tx, QStringLiteral("UPDATE ZZSYSINFO SET DB_VERSION = :V"),
                        {{"V", QString::number(step.version)}});
        tx.commit();
        ++run;
    }
    if (run > 0) grantOfficeRights(attachment);
    return run;
}

void grantOfficeRights(Attachment& attachment) {
    const Value exists = attachment.scalar(
        QStringLiteral("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'ORV_GRANT_RIGHTS'"));
    if (exists.toInt() == 0) return;
    Transaction tx = attachment.begin();
    attachment.executeImmediate(tx, QStringLiteral("EXECUTE PROCEDURE ORV_GRANT_RIGHTS"));
    tx.commit();
}

QString backupBeside(const ConnectParams& params, int version) {
    // "host:path" or "host/port:path": the service manager of that server and the path on its disk.
    QString server;
    QString path = params.database;
    if (params.isRemote()) {
        const qsizetype colon = path.indexOf(QLatin1Char(':'));
        server = path.left(colon);
        path = path.mid(colon + 1);
    }
    if (!path.contains(QLatin1Char('/')))
        throw Error(ErrorCategory::Usage,
                    QStringLiteral("%1 names no folder to put a backup in").arg(params.database));
    const QFileInfo info(path);
    const QString backup = info.dir().filePath(
        QStringLiteral("%1-v%2-%3.fbk")
            .arg(info.completeBaseName())
            .arg(version)
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    QString gbak = QStandardPaths::findExecutable(QStringLiteral("gbak"));
    if (gbak.isEmpty())
        gbak = QStandardPaths::findExecutable(
            QStringLiteral("gbak"),
            {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0/bin")});
    if (gbak.isEmpty()) throw Error(ErrorCategory::Other, QStringLiteral("gbak is not installed"));

    const bool onThisMachine = server.isEmpty();
    // Never over an existing file: it is not ours to replace, nor to remove when gbak fails.
    if (onThisMachine && QFileInfo::exists(backup))
        throw Error(ErrorCategory::Other,
                    QStringLiteral("The backup to %1 failed: the file exists already").arg(backup));

    QStringList args{QStringLiteral("-b"), QStringLiteral("-g")};
    if (!onThisMachine) args << QStringLiteral("-se") << server + QStringLiteral(":service_mgr");
    args << QStringLiteral("-user") << params.user << path << backup;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ISC_PASSWORD"));
    if (!params.password.isEmpty()) env.insert(QStringLiteral("ISC_PASSWORD"), params.password);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    // gbak creates the file: with this mask it is the owner's alone from its first byte.
    p.setChildProcessModifier([] { ::umask(S_IRWXG | S_IRWXO); });
    p.start(gbak, args);
    if (!p.waitForStarted(10000))
        throw Error(ErrorCategory::Other, QStringLiteral("gbak did not start: %1").arg(p.errorString()));
    p.closeWriteChannel();
    p.waitForFinished(-1);
    const QString output = QString::fromLocal8Bit(p.readAll()).trimmed();
    const bool failed = p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0;
    if (onThisMachine && (failed || !QFileInfo(backup).isFile() || QFileInfo(backup).size() == 0)) {
        QFile::remove(backup); // a partial backup would pass for a good one
        throw Error(ErrorCategory::Other,
                    QStringLiteral("The backup to %1 failed: %2")
                        .arg(backup, output.isEmpty() ? QStringLiteral("gbak wrote nothing") : output));
    }
    if (failed)
        throw Error(ErrorCategory::Other, QStringLiteral("The backup to %1 failed: %2").arg(backup, output));
    if (onThisMachine && !QFile::setPermissions(backup, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        QFile::remove(backup);
        throw Error(ErrorCategory::Other,
                    QStringLiteral("The backup %1 could not be made readable by its owner only").arg(backup));
    }
    return backup;
}

} // namespace orv::fb
