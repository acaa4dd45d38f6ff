#include "platform/core/OwnFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orv {

namespace {

std::atomic<int> g_userMask{-1};

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The process's file-creation mask, read without changing it (another thread may make a file).
mode_t processMask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (!line.startsWith("Umask:")) continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok) return mode_t(mask & 0777);
        }
    }
    const mode_t mask = ::umask(S_IRWXG | S_IRWXO);
    ::umask(mask);
    return mask;
}

// Whether the user may remove the entry `st` describes from the folder of `path`: he may write
// in the folder and, where it is sticky, owns the entry or the folder.
bool mayRemove(const QString& path, const struct stat& st) {
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    struct stat folder {};
    if (::stat(dir.constData(), &folder) != 0 ||
        ::faccessat(AT_FDCWD, dir.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    const uid_t me = ::geteuid();
    return !(folder.st_mode & S_ISVTX) || me == 0 || st.st_uid == me || folder.st_uid == me;
}

QString othersFileKept(const QString& path, uid_t owner) {
    return QStringLiteral("Файл %1 принадлежит другому пользователю (%2), и папка не позволяет его "
                          "заменить.\nПопросите владельца удалить файл или выберите другую папку.")
        .arg(shown(path), accountName(owner));
}

// The rights of a document saved as `path`: those the user's file-creation mask gives, but the
// user's alone in a folder of his that no one else may enter.
mode_t documentFileMode(const QString& path) {
    struct stat folder {};
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::stat(dir.constData(), &folder) == 0 && folder.st_uid == ::geteuid() &&
        (folder.st_mode & (S_IXGRP | S_IXOTH)) == 0)
        return S_IRUSR | S_IWUSR;
    return ((S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH) & ~userFileMask()) | S_IRUSR |
           S_IWUSR;
}

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

// The reason against the entry `st` describes, which lies at `path`; empty when it is a plain
// file of the user's own (to be appended to: one with no other name, as it is written in place).
QString refusalOf(const QString& path, const struct stat& st, bool inPlace = false,
                  FileUse use = FileUse::Own) {
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("Файл %1 является ссылкой на %2.\nПрограмма не записывает файлы через ссылки: "
                              "удалите ссылку или выберите другую папку.")
            .arg(shown(path), shown(QFileInfo(path).symLinkTarget()));
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("%1 не является обычным файлом. Программа не записывает в него.")
            .arg(shown(path));
    if (st.st_uid != ::geteuid() && use == FileUse::Document)
        // A colleague's document: its name is taken for a new file where the folder allows.
        return mayRemove(path, st) ? QString() : othersFileKept(path, st.st_uid);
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

void setUserFileMask(mode_t mask) {
    g_userMask = int(mask & 0777);
}

mode_t userFileMask() {
    const int mask = g_userMask;
    return mask >= 0 ? mode_t(mask) : processMask();
}

QString ownFileRefusal(const QString& path, FileUse use) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return refusalOf(path, st, false, use);
}

bool othersFileAt(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_uid != ::geteuid();
}

bool makeDocumentFolder(const QString& dir) {
    const QString clean = QDir::cleanPath(QDir(dir).absolutePath());
    const mode_t rights = ((S_IRWXU | S_IRWXG | S_IRWXO) & ~userFileMask()) | S_IRWXU;
    qsizetype from = 1;
    for (;;) {
        const qsizetype slash = clean.indexOf(QLatin1Char('/'), from);
        const QByteArray name = QFile::encodeName(slash < 0 ? clean : clean.left(slash));
        if (::mkdir(name.constData(), S_IRWXU) == 0) {
            // Made now: the rights its user's programs would give it, on the folder made, not
            // on what may have been put in its place meanwhile.
            const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            struct stat st {};
            if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid()) ::fchmod(fd, rights);
            if (fd >= 0) ::close(fd);
        }
        if (slash < 0) break;
        from = slash + 1;
    }
    return QFileInfo(clean).isDir();
}

void setDocumentRights(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
        ::fchmod(fd, documentFileMode(path));
    ::close(fd);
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

bool createOwnFile(QFile& file, const QString& path, QString* error, FileUse use) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) == 0) {
        const QString reason = refusalOf(path, st, false, use);
        if (!reason.isEmpty()) {
            setError(error, reason);
            return false;
        }
        // The old entry goes; whatever is written into the new file never reaches it.
        if (::unlink(name.constData()) != 0 && errno != ENOENT) {
            const int code = errno;
            setError(
                error,
                (code == EPERM || code == EACCES) && st.st_uid != ::geteuid()
                    ? othersFileKept(path, st.st_uid)
                    : QStringLiteral("Не удается заменить файл %1: %2").arg(shown(path), systemError(code)));
            return false;
        }
    }
    const int fd = createNew(path, error);
    if (fd >= 0 && use == FileUse::Document) ::fchmod(fd, documentFileMode(path));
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

bool copyToOwnFile(const QString& source, const QString& path, QString* error, FileUse use) {
    QFile out;
    return copyIntoOwnFile(source, out, path, error, use);
}

bool copyIntoOwnFile(const QString& source, QFile& out, const QString& path, QString* error, FileUse use) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        setError(error,
                 QStringLiteral("Не удается прочитать файл %1: %2").arg(shown(source), in.errorString()));
        return false;
    }
    if (!createOwnFile(out, path, error, use)) return false;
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
