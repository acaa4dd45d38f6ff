#include "app/PrivateFiles.h"

#include "app/ErrorLog.h"
#include "app/LogProtocol.h"
#include "app/ProgramPaths.h"
#include "platform/settings/SettingsIni.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace orv::app {

namespace {

constexpr QFileDevice::Permissions kFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kFolder = kFile | QFileDevice::ExeOwner;

// Takes group's and others' rights from one entry that is no symbolic link; the owner keeps
// what he had (a file he made read-only stays so). An entry already narrow is left alone.
void narrow(const QFileInfo& entry) {
    if (entry.isSymLink() || !entry.exists()) return;
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (!(entry.permissions() & others)) return;
    QFile::setPermissions(entry.absoluteFilePath(), entry.permissions() & (entry.isDir() ? kFolder : kFile));
}

} // namespace

void makeNewFilesPrivate() {
    ::umask(S_IRWXG | S_IRWXO);
}

void restrictToOwner(const QString& path) {
    const QFileInfo top(path);
    narrow(top);
    if (!top.isDir() || top.isSymLink()) return;
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        narrow(it.fileInfo());
    }
}

void keepOwnFilesPrivate() {
    makeNewFilesPrivate();
    restrictToOwner(ProgramPaths::userDataDir());
    const QString settings = orv::SettingsIni::configFolder();
    if (QFileInfo(settings).fileName() == QLatin1String("Velmaro")) restrictToOwner(settings);
    for (const QString& file :
         {orv::SettingsIni::settingsFilePath(), orv::SettingsIni::layoutFilePath(),
          QDir(settings).filePath(QStringLiteral("ORV.alias")), protocolPath(), ErrorLog::defaultPath()})
        restrictToOwner(file);
}

} // namespace orv::app
