#include "platform/fb/SchemaUpgrade.h"

#include "platform/core/OwnFile.h"
#include "platform/fb/DatabaseBuilder.h"
#include "platform/fb/Error.h"
#include "platform/fb/ScriptRunner.h"
#include "platform/fb/Value.h"
#include "platform/fb/detail/Internal.h"

#include <ibase.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStorageInfo>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

namespace {

int versionFromText(const QString& stored) {
    const QString text = stored.trimmed();
    // The first builds wrote "1.0".
    if (text == QLatin1String("1.0")) return 1;
    bool ok = false;
    const int version = text.toInt(&ok);
    if (!ok || version < 1)
        throw Error(ErrorCategory::Usage,
                    QStringLiteral("The database's version \"%1\" is not a schema version").arg(text));
    return version;
}

} // namespace

int schemaVersionOf(Attachment& attachment) {
    return versionFromText(attachment.scalar(QStringLiteral("SELECT DB_VERSION FROM ZZSYSINFO")).toString());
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

UpgradeInProgressError::UpgradeInProgressError(const QString& reason)
    : Error(ErrorCategory::LockConflict,
            QStringLiteral("Another upgrade of the database is running: %1").arg(reason)) {}

namespace {

// A commit cut short while it made a table (the process killed, the machine stopped) leaves the
// table's first pages registered under the table's number with no table of that number: the
// engine gives the number to the next table made, which then takes those pages, and its index
// cannot be made ("cannot create index"). A table made and dropped, each in a transaction of its
// own, takes such a number and gives its pages back.
void givePagesOfCutTablesBack(Attachment& attachment) {
    const QString probe = QStringLiteral("ZZUPGRADE_PAGES");
    const auto ddl = [&](const QString& sql) {
        Transaction tx = attachment.begin();
        attachment.executeImmediate(tx, sql);
        tx.commit();
    };
    // One left by a run cut between the two.
    if (attachment
            .scalar(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :N"),
                    {{"N", probe}})
            .toInt() > 0)
        ddl(QStringLiteral("DROP TABLE ") + probe);
    // The numbers the engine gives next that have pages and no table; a few at most.
    for (int i = 0; i < 64; ++i) {
        const Value left = attachment.scalar(QStringLiteral(
            "SELECT COUNT(*) FROM RDB$PAGES P WHERE P.RDB$RELATION_ID >= (SELECT RDB$RELATION_ID FROM "
            "RDB$DATABASE) AND NOT EXISTS (SELECT 1 FROM RDB$RELATIONS R WHERE R.RDB$RELATION_ID = "
            "P.RDB$RELATION_ID)"));
        if (left.toInt() == 0) return;
        ddl(QStringLiteral("CREATE TABLE %1 (X INTEGER)").arg(probe));
        ddl(QStringLiteral("DROP TABLE ") + probe);
    }
}

bool isLockConflict(const Error& e) {
    return e.category() == ErrorCategory::LockConflict || e.category() == ErrorCategory::Deadlock;
}

// The version, read in the transaction and locked to its end: steps and grants of two upgrades
// at once take turns.
int lockedVersion(Attachment& attachment, Transaction& tx) {
    try {
        return versionFromText(
            attachment.query(tx, QStringLiteral("SELECT DB_VERSION FROM ZZSYSINFO WITH LOCK"))
                .value(0, 0)
                .toString());
    } catch (const Error& e) {
        if (isLockConflict(e)) throw UpgradeInProgressError(QString::fromUtf8(e.what()));
        throw;
    }
}

// The rights on the program's objects the office role lacks, and those it holds and must not.
struct RightsToChange {
    QStringList missing;
    QStringList excess;
};
RightsToChange rightsToChange(Attachment& attachment, const QString& scriptsFolder);

} // namespace

int lockedSchemaVersion(Attachment& attachment, Transaction& tx) {
    return lockedVersion(attachment, tx);
}

int upgradeSchema(Attachment& attachment, const QString& stepsFolder) {
    const QList<UpgradeStep> steps = upgradeStepsOf(stepsFolder);
    const int latest = steps.isEmpty() ? 1 : steps.last().version;
    int current = schemaVersionOf(attachment);
    if (current > latest)
        throw Error(ErrorCategory::Usage,
                    QStringLiteral("The database has schema version %1, newer than this program's %2")
                        .arg(current)
                        .arg(latest));
    int run = 0;
    const bool behind = current < latest;
    if (behind) givePagesOfCutTablesBack(attachment);
    // The engine keeps an attachment's database triggers as they were when it attached or made
    // them itself: a commit trigger another attachment has dropped since still fires in it, and
    // fails once what it calls is gone too. So steps run on an attachment made after the last
    // version another upgrade committed, and the caller goes on with one that has seen them all.
    // `fresh`: the version this attachment has seen every step of (none known at first).
    int fresh = 0;
    const auto attachAgain = [&] { attachment = Attachment(attachment.params()); };
    for (const UpgradeStep& step : steps) {
        if (step.version <= current) continue;
        for (;;) {
            Transaction tx = attachment.begin();
            // The step runs only on the version it was written for. The version's row stays
            // locked to the step's commit: another upgrade waits for it, then finds the step done.
            const int found = lockedVersion(attachment, tx);
            if (found >= step.version) {
                current = found;
                break;
            }
            if (found != step.version - 1)
                throw Error(ErrorCategory::Usage,
                            QStringLiteral("Upgrade step %1 is for version %2, the database has version %3")
                                .arg(QFileInfo(step.path).fileName())
                                .arg(step.version - 1)
                                .arg(found));
            if (found != fresh) {
                tx.rollback();
                attachAgain();
                fresh = found;
                continue;
            }
            runScriptFileIn(attachment, tx, step.path);
            attachment.exec(tx, QStringLiteral("UPDATE ZZSYSINFO SET DB_VERSION = :V"),
                            {{"V", QString::number(step.version)}});
            tx.commit();
            current = fresh = step.version;
            ++run;
            break;
        }
    }
    if (behind && fresh != current) attachAgain();
    // The grants come after the last step's commit (a step's new objects take rights only then):
    // a process ended between the two leaves them missing, and the next run gives them.
    const QString scripts = QFileInfo(stepsFolder).absolutePath();
    if (run > 0)
        grantOfficeRights(attachment, scripts);
    else
        grantOfficeRightsWhereDiffering(attachment, scripts);
    return run;
}

QStringList programObjectsOf(const QString& scriptsFolder) {
    static const QRegularExpression made(
        QStringLiteral(
            "^(?:RE)?CREATE\\s+(?:OR\\s+ALTER\\s+)?(?:GLOBAL\\s+TEMPORARY\\s+)?"
            "(?:TABLE|VIEW|PROCEDURE|FUNCTION|SEQUENCE|GENERATOR|EXCEPTION)\\s+\"?([A-Za-z0-9_$]+)"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    if (!QDir(scriptsFolder).exists()) return names;
    for (const QString& path : sqlFilesOf(scriptsFolder)) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const ScriptStatement& st : splitScript(QString::fromUtf8(f.readAll()))) {
            const QRegularExpressionMatch m = made.match(st.sql);
            if (m.hasMatch()) names.append(m.captured(1).toUpper());
        }
    }
    names.sort();
    names.removeDuplicates();
    return names;
}

QString officeRightsMissingQuery() {
    // The rule of the rights (ORV_OFFICE_RIGHTS) against what RDB$USER_PRIVILEGES holds: one row
    // per object and right held that should not be, or not held that should.
    return QStringLiteral(
        "SELECT R.OBJ, R.PRIV, R.GIVEN FROM ORV_OFFICE_RIGHTS R WHERE R.GIVEN = IIF(EXISTS (SELECT 1 FROM "
        "RDB$USER_PRIVILEGES P WHERE P.RDB$USER = 'ORV_USER' AND P.RDB$USER_TYPE = 13 AND "
        "P.RDB$RELATION_NAME = R.OBJ AND P.RDB$PRIVILEGE = R.PRIV), 0, 1)");
}

namespace {

RightsToChange rightsToChange(Attachment& attachment, const QString& scriptsFolder) {
    const auto hasObject = [&](const char* table, const char* column, const char* name) {
        return attachment
                   .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :N")
                               .arg(QLatin1String(table), QLatin1String(column)),
                           {{"N", QString::fromLatin1(name)}})
                   .toInt() > 0;
    };
    RightsToChange out;
    if (!hasObject("RDB$ROLES", "RDB$ROLE_NAME", "ORV_USER") ||
        !hasObject("RDB$PROCEDURES", "RDB$PROCEDURE_NAME", "ORV_OFFICE_RIGHTS"))
        return out;
    const QStringList objects = programObjectsOf(scriptsFolder);
    try {
        ResultSet rows = attachment.query(officeRightsMissingQuery());
        for (const auto& row : rows.rows()) {
            const QString name = row.at(0).toString().trimmed();
            if (!std::binary_search(objects.begin(), objects.end(), name)) continue;
            const QString right = QStringLiteral("%1 (%2)").arg(name, row.at(1).toString().trimmed());
            (row.at(2).toInt() == 1 ? out.missing : out.excess).append(right);
        }
    } catch (const Error& e) {
        // An office user whose role may not even run the rule lacks that right first.
        if (e.category() != ErrorCategory::NoPermission) throw;
        out.missing.append(QStringLiteral("ORV_OFFICE_RIGHTS (X)"));
    }
    out.missing.sort();
    out.excess.sort();
    return out;
}

} // namespace

