#include "platform/office/OfficeLocks.h"

#include "platform/office/OfficeError.h"
#include "platform/office/OfficeInstance.h"
#include "platform/office/OfficeProcesses.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orv::office {

namespace {

// The fields of a lock ("author,account,host,time,profile URL;"), a backslash keeping a ",", ";"
// or "\" of a value.
QStringList lockFields(const QString& text) {
    QStringList fields(1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 1 < text.size())
            fields.last() += text[++i];
        else if (c == QLatin1Char(','))
            fields << QString();
        else if (c == QLatin1Char(';'))
            break;
        else
            fields.last() += c;
    }
    return fields;
}

// The content of the user's own plain file at `path` (a link is not followed, a pipe not waited
// on); empty when it is none.
QByteArray ownLockText(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    struct stat st {};
    QByteArray text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_size < 4096) {
        text.resize(qsizetype(st.st_size));
        const ssize_t n = ::read(fd, text.data(), size_t(text.size()));
        text.resize(n > 0 ? qsizetype(n) : 0);
    }
    ::close(fd);
    return text;
}

} // namespace

QString officeLockPath(const QString& path) {
    const QFileInfo file(path);
    return file.absolutePath() + QStringLiteral("/.~lock.") + file.fileName() + QLatin1Char('#');
}

bool clearStaleOfficeLock(const QString& path) {
    const QString lock = officeLockPath(path);
    const QByteArray text = ownLockText(lock);
    if (text.isEmpty()) return false;
    const QStringList fields = lockFields(QString::fromUtf8(text));
    if (fields.size() < 5) return false;
    const QUrl profileUrl(fields.at(4).trimmed());
    if (!profileUrl.isLocalFile()) return false;
    const QString profile = profileUrl.toLocalFile();
    if (!QFileInfo(profile).fileName().startsWith(QLatin1String("orv-office-"))) return false;
    if (QFileInfo(profile).isDir()) {
        std::optional<bool> holds;
        try {
            holds = OfficeInstance::holdsDocument(profile, path);
        } catch (const OfficeError&) {
            return false;
        }
        if (holds && *holds) return false;
        // A running office of another program's, or one left open for the user: its document may
        // still be open.
        if (!holds && OfficeProcesses::profileInUse(profile)) return false;
    }
    return QFile::remove(lock);
}

} // namespace orv::office
