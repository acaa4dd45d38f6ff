#include "app/PrivateFiles.h"

#include "app/ErrorLog.h"
#include "app/LogProtocol.h"
#include "app/ProgramPaths.h"
#include "platform/core/OwnFile.h"
#include "platform/settings/SettingsIni.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace orv::app {

namespace {

constexpr QFileDevice::Permissions kFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kFolder = kFile | QFileDevice::ExeOwner;

// Takes group's and others' rights from one entry that is no symbolic link; the owner keeps
// what he had (a file he made read-only stays so). An entry already narrow is left alone.
void narrow(const QFileInfo& entry) {
    // Another account's entry is left as its owner keeps it (the program may run as root).
    if (entry.isSymLink() || !entry.exists() || entry.ownerId() != ::geteuid()) return;
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (!(entry.permissions() & others)) return;
    QFile::setPermissions(entry.absoluteFilePath(), entry.permissions() & (entry.isDir() ? kFolder : kFile));
}

} // namespace

void makeNewFilesPrivate() {
    const mode_t users = ::umask(S_IRWXG | S_IRWXO);
    // The mask the user started with, for the documents he saves; a second call finds ours.
    static const bool kept = [users] {
        orv::setUserFileMask(users);
        return true;
    }();
    (void)kept;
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

namespace {

// A folder of the program's, also when it is a link to a folder elsewhere (another disk): the
// folder it leads to is narrowed when it is the user's, else the user is told, and it is left.
void restrictFolder(const QString& path, bool withContents, QStringList& notices) {
    const QFileInfo link(path);
    QString folder = path;
    if (link.isSymLink()) {
        folder = link.canonicalFilePath();
        if (folder.isEmpty()) return;
        const QFileInfo target(folder);
        if (target.ownerId() != ::geteuid()) {
            notices << QStringLiteral(
                           "Папка %1 ведёт в папку %2, которая принадлежит другому пользователю (%3).\n"
                           "Программа не меняет права чужой папки: её файлы могут быть доступны "
                           "другим пользователям.")
                           .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(folder),
                                orv::accountName(target.ownerId()));
            return;
        }
    } else if (link.exists() && link.ownerId() != ::geteuid()) {
        // Made beforehand by another account: it is left as it is, and the user is told.
        notices << orv::ownFolderRefusal(path);
        return;
    }
    if (withContents)
        restrictToOwner(folder);
    else
        narrow(QFileInfo(folder));
}

} // namespace

QStringList keepOwnFilesPrivate() {
    makeNewFilesPrivate();
    QStringList notices;
    const QString data = ProgramPaths::userDataDir();
    restrictFolder(data, true, notices);
    // The maker's folder above it, as an earlier version left it (0755).
    const QString maker = QFileInfo(data).absolutePath();
    if (QFileInfo(maker).fileName() == QLatin1String("Velmaro")) restrictFolder(maker, false, notices);
    const QString settings = orv::SettingsIni::configFolder();
    if (QFileInfo(settings).fileName() == QLatin1String("Velmaro")) restrictFolder(settings, true, notices);
    for (const QString& file :
         {orv::SettingsIni::settingsFilePath(), orv::SettingsIni::layoutFilePath(),
          QDir(settings).filePath(QStringLiteral("ORV.alias")), protocolPath(), ErrorLog::defaultPath()})
        restrictToOwner(file);
    return notices;
}

} // namespace orv::app
