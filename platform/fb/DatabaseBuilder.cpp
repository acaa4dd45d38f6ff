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
    for (const QString& n : names)
        paths.append(dir.filePath(n));
    return paths;
}

Attachment createDatabaseFromFolder(const ConnectParams& params, const QString& sqlFolder,
                                    const CreateOptions& options) {
    const QStringList files = sqlFilesOf(sqlFolder);
    // The scripts commit after every DDL statement; with forced writes each commit would wait
    // for the disk. They run without, and forced writes are switched on once the schema is in.
    CreateOptions building = options;
    building.forcedWrites = false;
    Attachment att = Attachment::create(params, building);
    try {
        for (const QString& f : files)
            runScriptFile(att, f);
        if (options.forcedWrites) {
            att.detach();
            ConnectParams withForcedWrites = params;
            withForcedWrites.forcedWrites = true;
            att = Attachment(withForcedWrites);
        }
    } catch (...) {
        try {
            if (!att.isAttached()) att = Attachment(params);
            att.dropDatabase();
        } catch (...) {
        }
        throw;
    }
    return att;
}

Attachment createDatabaseFromFolder(const QString& dbPath, const QString& sqlFolder,
                                    const CreateOptions& options) {
    return createDatabaseFromFolder(ConnectParams::local(dbPath), sqlFolder, options);
}

bool ensureDatabase(const QString& dbPath, const QString& sqlFolder, const CreateOptions& options) {
    if (QFileInfo::exists(dbPath)) return false;
    const QFileInfo info(dbPath);
    if (!QDir().mkpath(info.absolutePath()))
        throw Error(ErrorCategory::Usage,
                    QStringLiteral("Cannot create the folder %1").arg(info.absolutePath()));
    // Built under another name and renamed when complete, so a crash midway never leaves a
    // half-built database under the real name.
    const QString building = info.absoluteFilePath() + QStringLiteral(".building");
    QFile::remove(building);
    // Forced writes come on once the schema is in (createDatabaseFromFolder), before the rename.
    createDatabaseFromFolder(building, sqlFolder, options).detach();
    // The engine makes its files readable by its group too: this one is its owner's alone.
    QFile::setPermissions(building, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!QFile::rename(building, info.absoluteFilePath())) {
        QFile::remove(building);
        if (QFileInfo::exists(dbPath)) return false; // another process made it meanwhile
        throw Error(ErrorCategory::Usage, QStringLiteral("Cannot move the new database to %1").arg(dbPath));
    }
    return true;
}

} // namespace orv::fb
