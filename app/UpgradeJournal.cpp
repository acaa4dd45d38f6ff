#include "app/UpgradeJournal.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orv::app {

namespace {

const QByteArray kFirstLine = "ORV upgrade";

} // namespace

UpgradeJournal::UpgradeJournal(const QString& database) : path_(database + QStringLiteral(".upgrade")) {}

bool UpgradeJournal::exists() const {
    return QFileInfo::exists(path_);
}

bool UpgradeJournal::read() {
    fromVersion_ = 0;
    backup_.clear();
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // "ORV upgrade", the version it began from, the backup taken before it.
    const QList<QByteArray> lines = f.readAll().split('\n');
    if (lines.size() < 3 || lines.at(0) != kFirstLine) return false;
    bool ok = false;
    const int from = lines.at(1).toInt(&ok);
    if (!ok || from < 1) return false;
    fromVersion_ = from;
    backup_ = QString::fromUtf8(lines.at(2));
    return true;
}

bool UpgradeJournal::write(int fromVersion, const QString& backup) {
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(kFirstLine + '\n' + QByteArray::number(fromVersion) + '\n' + backup.toUtf8() + '\n');
    if (!f.commit()) return false;
    fromVersion_ = fromVersion;
    backup_ = backup;
    return true;
}

void UpgradeJournal::remove() {
    QFile::remove(path_);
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
    for (;;) {
        if (fd_ < 0) {
            fd_ = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd_ < 0) return false;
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
