#include "app/helpers/FileHelpers.h"

#include "platform/core/OwnFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <stdexcept>

namespace orv {

QString GetTempFile(const QString& prefix) {
    QString stem;
    for (QChar c : prefix) {
        if (stem.size() == 3) break;
        if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-')) stem += c;
    }
    QTemporaryFile file(QDir::tempPath() + QLatin1Char('/') + stem + QStringLiteral("XXXXXX.tmp"));
    file.setAutoRemove(false);
    if (!file.open())
        throw std::runtime_error(("Не удалось создать временный файл в " + QDir::tempPath()).toStdString());
    const QString name = file.fileName();
    file.close();
    return name;
}

bool WriteZeroByteAt(const QString& fileName, std::int64_t offset) {
    // Written where it lies only when it is the user's own plain file: never through a link, into
    // another account's file or a second name of a file, and never waiting on a pipe.
    QFile file;
    if (!orv::openOwnFileInPlace(file, fileName, nullptr)) return false;
    // A byte past the end would grow the file: that is no header repair.
    if (offset < 0 || offset >= file.size()) return false;
    if (!file.seek(offset)) return false;
    const char zero = 0;
    if (file.write(&zero, 1) != 1) return false;
    return file.flush();
}

bool ClearDbfHeaderBytes(const QString& fileName, std::uint8_t flags) {
    bool ok = true;
    if (flags & 1) ok = WriteZeroByteAt(fileName, 29) && ok;
    if (flags & 2) ok = WriteZeroByteAt(fileName, 28) && ok;
    return ok;
}

QString GetProductVersion() {
#ifdef ORV_VERSION
    return QStringLiteral(ORV_VERSION);
#else
    return QString();
#endif
}

} // namespace orv
