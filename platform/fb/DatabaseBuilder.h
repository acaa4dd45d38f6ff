#pragma once
// Builds a database from a folder of SQL scripts: every "*.sql" file in file-name order
// ("01_domains.sql", "02_tables.sql", ...).

#include "platform/fb/Attachment.h"

#include <QString>
#include <QStringList>

namespace orv::fb {

// The "*.sql" files of the folder, sorted by file name; throws Error(Usage) when the folder is missing.
QStringList sqlFilesOf(const QString& sqlFolder);

// Creates a new database and runs the folder's scripts; returns it attached. On failure the
// half-built database is dropped and the Error names the file and line.
Attachment createDatabaseFromFolder(const ConnectParams& params, const QString& sqlFolder,
                                    const CreateOptions& options = {});
Attachment createDatabaseFromFolder(const QString& dbPath, const QString& sqlFolder,
                                    const CreateOptions& options = {});

// Creates the local database from the folder when the file does not exist yet; returns true when
// it was created. The parent folder is created as needed; the file is its owner's alone (0600).
bool ensureDatabase(const QString& dbPath, const QString& sqlFolder, const CreateOptions& options = {});

} // namespace orv::fb
