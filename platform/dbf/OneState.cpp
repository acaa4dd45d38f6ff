#include "platform/dbf/OneState.h"

#include "platform/dbf/OutsideFile.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orv {

namespace {

// The longest the file system's clock may stand still: a file written twice within it may keep the
// time of the first write (the kernel stamps files from a clock that moves a tick at a time, a
// tick being 1 to 10 ms).
constexpr qint64 kClockStepNs = 20'000'000;

qint64 nowNs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

qint64 timeNs(const FileStamp& s) {
    return s.mtimeSec * 1'000'000'000 + s.mtimeNsec;
}

std::vector<FileStamp> stampsOf(const QStringList& files) {
    std::vector<FileStamp> stamps;
    stamps.reserve(size_t(files.size()));
    for (const QString& f : files)
        stamps.push_back(FileStamp::of(f));
    return stamps;
}

} // namespace

FileStamp FileStamp::of(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return {true,
            quint64(st.st_dev),
            quint64(st.st_ino),
            qint64(st.st_size),
            qint64(st.st_mtim.tv_sec),
            qint64(st.st_mtim.tv_nsec)};
}

void ReadAsOneState(const std::function<QStringList()>& files, const std::function<void()>& read,
                    int attempts) {
    QStringList changing;
    for (int attempt = 1;; ++attempt) {
        const QStringList names = files();
        const qint64 start = nowNs();
        const std::vector<FileStamp> before = stampsOf(names);
        std::exception_ptr failure;
        bool metChange = false;
        try {
            read();
        } catch (const OutsideFileChanged&) {
            metChange = true;
        } catch (...) {
            // A file caught half written may read as damaged: a failure counts only when nothing
            // changed under it.
            failure = std::current_exception();
        }
        const std::vector<FileStamp> after = stampsOf(names);
        QStringList changed;
        for (qsizetype i = 0; i < names.size(); ++i)
            if (!(before[size_t(i)] == after[size_t(i)])) changed << names[i];
        if (changed.isEmpty() && !metChange) {
            // A file written within a clock step before the reads began could have been written
            // again during them without its time moving: read again once the step has passed.
            qint64 latest = 0;
            for (const FileStamp& s : after)
                if (s.exists) latest = std::max(latest, timeNs(s));
            if (latest <= start - kClockStepNs || attempt >= attempts) {
                if (failure) std::rethrow_exception(failure);
                return;
            }
            QThread::usleep(
                static_cast<unsigned long>(std::max<qint64>(0, latest + kClockStepNs - nowNs()) / 1000));
            continue;
        }
        for (const QString& name : changed)
            if (!changing.contains(name)) changing << name;
        if (attempt >= attempts) {
            QStringList shown;
            for (const QString& name : changing)
                shown << QDir::toNativeSeparators(name);
            throw OutsideSetChanging(
                QStringLiteral("Другая программа все время изменяет таблицы (%1): прочитать их в одном "
                               "состоянии не удалось. Повторите загрузку, когда она закончит запись")
                    .arg(shown.isEmpty() ? QStringLiteral("файлы набора")
                                         : shown.join(QStringLiteral(", "))));
        }
        // Give the other program time to finish the tables it writes together.
        QThread::msleep(static_cast<unsigned long>(std::min(25 * attempt, 200)));
    }
}

void CopyOutsideFile(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    const auto failed = [](const QString& text, const QString& path) {
        throw OutsideTableError(text.arg(path, QString::fromLocal8Bit(strerror(errno))));
    };
    const int in = open(source.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) failed(QStringLiteral("Не удается открыть файл %1: %2"), from);
    struct Closer {
        int fd;
        ~Closer() {
            if (fd >= 0) close(fd);
        }
    } closeIn{in};
    struct stat st {};
    if (fstat(in, &st) != 0) failed(QStringLiteral("Ошибка чтения файла %1: %2"), from);
    unlink(target.constData());
    const int out = open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) failed(QStringLiteral("Не удается записать файл %1: %2"), to);
    Closer closeOut{out};
    const qint64 size = st.st_size;
    std::vector<char> buffer(size_t(1) << 20);
    for (qint64 at = 0; at < size;) {
        // The next run of data, skipping a hole (the whole file where holes cannot be told).
        off_t data = lseek(in, off_t(at), SEEK_DATA);
        if (data < 0 && errno == ENXIO) break;
        if (data < 0) data = off_t(at);
        off_t hole = lseek(in, data, SEEK_HOLE);
        if (hole < 0) hole = off_t(size);
        const qint64 end = std::min<qint64>(hole, size);
        for (qint64 pos = data; pos < end;) {
            const ssize_t n = pread(in, buffer.data(),
                                    size_t(std::min<qint64>(qint64(buffer.size()), end - pos)), off_t(pos));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) failed(QStringLiteral("Ошибка чтения файла %1: %2"), from);
            if (n == 0) {
                // Shorter than when it was opened: what is left is copied as it is.
                pos = end;
                break;
            }
            if (pwrite(out, buffer.data(), size_t(n), off_t(pos)) != n)
                failed(QStringLiteral("Не удается записать файл %1: %2"), to);
            pos += n;
        }
        at = std::max<qint64>(end, at + 1);
    }
    if (ftruncate(out, off_t(size)) != 0) failed(QStringLiteral("Не удается записать файл %1: %2"), to);
}

} // namespace orv
