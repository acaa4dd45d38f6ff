#include "app/dbadmin/DbAdmin.h"

#include "platform/fb/DatabaseBuilder.h"
#include "platform/fb/Error.h"
#include "platform/fb/SchemaUpgrade.h"
#include "platform/fb/Value.h"

#include <QDir>
#include <QRegularExpression>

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

UpgradeOutcome upgradeDatabase(const orv::fb::ConnectParams& admin, const QString& scriptsDir) {
    const QString steps = QDir(scriptsDir).filePath(QStringLiteral("upgrade"));
    const int latest = orv::fb::latestSchemaVersion(steps);
    UpgradeOutcome outcome;
    int current = 0;
    {
        orv::fb::Attachment att(admin);
        current = orv::fb::schemaVersionOf(att);
        if (current == latest) {
            // Up to date, but an upgrade ended after its last step may have left the office role
            // without its rights on what that step made: they are given now.
            outcome.rightsGranted = orv::fb::officeRightsMissing(att, scriptsDir);
            orv::fb::upgradeSchema(att, steps);
        }
        att.detach();
    }
    if (current > latest)
        throw orv::fb::Error(
            orv::fb::ErrorCategory::Usage,
            QStringLiteral("The database has version %1, newer than these scripts' %2; it is left as it is")
                .arg(current)
                .arg(latest));
    if (current == latest) return outcome;
    outcome.backup = orv::fb::backupBeside(admin, current);
    orv::fb::Attachment att(admin);
    orv::fb::upgradeSchema(att, steps);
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
