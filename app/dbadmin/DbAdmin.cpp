#include "app/dbadmin/DbAdmin.h"

#include "platform/fb/DatabaseBuilder.h"
#include "platform/fb/Error.h"
#include "platform/fb/SchemaUpgrade.h"
#include "platform/fb/Value.h"

#include <QDir>
#include <QRegularExpression>

#include <optional>

namespace orv::dbadmin {

void createDatabase(const orv::fb::ConnectParams& admin, const QString& scriptsDir) {
    orv::fb::CreateOptions quick;
    quick.forcedWrites = false;
    orv::fb::Attachment att = orv::fb::createDatabaseFromFolder(admin, scriptsDir, quick);
    att.detach();
    orv::fb::ConnectParams safe = admin;
    safe.forcedWrites = true;
    orv::fb::Attachment(safe).detach();
}

namespace {

// The note of an upgrade in progress, kept as the database's description: "ORV upgrade", the
// version it began from, the backup taken before it, then the description the database had.
const QString kNoteMark = QStringLiteral("ORV upgrade");

struct UpgradeNote {
    int fromVersion = 0;
    QString backup;
    QString before; // the description the note took the place of
};

// The database's description.
QString descriptionOf(orv::fb::Attachment& att, orv::fb::Transaction& tx) {
    return att.query(tx, QStringLiteral("SELECT RDB$DESCRIPTION FROM RDB$DATABASE")).value(0, 0).toString();
}

// The note a description holds, if it is one.
std::optional<UpgradeNote> noteOf(const QString& text) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() < 3 || lines.at(0) != kNoteMark) return std::nullopt;
    bool ok = false;
    UpgradeNote note;
    note.fromVersion = lines.at(1).toInt(&ok);
    note.backup = lines.at(2);
    note.before = lines.mid(3).join(QLatin1Char('\n'));
    if (!ok || note.fromVersion < 1 || note.backup.isEmpty()) return std::nullopt;
    return note;
}

// COMMENT takes no parameters: the text goes in as a quoted literal.
void describe(orv::fb::Attachment& att, orv::fb::Transaction& tx, const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    att.executeImmediate(tx, text.isEmpty() ? QStringLiteral("COMMENT ON DATABASE IS NULL")
                                            : QStringLiteral("COMMENT ON DATABASE IS '%1'").arg(quoted));
}

// How long a run waits for another's backup before it says that another upgrade is running.
constexpr int kBackupWaitSeconds = 15 * 60;

} // namespace

UpgradeOutcome upgradeDatabase(const orv::fb::ConnectParams& admin, const QString& scriptsDir) {
    const QString steps = QDir(scriptsDir).filePath(QStringLiteral("upgrade"));
    const int latest = orv::fb::latestSchemaVersion(steps);
    UpgradeOutcome outcome;
    orv::fb::Attachment att(admin);
    const int current = orv::fb::schemaVersionOf(att);
    if (current > latest)
        throw orv::fb::Error(
            orv::fb::ErrorCategory::Usage,
            QStringLiteral("The database has version %1, newer than these scripts' %2; it is left as it is")
                .arg(current)
                .arg(latest));
    std::optional<UpgradeNote> note;
    {
        orv::fb::Transaction tx = att.begin(orv::fb::TransactionOptions::readOnlyCommitted());
        note = noteOf(descriptionOf(att, tx));
        tx.commit();
    }
    if (current == latest && !note) {
        // Up to date, but an upgrade ended after its last step may have left the office role
        // without its rights on what that step made: they are given now.
        outcome.rightsGranted = orv::fb::officeRightsMissing(att, scriptsDir);
        orv::fb::upgradeSchema(att, steps);
        att.detach();
        return outcome;
    }

    // The backup is taken while the version is locked, so no step of another run goes on
    // meanwhile, and the note of it is committed with the lock's end, before the first step.
    {
        orv::fb::Transaction tx = att.begin(orv::fb::TransactionOptions().withTimeout(kBackupWaitSeconds));
        const int found = orv::fb::lockedSchemaVersion(att, tx);
        const QString description = descriptionOf(att, tx);
        note = noteOf(description);
        // A note older than the version (set back since) names no backup of this upgrade.
        if (note && note->fromVersion <= found) {
            outcome.backup = note->backup;
            outcome.backupTakenBefore = true;
        } else if (found < latest) {
            const QString before = note ? note->before : description;
            outcome.backup = orv::fb::backupPathFor(admin, found);
            orv::fb::backupTo(admin, outcome.backup);
            QString text =
                kNoteMark + QLatin1Char('\n') + QString::number(found) + QLatin1Char('\n') + outcome.backup;
            if (!before.isEmpty()) text += QLatin1Char('\n') + before;
            describe(att, tx, text);
        }
        tx.commit();
    }
    orv::fb::upgradeSchema(att, steps);
    // The upgrade is whole: its note goes, and the description before it comes back.
    {
        orv::fb::Transaction tx = att.begin();
        if (orv::fb::lockedSchemaVersion(att, tx) == latest)
            if (const std::optional<UpgradeNote> left = noteOf(descriptionOf(att, tx)))
                describe(att, tx, left->before);
        tx.commit();
    }
    att.detach();
    return outcome;
}

bool isPlainUserName(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,30}$"));
    return plain.match(name).hasMatch();
}

void addOfficeUser(const orv::fb::ConnectParams& admin, const QString& user, const QString& password) {
    if (!isPlainUserName(user))
        throw orv::fb::Error(orv::fb::ErrorCategory::Usage,
                             QStringLiteral("\"%1\" is not a plain user name").arg(user));
    if (password.isEmpty())
        throw orv::fb::Error(orv::fb::ErrorCategory::Usage, QStringLiteral("The user's password is empty"));
    // User management takes no parameters: the password goes in as a quoted literal.
    QString quoted = password;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    orv::fb::Attachment att(admin);
    orv::fb::Transaction tx = att.begin();
    att.executeImmediate(tx,
                         QStringLiteral("CREATE OR ALTER USER %1 PASSWORD '%2'").arg(user.toUpper(), quoted));
    att.executeImmediate(tx, QStringLiteral("GRANT ORV_USER TO %1").arg(user.toUpper()));
    tx.commit();
    att.detach();
}

} // namespace orv::dbadmin
