#pragma once
// The administrator's work on a server database: making it from the creation scripts, upgrading
// it, and office users in the role ORV_USER. The administrator's own password comes with the
// connection parameters; it is never printed.

#include "platform/fb/Attachment.h"

#include <QString>
#include <QStringList>

namespace orv::dbadmin {

// Makes the database from the folder's creation scripts, as the program's first start makes its
// embedded one (forced writes off while the scripts run, on when done); throws orv::fb::Error.
void createDatabase(const orv::fb::ConnectParams& admin, const QString& scriptsDir);

struct UpgradeOutcome {
    QString backup;                 // on the server's disk; empty when the database was up to date
    bool backupTakenBefore = false; // the backup was taken by an earlier run of the same upgrade
    QStringList rightsGranted;      // what an earlier upgrade, ended before its grants, left missing
};

// Backs an older database up beside itself (by the server) and runs the missing upgrade steps; a
// run cut short is finished so. An up-to-date database's office role gets any right it lacks.
// One backup per upgrade, taken before its first step while no step can run: the run that takes
// it notes it in the database (its description, RDB$DATABASE) before the steps begin, and every
// run that finds that note (other runs at once, a run after one cut short) names that backup and
// takes none; the run that ends the upgrade removes the note. Throws orv::fb::Error
// (orv::fb::UpgradeInProgressError while another upgrade holds it longer than a run waits).
UpgradeOutcome upgradeDatabase(const orv::fb::ConnectParams& admin, const QString& scriptsDir);

// True for a user name the tool accepts: a letter, then letters, digits or "_", at most 31.
bool isPlainUserName(const QString& name);

// Makes the user (or gives an existing one the new password) and grants it the office role.
// Throws orv::fb::Error; Error(Usage) for a name that is not plain or an empty password.
void addOfficeUser(const orv::fb::ConnectParams& admin, const QString& user, const QString& password);

} // namespace orv::dbadmin
