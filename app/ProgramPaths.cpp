#include "app/ProgramPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace orv::app {

namespace {

// A folder counts as writable only when a file can really be created in it.
bool canWriteIn(const QString& dir) {
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) return false;
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".orv-write-XXXXXX")));
    return probe.open();
}

QString sourceDir() {
#ifdef ORV_SOURCE_DIR
    return QStringLiteral(ORV_SOURCE_DIR);
#else
    return {};
#endif
}

} // namespace

QString ProgramPaths::programDir() {
    QString dir = QCoreApplication::applicationDirPath();
    if (dir.isEmpty()) dir = QDir::currentPath();
    return QDir::cleanPath(dir);
}

QString ProgramPaths::writableDir(const QString& dir) {
    if (canWriteIn(dir)) return QDir::cleanPath(dir);
    return userDataDir();
}

QString ProgramPaths::userDataDir() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty()) dir = QDir::homePath() + QStringLiteral("/.local/share/Velmaro/ORV");
    QDir().mkpath(dir);
    return QDir::cleanPath(dir);
}

QString ProgramPaths::resourcesDir() {
    const QString prog = programDir();
    for (const QString& candidate : {prog, prog + QStringLiteral("/resources")}) {
        if (QFileInfo(candidate + QStringLiteral("/help")).isDir()) return QDir::cleanPath(candidate);
    }
    const QString src = sourceDir();
    if (!src.isEmpty()) return QDir::cleanPath(src + QStringLiteral("/resources"));
    return prog;
}

QString ProgramPaths::dbScriptsDir() {
    const QString prog = programDir();
    for (const QString& candidate : {prog + QStringLiteral("/db"), prog + QStringLiteral("/resources/db")}) {
        if (QFileInfo(candidate).isDir()) return QDir::cleanPath(candidate);
    }
    const QString src = sourceDir();
    if (!src.isEmpty()) return QDir::cleanPath(src + QStringLiteral("/db"));
    return prog + QStringLiteral("/db");
}

} // namespace orv::app
