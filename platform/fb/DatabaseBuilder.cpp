#include "platform/fb/DatabaseBuilder.h"
#include "platform/fb/Error.h"
#include "platform/fb/ScriptRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace orv::fb {

QStringList sqlFilesOf(const QString& sqlFolder) {
    const QDir dir(sqlFolder);
    if (!dir.exists()) throw Error(ErrorCategory::Usage, QStringLiteral("No SQL folder %1").arg(sqlFolder));
    QStringList names = dir.entryList({QStringLiteral("*.sql")}, QDir::Files);
    std::sort(names.begin(), names.end());
    QStringList paths;
    for (const QString& n : names) paths.append(dir.filePath(n));
    return paths;
}

Attachment createDatabaseFromFolder(const ConnectParams& params, const QString& sqlFolder, const CreateOptions& options) {
    const QStringList files = sqlFilesOf(sqlFolder);
    Attachment att = Attachment::create(params, options);
    try {
        for (const QString& f : files) runScriptFile(att, f);
    } catch (...) {
        try {
            att.dropDatabase();
        } catch (...) {
        }
        throw;
    }
    return att;
}

Attachment createDatabaseFromFolder(const QString& dbPath, const QString& sqlFolder, const CreateOptions& options) {
    return createDatabaseFromFolder(ConnectParams::local(dbPath), sqlFolder, options);
}

bool ensureDatabase(const QString& dbPath, const QString& sqlFolder, const CreateOptions& options) {
    if (QFileInfo::exists(dbPath)) return false;
    const QFileInfo info(dbPath);
    if (!QDir().mkpath(info.absolutePath()))
        throw Error(ErrorCategory::Usage, QStringLiteral("Cannot create the folder %1").arg(info.absolutePath()));
    // Built under another name and renamed when complete, so a crash midway never leaves a
    // half-built database under the real name.
    const QString building = info.absoluteFilePath() + QStringLiteral(".building");
    QFile::remove(building);
    {
        // The scripts commit after every statement; without forced writes each commit need not
        // wait for the disk. The finished file gets the asked-for setting before it is renamed.
        CreateOptions quick = options;
        quick.forcedWrites = false;
        Attachment att = createDatabaseFromFolder(building, sqlFolder, quick);
        att.detach();
        if (options.forcedWrites) {
            ConnectParams params = ConnectParams::local(building);
            params.forcedWrites = true;
            Attachment(params).detach();
        }
    }
    if (!QFile::rename(building, info.absoluteFilePath())) {
        QFile::remove(building);
        if (QFileInfo::exists(dbPath)) return false;   // another process made it meanwhile
        throw Error(ErrorCategory::Usage, QStringLiteral("Cannot move the new database to %1").arg(dbPath));
    }
    return true;
}

} // namespace orv::fb
