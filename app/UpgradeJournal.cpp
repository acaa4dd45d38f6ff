#include "app/UpgradeJournal.h"

#include "platform/core/OwnFile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orv::app {

namespace {

const QByteArray kFirstLine = "ORV upgrade";

} // namespace

UpgradeJournal::UpgradeJournal(const QString& database)
    : database_(database), path_(database + QStringLiteral(".upgrade")) {}

QString foreignReasonAt(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return {};
    if (S_ISLNK(st.st_mode)) return QStringLiteral("это ссылка на другой файл");
    if (S_ISDIR(st.st_mode)) return QStringLiteral("это папка");
    if (!S_ISREG(st.st_mode)) return QStringLiteral("это не обычный файл");
    if (st.st_uid != ::geteuid())
        return QStringLiteral("его владелец %1, а не %2")
            .arg(accountName(st.st_uid), accountName(::geteuid()));
    return {};
}

bool UpgradeJournal::exists() const {
    struct stat st {};
    return ::lstat(QFile::encodeName(path_).constData(), &st) == 0;
}

namespace {

// The file opened for reading when it is this user's own plain file (never through a link);
// -1 with the reason otherwise.
int openOwn(const QString& path, QString* reason) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ELOOP)
            *reason = QStringLiteral("это ссылка на другой файл");
        else
            *reason = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *reason = QStringLiteral("это не обычный файл");
    } else if (st.st_uid != ::geteuid()) {
        *reason =
            QStringLiteral("его владелец %1, а не %2").arg(accountName(st.st_uid), accountName(::geteuid()));
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}

QByteArray readUpTo(int fd, qint64 limit) {
    QByteArray data;
    char buf[8192];
    while (data.size() < limit) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        data.append(buf, n);
    }
    return data;
}

} // namespace

UpgradeJournal::State UpgradeJournal::read() {
    fromVersion_ = 0;
    backup_.clear();
    foreign_.clear();
    if (!exists()) return State::Missing;
    const int fd = openOwn(path_, &foreign_);
    if (fd < 0) return State::Foreign;
    const QByteArray text = readUpTo(fd, 64 * 1024);
    ::close(fd);
    // "ORV upgrade", the version it began from, the backup taken before it.
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() < 3 || lines.at(0) != kFirstLine) return State::Untrusted;
    bool ok = false;
    const int from = lines.at(1).toInt(&ok);
    if (!ok || from < 1) return State::Untrusted;
    fromVersion_ = from;
    backup_ = QString::fromUtf8(lines.at(2));
    return backupIsThisDatabases() ? State::Trusted : State::Untrusted;
}

bool UpgradeJournal::backupIsThisDatabases() const {
    const QFileInfo db(database_);
    const QFileInfo backup(backup_);
    if (!backup.isAbsolute() || backup.absolutePath() != db.absolutePath()) return false;
    const QRegularExpression name(QStringLiteral("^%1-v%2-\\d{8}-\\d{6}\\.fbk$")
                                      .arg(QRegularExpression::escape(db.completeBaseName()))
                                      .arg(fromVersion_));
    if (!name.match(backup.fileName()).hasMatch()) return false;
    QString reason;
    const int fd = openOwn(backup_, &reason);
    if (fd < 0) return false;
    // gbak writes the database's name into the head of its backup.
    const QByteArray head = readUpTo(fd, 64 * 1024);
    ::close(fd);
    return head.contains(QFile::encodeName(database_));
}

bool UpgradeJournal::write(int fromVersion, const QString& backup) {
    const QByteArray text =
        kFirstLine + '\n' + QByteArray::number(fromVersion) + '\n' + backup.toUtf8() + '\n';
    if (!orv::replaceOwnFile(path_, text, nullptr)) return false;
    fromVersion_ = fromVersion;
    backup_ = backup;
    return true;
}

void UpgradeJournal::remove() {
    ::unlink(QFile::encodeName(path_).constData());
}

UpgradeLock::UpgradeLock(const QString& database) : path_(database + QStringLiteral(".upgrade-lock")) {}

UpgradeLock::~UpgradeLock() {
    if (fd_ < 0) return;
    // Removed while held, so that no lock file stays beside the database; a process that opened
    // it meanwhile finds on taking it that the name no longer leads there, and opens it anew.
    if (held_) ::unlink(QFile::encodeName(path_).constData());
    ::close(fd_);
}

bool UpgradeLock::acquire(int waitMs) {
    const QByteArray name = QFile::encodeName(path_);
    const QDeadlineTimer deadline(waitMs);
    foreign_.clear();
    for (;;) {
        if (fd_ < 0) {
            // No program's lock is a link, a folder or a pipe: what no one will remove is named
            // at once. Another account's file goes when that account's upgrade ends.
            if (const QString reason = foreignReasonAt(path_); !reason.isEmpty()) {
                struct stat st {};
                const bool others = ::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode);
                if (!others || deadline.hasExpired()) {
                    foreign_ = reason;
                    return false;
                }
                QThread::msleep(100);
                continue;
            }
            fd_ = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
            if (fd_ < 0) {
                // Put there since it was looked at: looked at again.
                if (!foreignReasonAt(path_).isEmpty()) continue;
                return false;
            }
            struct stat opened {};
            if (::fstat(fd_, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid()) {
                ::close(fd_);
                fd_ = -1;
                continue;
            }
        }
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            struct stat opened {
            }, named{};
            if (::fstat(fd_, &opened) == 0 && ::stat(name.constData(), &named) == 0 &&
                opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
                held_ = true;
                return true;
            }
            // The holder before removed it: the lock lies with the file now under the name.
            ::close(fd_);
            fd_ = -1;
            continue;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        if (deadline.hasExpired()) return false;
        QThread::msleep(100);
    }
}

} // namespace orv::app
