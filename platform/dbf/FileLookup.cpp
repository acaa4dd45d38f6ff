#include "platform/dbf/FileLookup.h"

#include <QDir>
#include <QFileInfo>

namespace orv {
namespace {

QString findOne(const QDir& dir, const QString& name) {
    if (QFileInfo(dir.filePath(name)).isFile()) return dir.filePath(name);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    }
    return {};
}

} // namespace

QString findFileNoCase(const QString& folder, const QString& name, const QString& defaultExtension) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return {};
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    QString found = findOne(dir, name);
    if (found.isEmpty() && !defaultExtension.isEmpty() && !name.contains(QLatin1Char('.')))
        found = findOne(dir, name + QLatin1Char('.') + defaultExtension);
    return found;
}

} // namespace orv
