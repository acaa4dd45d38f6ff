#include "platform/core/OwnFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orv {

namespace {

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

// The reason against the entry `st` describes, which lies at `path`; empty when it is a plain
// file of the user's own (to be appended to: one with no other name, as it is written in place).
QString refusalOf(const QString& path, const struct stat& st, bool inPlace = false) {
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("Файл %1 является ссылкой на %2.\nПрограмма не записывает файлы через ссылки: "
                              "удалите ссылку или выберите другую папку.")
            .arg(shown(path), shown(QFileInfo(path).symLinkTarget()));
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("%1 не является обычным файлом. Программа не записывает в него.")
            .arg(shown(path));
    if (st.st_uid != ::geteuid())
        return QStringLiteral("Файл %1 принадлежит другому пользователю (%2).\nПрограмма не записывает в "
                              "чужие файлы: удалите его или выберите другую папку.")
            .arg(shown(path), accountName(st.st_uid));
    if (inPlace && st.st_nlink > 1)
        return QStringLiteral("У файла %1 есть другие имена (жёсткие ссылки).\nПрограмма не записывает в "
                              "него: удалите его или выберите другую папку.")
            .arg(shown(path));
    return {};
}

void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

// Hands the descriptor to `file`, which closes it.
bool adopt(QFile& file, int fd, QIODevice::OpenMode mode, const QString& path, QString* error) {
    file.setFileName(path);
    if (file.open(fd, mode, QFileDevice::AutoCloseHandle)) return true;
    ::close(fd);
    setError(error, QStringLiteral("Не удается открыть файл %1: %2").arg(shown(path), file.errorString()));
    return false;
}

// A new file at `name` that no one else made meanwhile (a link there is not followed).
int createNew(const QString& path, QString* error) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    const int code = errno;
    struct stat st {};
    if (code == EEXIST && ::lstat(name.constData(), &st) == 0) {
        // Something was put there after it was checked.
        const QString reason = refusalOf(path, st);
        if (!reason.isEmpty()) {
            setError(error, reason);
            return -1;
        }
    }
    setError(error, QStringLiteral("Не удается создать файл %1: %2").arg(shown(path), systemError(code)));
    return -1;
}

} // namespace

bool writeAll(int fd, const char* data, qint64 size) {
    qint64 written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size_t(size - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += n;
    }
    return true;
}

QString accountName(uid_t uid) {
    const passwd* pw = ::getpwuid(uid);
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
}

QString ownFileRefusal(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return refusalOf(path, st);
}

