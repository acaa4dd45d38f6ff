#include "app/ProgramPaths.h"

#include "platform/core/OwnFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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

bool isDir(const QString& path) {
    return QFileInfo(path).isDir();
}

// How many folders above the executable's a build folder's marker is looked for: the program
// lies in the build folder's top, the test programs a few folders below it.
constexpr int kMarkerLevels = 4;

// The source folder named by the marker of the build folder that holds `exeDir`; empty when
// there is none or it does not hold db/.
QString sourceDirOfBuildTree(const QString& exeDir) {
    QDir dir(exeDir);
    for (int level = 0; level <= kMarkerLevels; ++level) {
        QFile marker(dir.filePath(QString::fromLatin1(ProgramPaths::buildTreeMarker())));
        if (marker.open(QIODevice::ReadOnly | QIODevice::Text)) {
            const QString source = QString::fromUtf8(marker.readLine()).trimmed();
            if (!source.isEmpty() && QDir::isAbsolutePath(source) && isDir(source + QStringLiteral("/db")))
                return QDir::cleanPath(source);
            return {};
        }
        if (!dir.cdUp()) break;
    }
    return {};
}

} // namespace

const char* ProgramPaths::buildTreeMarker() {
    return "orv-build-tree.txt";
}

ProgramPaths::Layout ProgramPaths::layoutFor(const QString& exeDirIn) {
    const QString exeDir = QDir::cleanPath(exeDirIn);
    // The program's folder with its files beside it.
    for (const QString& candidate : {exeDir, exeDir + QStringLiteral("/resources")}) {
        if (isDir(candidate + QStringLiteral("/help"))) {
            Layout l{Kind::ProgramFolder, candidate, exeDir + QStringLiteral("/db")};
            if (!isDir(l.dbScripts) && isDir(candidate + QStringLiteral("/db")))
                l.dbScripts = candidate + QStringLiteral("/db");
            return l;
        }
    }
    // An installed program: <prefix>/bin/orv with <prefix>/share/orv.
    const QString shared = QDir::cleanPath(exeDir + QStringLiteral("/../share/orv"));
    if (isDir(shared + QStringLiteral("/db")))
        return {Kind::Installed, shared, shared + QStringLiteral("/db")};
    // A build folder: the source folder's db/ and resources/.
    const QString source = sourceDirOfBuildTree(exeDir);
    if (!source.isEmpty())
        return {Kind::BuildTree, source + QStringLiteral("/resources"), source + QStringLiteral("/db")};
    return {Kind::ProgramFolder, exeDir, exeDir + QStringLiteral("/db")};
}

QString ProgramPaths::programDir() {
    QString dir = QCoreApplication::applicationDirPath();
    if (dir.isEmpty()) dir = QDir::currentPath();
    return QDir::cleanPath(dir);
}

QString ProgramPaths::writableDir(const QString& dir) {
    if (canWriteIn(dir)) return QDir::cleanPath(dir);
    return userDataDir();
}

QString ProgramPaths::writableDir() {
    const QString prog = programDir();
    if (layoutFor(prog).kind == Kind::Installed) return userDataDir();
    return writableDir(prog);
}

QString ProgramPaths::logDirFor(const QString& exeDir) {
    const QString prog = QDir::cleanPath(exeDir);
    if (layoutFor(prog).kind != Kind::Installed && orv::folderClosedToOthers(prog) && canWriteIn(prog))
        return prog;
    return userDataDir();
}

QString ProgramPaths::recordedProgramDir() {
    const QString prog = programDir();
    return layoutFor(prog).kind == Kind::Installed ? userDataDir() : prog;
}

QString ProgramPaths::userDataDir() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty()) dir = QDir::homePath() + QStringLiteral("/.local/share/Velmaro/ORV");
    QDir().mkpath(dir);
    return QDir::cleanPath(dir);
}

} // namespace orv::app
