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
#include <QStorageInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // The grants come after the last step's commit (a step's new objects take rights only then):
    // a process ended between the two leaves them missing, and the next run gives them.
    if (run > 0 || !officeRightsMissing(attachment).isEmpty()) grantOfficeRights(attachment);
    return run;
}

QString officeRightsMissingQuery() {
    // Each kind of object with the right ORV_GRANT_RIGHTS gives it: one row of
    // RDB$USER_PRIVILEGES per object and right.
    struct Kind {
        const char* table;
        const char* column;
        const char* privilege;
        const char* extra;
    };
    static const Kind kinds[] = {
        {"RDB$RELATIONS", "RDB$RELATION_NAME", "S", ""},
        {"RDB$RELATIONS", "RDB$RELATION_NAME", "I", ""},
        {"RDB$RELATIONS", "RDB$RELATION_NAME", "U", ""},
        {"RDB$RELATIONS", "RDB$RELATION_NAME", "D", ""},
        {"RDB$PROCEDURES", "RDB$PROCEDURE_NAME", "X",
         " AND O.RDB$PACKAGE_NAME IS NULL AND O.RDB$PROCEDURE_NAME <> 'ORV_GRANT_RIGHTS'"},
        {"RDB$FUNCTIONS", "RDB$FUNCTION_NAME", "X", " AND O.RDB$PACKAGE_NAME IS NULL"},
        {"RDB$GENERATORS", "RDB$GENERATOR_NAME", "G", ""},
        {"RDB$EXCEPTIONS", "RDB$EXCEPTION_NAME", "G", ""},
    };
    QStringList parts;
    for (const Kind& k : kinds)
        parts.append(
            QStringLiteral("SELECT TRIM(O.%2) || ' (%3)' FROM %1 O WHERE COALESCE(O.RDB$SYSTEM_FLAG, 0) = 0%4"
                           " AND NOT EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES P WHERE P.RDB$USER = "
                           "'ORV_USER' AND P.RDB$USER_TYPE = 13 AND P.RDB$RELATION_NAME = O.%2 AND "
                           "P.RDB$PRIVILEGE = '%3')")
                .arg(QLatin1String(k.table), QLatin1String(k.column), QLatin1String(k.privilege),
                     QLatin1String(k.extra)));
    return parts.join(QStringLiteral(" UNION ALL "));
}

QStringList officeRightsMissing(Attachment& attachment) {
    const auto hasObject = [&](const char* table, const char* column, const char* name) {
        return attachment
                   .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :N")
                               .arg(QLatin1String(table), QLatin1String(column)),
                           {{"N", QString::fromLatin1(name)}})
                   .toInt() > 0;
    };
    if (!hasObject("RDB$ROLES", "RDB$ROLE_NAME", "ORV_USER") ||
        !hasObject("RDB$PROCEDURES", "RDB$PROCEDURE_NAME", "ORV_GRANT_RIGHTS"))
        return {};
    QStringList missing;
    ResultSet rows = attachment.query(officeRightsMissingQuery());
    for (const auto& row : rows.rows())
        missing.append(row.at(0).toString().trimmed());
    missing.sort();
    return missing;
}

void grantOfficeRights(Attachment& attachment) {
    const Value exists = attachment.scalar(
        QStringLiteral("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'ORV_GRANT_RIGHTS'"));
    if (exists.toInt() == 0) return;
    Transaction tx = attachment.begin();
    attachment.executeImmediate(tx, QStringLiteral("EXECUTE PROCEDURE ORV_GRANT_RIGHTS"));
    tx.commit();
}

BackupSpaceError::BackupSpaceError(const QString& backup, qint64 available, qint64 needed)
    : Error(ErrorCategory::Other, QStringLiteral("The backup to %1 failed: no space left on the disk "
                                                 "(%2 bytes free, up to %3 needed)")
                                      .arg(backup)
                                      .arg(available)
                                      .arg(needed)),
      m_folder(QFileInfo(backup).absolutePath()), m_available(available), m_needed(needed) {}

namespace {

// Makes the file's contents durable before it takes its final name.
bool syncFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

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
    // On this machine gbak writes under a name no good backup has, and the file takes the
    // backup's name only once gbak has finished it: a backup cut short (the process ended, the
    // machine stopped) never passes for a whole one.
    const QString written = onThisMachine ? backup + QStringLiteral(".part") : backup;
    // Never over an existing file: it is not ours to replace, nor to remove when gbak fails.
    if (onThisMachine && (QFileInfo::exists(backup) || QFileInfo::exists(written)))
        throw Error(ErrorCategory::Other,
                    QStringLiteral("The backup to %1 failed: the file exists already").arg(backup));

    QStringList args{QStringLiteral("-b"), QStringLiteral("-g")};
    if (!onThisMachine) args << QStringLiteral("-se") << server + QStringLiteral(":service_mgr");
    args << QStringLiteral("-user") << params.user << path << written;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ISC_PASSWORD"));
    if (!params.password.isEmpty()) env.insert(QStringLiteral("ISC_PASSWORD"), params.password);
    // The system's reasons in their own words, which the checks below read.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    // gbak creates the file: with this mask it is the owner's alone from its first byte.
    p.setChildProcessModifier([] { ::umask(S_IRWXG | S_IRWXO); });
    p.start(gbak, args);
    if (!p.waitForStarted(10000))
        throw Error(ErrorCategory::Other, QStringLiteral("gbak did not start: %1").arg(p.errorString()));
    // gbak asks on its standard input for another file when it cannot write its own: the closed
    // input answers that question with an end.
    p.closeWriteChannel();
    p.waitForFinished(-1);
    const QString output = QString::fromLocal8Bit(p.readAll()).trimmed();
    const bool failed = p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0;
    if (onThisMachine && (failed || !QFileInfo(written).isFile() || QFileInfo(written).size() == 0)) {
        QFile::remove(written); // a partial backup would pass for a good one
        // A write the disk refuses ends gbak's "volume": it then asks for the next one ("Done with
        // volume #1 ... Press return to reopen that file"), which the closed input declines.
        if (output.contains(QLatin1String("Done with volume")) ||
            output.contains(QLatin1String("No space left on device"), Qt::CaseInsensitive)) {
            // Room for a backup as large as the database is enough; the backup is mostly smaller.
            const qint64 available = QStorageInfo(info.absolutePath()).bytesAvailable();
            if (available >= 0 && available < info.size())
                throw BackupSpaceError(backup, available, info.size());
        }
        throw Error(ErrorCategory::Other,
                    QStringLiteral("The backup to %1 failed: %2")
                        .arg(backup, output.isEmpty() ? QStringLiteral("gbak wrote nothing") : output));
    }
    if (failed)
        throw Error(ErrorCategory::Other, QStringLiteral("The backup to %1 failed: %2").arg(backup, output));
    if (!onThisMachine) return backup;
    if (!QFile::setPermissions(written, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        QFile::remove(written);
        throw Error(ErrorCategory::Other,
                    QStringLiteral("The backup %1 could not be made readable by its owner only").arg(backup));
    }
    if (!syncFile(written) || !QFile::rename(written, backup)) {
        QFile::remove(written);
        throw Error(ErrorCategory::Other,
                    QStringLiteral("The backup %1 could not be given its name").arg(backup));
    }
    return backup;
}

} // namespace orv::fb
