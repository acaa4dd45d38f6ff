/*
 * Finds a file in a folder by name regardless of letter case. findFileNoCase refuses names that
 * could reach outside the folder, then looks up the name and, when it has no dot, the name with
 * the default extension. findOne refuses a name matched by more than one entry, and any match that
 * notAFile reports as no regular file.
 */
#include "platform/dbf/FileLookup.h"

#include "platform/dbf/OutsideTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace orv {
namespace {

// The entries of `dir` whose name is `name` case aside, of any kind.
QStringList entriesNamed(const QDir& dir, const QString& name) {
    QStringList found;
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0) found << entry;
    return found;
}

QString findOne(const QDir& dir, const QString& name) {
    const QStringList found = entriesNamed(dir, name);
    if (found.isEmpty()) return {};
    if (found.size() > 1)
        throw OutsideTableError(
            QStringLiteral("В папке %1 лежат файлы %2, имена которых различаются только "
                           "регистром букв: неизвестно, какой из них читать")
                .arg(QDir::toNativeSeparators(dir.path()), found.join(QStringLiteral(" и "))));
    const QString path = dir.filePath(found.first());
    if (const QString what = notAFile(path); !what.isEmpty())
        throw OutsideTableError(
            QStringLiteral("%1 не является файлом: это %2").arg(QDir::toNativeSeparators(path), what));
    return path;
}

} // namespace

// Returns an empty string both for a regular file, or a link to one, and for a path where nothing
// lies; otherwise it describes what lies there. lstat sees a dangling link that stat cannot
// follow.
QString notAFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat entry {};
    if (::lstat(native.constData(), &entry) != 0) return {};
    struct stat target {};
    if (::stat(native.constData(), &target) != 0) return QStringLiteral("ссылка на несуществующий файл");
    const mode_t mode = target.st_mode;
    if (S_ISREG(mode)) return {};
    if (S_ISDIR(mode)) return QStringLiteral("папка");
    if (S_ISFIFO(mode)) return QStringLiteral("именованный канал (FIFO)");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("устройство");
    if (S_ISSOCK(mode)) return QStringLiteral("сокет");
    return QStringLiteral("не обычный файл");
}

QString findFileNoCase(const QString& folder, const QString& name, const QString& defaultExtension) {
    // ".", "..", or a name with a slash or backslash could lead outside the folder, so such a name
    // finds nothing.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return {};
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    QString found = findOne(dir, name);
    // The default extension is tried only when the name has no dot: "sales" also tries "sales.dbf"
    // when the default is "dbf".
    if (found.isEmpty() && !defaultExtension.isEmpty() && !name.contains(QLatin1Char('.')))
        found = findOne(dir, name + QLatin1Char('.') + defaultExtension);
    return found;
}

} // namespace orv
