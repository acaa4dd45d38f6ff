#pragma once
// The administrator's work on a server database: making it from the creation scripts, upgrading
// it, and office users in the role ORV_USER. The administrator's own password comes with the
// connection parameters; it is never printed.

#include "platform/fb/Attachment.h"

#include <QString>

namespace orv::dbadmin {

// Makes the database from the folder's creation scripts, as the program's first start makes its
// embedded one (forced writes off while the scripts run, on when done); throws orv::fb::Error.
void createDatabase(const orv::fb::ConnectParams& admin, const QString& scriptsDir);

// Backs an older database up beside itself and runs the missing upgrade steps. Returns the
// backup's path, empty when the database was up to date (the office role then still gets any
// right it lacks); throws orv::fb::Error.
QString upgradeDatabase(const orv::fb::ConnectParams& admin, const QString& scriptsDir);

// True for a user name the tool accepts: a letter, then letters, digits or "_", at most 31.
bool isPlainUserName(const QString& name);

// Makes the user (or gives an existing one the new password) and grants it the office role.
// Throws orv::fb::Error; Error(Usage) for a name that is not plain or an empty password.
void addOfficeUser(const orv::fb::ConnectParams& admin, const QString& user, const QString& password);

} // namespace orv::dbadmin