QStringList officeRightsMissing(Attachment& attachment, const QString& scriptsFolder) {
    return rightsToChange(attachment, scriptsFolder).missing;
}

QStringList officeRightsInExcess(Attachment& attachment, const QString& scriptsFolder) {
    return rightsToChange(attachment, scriptsFolder).excess;
}

void grantOfficeRightsWhereDiffering(Attachment& attachment, const QString& scriptsFolder) {
    const RightsToChange change = rightsToChange(attachment, scriptsFolder);
    if (!change.missing.isEmpty() || !change.excess.isEmpty()) grantOfficeRights(attachment, scriptsFolder);
}

void grantOfficeRights(Attachment& attachment, const QString& scriptsFolder) {
    // A schema from before the rule of the rights has neither routine to run yet.
    const Value exists = attachment.scalar(
        QStringLiteral("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME IN ('ORV_GRANT_RIGHTS', "
                       "'ORV_OFFICE_RIGHTS')"));
    if (exists.toInt() < 2) return;
    const QStringList objects = programObjectsOf(scriptsFolder);
    if (objects.isEmpty()) return;
    Transaction tx = attachment.begin();
    // After another upgrade's grants or steps, whose changes of the same rights would conflict.
    lockedVersion(attachment, tx);
    QStringList present;
    ResultSet rows = attachment.query(tx, QStringLiteral("SELECT DISTINCT OBJ FROM ORV_OFFICE_RIGHTS"));
    for (const auto& row : rows.rows())
        present.append(row.at(0).toString().trimmed());
    for (const QString& name : present)
        if (std::binary_search(objects.begin(), objects.end(), name))
            attachment.exec(tx, QStringLiteral("EXECUTE PROCEDURE ORV_GRANT_RIGHTS(:N)"), {{"N", name}});
    tx.commit();
}