QString ownFolderRefusal(const QString& dir) {
    struct stat st {};
    if (::stat(QFile::encodeName(dir).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return QStringLiteral("Папка %1 не найдена.").arg(shown(dir));
    if (st.st_uid != ::geteuid())
        return QStringLiteral("Папка %1 принадлежит другому пользователю (%2).\nПрограмма не хранит свои "
                              "файлы в чужой папке: удалите её или переименуйте, и программа создаст свою.")
            .arg(shown(dir), accountName(st.st_uid));
    return {};
}

bool folderClosedToOthers(const QString& dir) {
    struct stat st {};
    return ::stat(QFile::encodeName(dir).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           (st.st_uid == ::geteuid() || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool createOwnFile(QFile& file, const QString& path, QString* error) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0) {
        const QString reason = refusalOf(path, st);
        if (!reason.isEmpty()) {
            setError(error, reason);
            return false;
        }
        if (::unlink(name.constData()) != 0 && errno != ENOENT) {
            setError(error,
                     QStringLiteral("Не удается заменить файл %1: %2").arg(shown(path), systemError(errno)));
            return false;
        }
    }
    const int fd = createNew(path, error);
    return fd >= 0 && adopt(file, fd, QIODevice::ReadWrite, path, error);
}

bool appendOwnFile(QFile& file, const QString& path, QString* error) {
    const QByteArray name = QFile::encodeName(path);
    // Not held up by a pipe put in its place: it is refused below like any other kind of file.
    int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        struct stat st {};
        if (code != ENOENT) {
            if (::lstat(name.constData(), &st) == 0 && !refusalOf(path, st, true).isEmpty())
                setError(error, refusalOf(path, st, true));
            else
                setError(
                    error,
                    QStringLiteral("Не удается открыть файл %1: %2").arg(shown(path), systemError(code)));
            return false;
        }
        fd = createNew(path, error);
        if (fd < 0) return false;
    }
    struct stat st {};
    const QString reason =
        ::fstat(fd, &st) != 0
            ? QStringLiteral("Не удается открыть файл %1: %2").arg(shown(path), systemError(errno))
            : refusalOf(path, st, true);
    if (!reason.isEmpty()) {
        setError(error, reason);
        ::close(fd);
        return false;
    }
    return adopt(file, fd, QIODevice::WriteOnly | QIODevice::Append, path, error);
}

bool replaceOwnFile(const QString& path, const QByteArray& content, QString* error) {
    // The new file replaces the old name only, so a second name of the user's own file keeps it.
    if (const QString reason = ownFileRefusal(path); !reason.isEmpty()) {
        setError(error, reason);
        return false;
    }
    return replaceFileUnchecked(path, content, true, error);
}

bool replaceFileUnchecked(const QString& path, const QByteArray& content, bool durable, QString* error) {
    QByteArray temp = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        setError(error,
                 QStringLiteral("Не удается создать файл %1: %2").arg(shown(path), systemError(errno)));
        return false;
    }
    // A durable file is on the disk before it takes the name, so that a cut leaves the old file or
    // the new one whole.
    const bool written = writeAll(fd, content.constData(), content.size()) && (!durable || ::fsync(fd) == 0);
    const int writeCode = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(temp.constData());
        setError(error,
                 QStringLiteral("Не удается записать файл %1: %2").arg(shown(path), systemError(writeCode)));
        return false;
    }
    // A rename puts the file in place of whatever name lies there; it follows no link.
    if (::rename(temp.constData(), QFile::encodeName(path).constData()) != 0) {
        const int code = errno;
        ::unlink(temp.constData());
        setError(error,
                 QStringLiteral("Не удается записать файл %1: %2").arg(shown(path), systemError(code)));
        return false;
    }
    return true;
}

bool copyToOwnFile(const QString& source, const QString& path, QString* error) {
    QFile out;
    return copyIntoOwnFile(source, out, path, error);
}

bool copyIntoOwnFile(const QString& source, QFile& out, const QString& path, QString* error) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        setError(error,
                 QStringLiteral("Не удается прочитать файл %1: %2").arg(shown(source), in.errorString()));
        return false;
    }
    if (!createOwnFile(out, path, error)) return false;
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size()) {
            setError(error,
                     QStringLiteral("Не удается записать файл %1: %2").arg(shown(path), out.errorString()));
            return false;
        }
    }
    if (in.error() != QFileDevice::NoError || !out.flush()) {
        setError(error, QStringLiteral("Не удается скопировать %1 в %2").arg(shown(source), shown(path)));
        return false;
    }
    return true;
}

bool openOwnFileInPlace(QFile& file, const QString& path, QString* error) {
    const QByteArray name = QFile::encodeName(path);
    // Not held up by a pipe put in its place: it is refused below like any other kind of file.
    const int fd = ::open(name.constData(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0) {
        const int code = errno;
        QString reason;
        if (code != ENOENT && ::lstat(name.constData(), &st) == 0) reason = refusalOf(path, st, true);
        setError(error,
                 !reason.isEmpty()
                     ? reason
                     : QStringLiteral("Не удается открыть файл %1: %2").arg(shown(path), systemError(code)));
        return false;
    }
    const QString reason =
        ::fstat(fd, &st) != 0
            ? QStringLiteral("Не удается открыть файл %1: %2").arg(shown(path), systemError(errno))
            : refusalOf(path, st, true);
    if (!reason.isEmpty()) {
        setError(error, reason);
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return adopt(file, fd, QIODevice::ReadWrite, path, error);
}

} // namespace orv