BackupNameTakenError::BackupNameTakenError(const QString& backup, const QString& file)
    : Error(ErrorCategory::Other,
            QStringLiteral("The backup to %1 failed: the file %2 exists already (a file or link this backup "
                           "did not make is never written through or replaced)")
                .arg(backup, file)),
      m_file(file) {}

BackupSpaceError::BackupSpaceError(const QString& backup, qint64 available, qint64 needed)
    : Error(ErrorCategory::Other, QStringLiteral("The backup to %1 failed: no space left on the disk "
                                                 "(%2 bytes free, up to %3 needed)")
                                      .arg(backup)
                                      .arg(available)
                                      .arg(needed)),
      m_folder(QFileInfo(backup).absolutePath()), m_available(available), m_needed(needed) {}

namespace {

// The backup made by the server's service manager, on the server's disk and by the server's own
// process. The server is offered only the SRP exchange, as the program's attachments offer it.
void backupOnServer(const ConnectParams& params, const QString& server, const QString& path,
                    const QString& backup) {
    const auto failure = [&](const QString& reason) {
        return Error(ErrorCategory::Other, QStringLiteral("The backup to %1 failed: %2").arg(backup, reason));
    };
    detail::Status st;
    Firebird::IXpbBuilder* spb =
        detail::util()->getXpbBuilder(st.get(), Firebird::IXpbBuilder::SPB_ATTACH, nullptr, 0);
    st.check();
    spb->insertString(st.get(), isc_spb_user_name, params.user.toUtf8().constData());
    if (!params.password.isEmpty())
        spb->insertString(st.get(), isc_spb_password, params.password.toUtf8().constData());
    spb->insertString(st.get(), isc_spb_auth_plugin_list, "Srp256, Srp");
    const QByteArray manager = (server + QStringLiteral(":service_mgr")).toUtf8();
    Firebird::IService* service = nullptr;
    if (!st.failed())
        service = detail::dispatcher()->attachServiceManager(
            st.get(), manager.constData(), spb->getBufferLength(st.get()), spb->getBuffer(st.get()));
    spb->dispose();
    if (st.failed()) throw failure(QString::fromUtf8(st.error().what()));
    const std::unique_ptr<Firebird::IService, void (*)(Firebird::IService*)> guard(service,
                                                                                   [](Firebird::IService* s) {
                                                                                       detail::Status ds;
                                                                                       s->detach(ds.get());
                                                                                       if (ds.failed())
                                                                                           s->release();
                                                                                   });

    Firebird::IXpbBuilder* start =
        detail::util()->getXpbBuilder(st.get(), Firebird::IXpbBuilder::SPB_START, nullptr, 0);
    st.check();
    start->insertTag(st.get(), isc_action_svc_backup);
    start->insertString(st.get(), isc_spb_dbname, path.toUtf8().constData());
    start->insertString(st.get(), isc_spb_bkp_file, backup.toUtf8().constData());
    start->insertInt(st.get(), isc_spb_options, isc_spb_bkp_no_garbage_collect);
    if (!st.failed()) service->start(st.get(), start->getBufferLength(st.get()), start->getBuffer(st.get()));
    start->dispose();
    if (st.failed()) throw failure(QString::fromUtf8(st.error().what()));

    // The service's output (none without the verbose switch) until it ends; a failure comes with
    // the status of a query.
    for (;;) {
        const unsigned char items[] = {isc_info_svc_to_eof};
        unsigned char answer[16384];
        service->query(st.get(), 0, nullptr, sizeof items, items, sizeof answer, answer);
        if (st.failed()) throw failure(QString::fromUtf8(st.error().what()));
        bool more = false;
        bool data = false;
        const unsigned char* p = answer;
        const unsigned char* const end = answer + sizeof answer;
        while (p < end && *p != isc_info_end) {
            const unsigned char tag = *p++;
            if (tag == isc_info_svc_to_eof && end - p >= 2) {
                const int length = p[0] | (p[1] << 8);
                p += 2;
                if (length > end - p) break;
                data = data || length > 0;
                p += length;
            } else if (tag == isc_info_truncated || tag == isc_info_data_not_ready) {
                more = true;
            } else {
                break;
            }
        }
        if (!data && !more) break;
    }
}

} // namespace

QString gbakPath() {
    const QString given = qEnvironmentVariable("ORV_GBAK");
    return QDir::isAbsolutePath(given) ? QDir::cleanPath(given) : QStringLiteral("/usr/bin/gbak");
}

namespace {

// "host:path" or "host/port:path": the server and the path on its disk; a local file's path.
std::pair<QString, QString> serverAndPath(const ConnectParams& params) {
    if (!params.isRemote()) return {QString(), params.database};
    const qsizetype colon = params.database.indexOf(QLatin1Char(':'));
    return {params.database.left(colon), params.database.mid(colon + 1)};
}

} // namespace

QString backupPathFor(const ConnectParams& params, int version) {
    const QString path = serverAndPath(params).second;
    if (!path.contains(QLatin1Char('/')))
        throw Error(ErrorCategory::Usage,
                    QStringLiteral("%1 names no folder to put a backup in").arg(params.database));
    const QFileInfo info(path);
    return info.dir().filePath(
        QStringLiteral("%1-v%2-%3.fbk")
            .arg(info.completeBaseName())
            .arg(version)
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
}

void backupTo(const ConnectParams& params, const QString& backup) {
    const auto [server, path] = serverAndPath(params);
    const QFileInfo info(path);
    if (!server.isEmpty()) {
        backupOnServer(params, server, path, backup);
        return;
    }
    const QString gbak = gbakPath();
    if (!QFileInfo(gbak).isExecutable())
        throw Error(ErrorCategory::Other, QStringLiteral("gbak is not installed (%1)").arg(gbak));

    // The backup is written under a name no good backup has, and takes the backup's name only
    // once it is whole: a backup cut short (the process ended, the machine stopped) never passes
    // for a whole one. This process makes the file itself, new, never through a link and
    // readable by its owner alone; gbak hands it the backup on its standard output.
    const QString written = backup + QStringLiteral(".part");
    const QByteArray writtenName = QFile::encodeName(written);
    const auto taken = [&](const QString& file) { return BackupNameTakenError(backup, file); };
    struct stat st {};
    if (::lstat(QFile::encodeName(backup).constData(), &st) == 0) throw taken(backup);
    const int fd = ::open(writtenName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        if (errno == EEXIST) throw taken(written);
        throw Error(ErrorCategory::Other,
                    QStringLiteral("The backup to %1 failed: cannot open backup file %2: %3")
                        .arg(backup, written, QString::fromLocal8Bit(std::strerror(errno))));
    }
    // Nothing of a backup that failed stays behind.
    const auto discard = [&] {
        ::close(fd);
        ::unlink(writtenName.constData());
    };

    const QStringList args{
        QStringLiteral("-b"),    QStringLiteral("-g"), QStringLiteral("-user"), params.user, path,
        QStringLiteral("stdout")};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ISC_PASSWORD"));
    if (!params.password.isEmpty()) env.insert(QStringLiteral("ISC_PASSWORD"), params.password);
    // The system's reasons in their own words.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(gbak, args);
    if (!p.waitForStarted(10000)) {
        discard();
        throw Error(ErrorCategory::Other, QStringLiteral("gbak did not start: %1").arg(p.errorString()));
    }
    p.closeWriteChannel();
    bool diskFull = false;
    int writeError = 0;
    const auto pump = [&] {
        const QByteArray chunk = p.readAllStandardOutput();
        if (chunk.isEmpty() || writeError != 0) return;
        if (!orv::writeAll(fd, chunk.constData(), chunk.size())) {
            writeError = errno;
            diskFull = errno == ENOSPC || errno == EDQUOT;
            p.kill();
        }
    };
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(1000);
        pump();
    }
    p.waitForFinished(-1);
    pump();
    const QString output = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    const bool failed = p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || writeError != 0;
    if (diskFull) {
        discard();
        // Room for a backup as large as the database is enough; the backup is mostly smaller.
        const qint64 available = QStorageInfo(info.absolutePath()).bytesAvailable();
        throw BackupSpaceError(backup, std::max<qint64>(0, available), info.size());
    }
    if (failed || ::lseek(fd, 0, SEEK_END) <= 0) {
        discard();
        const QString reason = writeError != 0
                                   ? QString::fromLocal8Bit(std::strerror(writeError))
                                   : (output.isEmpty() ? QStringLiteral("gbak wrote nothing") : output);
        throw Error(ErrorCategory::Other, QStringLiteral("The backup to %1 failed: %2").arg(backup, reason));
    }
    // Durable before it takes its name; the name is taken only when nothing lies there (a link
    // made meanwhile is not replaced).
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(writtenName.constData());
        throw Error(ErrorCategory::Other,
                    QStringLiteral("The backup %1 could not be written to the disk").arg(backup));
    }
    const QByteArray backupName = QFile::encodeName(backup);
    if (::link(writtenName.constData(), backupName.constData()) == 0) {
        ::unlink(writtenName.constData());
        return;
    }
    // A disk without hard links (a shared folder of another system) renames without replacing,
    // or, where it cannot say so either, renames once nothing lies under the name.
    int reason = errno;
    if (reason != EEXIST) {
        if (::renameat2(AT_FDCWD, writtenName.constData(), AT_FDCWD, backupName.constData(),
                        RENAME_NOREPLACE) == 0)
            return;
        reason = errno;
        if (reason == EINVAL || reason == ENOSYS) {
            if (::lstat(backupName.constData(), &st) == 0)
                reason = EEXIST;
            else if (::rename(writtenName.constData(), backupName.constData()) == 0)
                return;
            else
                reason = errno;
        }
    }
    ::unlink(writtenName.constData());
    if (reason == EEXIST) throw taken(backup);
    throw Error(ErrorCategory::Other,
                QStringLiteral("The backup %1 could not be given its name").arg(backup));
}

} // namespace orv::fb
