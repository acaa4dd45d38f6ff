/*
 * OutsideFile opens a regular file, keeps the stamp of it taken at opening (device, inode, size,
 * time) and reads at offsets within that size. A short read is explained through checkUnchanged:
 * OutsideFileChanged when the file moved or another file holds its name, OutsideFileCut when it
 * shrank, otherwise OutsideTableError. MemoBytes serves memo pieces from bytes in memory, or from
 * an OutsideFile opened on the first size or read; before that its change checks do nothing.
 */
#include "platform/dbf/OutsideFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orv {

OutsideFile::OutsideFile(const QString& path) : m_path(path), m_file(path) {
    // A pipe or a device put under a table's name is refused at once, never waited on.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw OutsideTableError(QStringLiteral("Не удается открыть файл %1: %2")
                                    .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw OutsideTableError(QStringLiteral("Не удается открыть файл %1: это не обычный файл").arg(path));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // After a successful open, AutoCloseHandle gives the descriptor to m_file, which closes it.
    if (!m_file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw OutsideTableError(
            QStringLiteral("Не удается открыть файл %1: %2").arg(path, m_file.errorString()));
    }
    // The stamp comes from the same fstat that checked the type, so it describes the opened file,
    // not whatever the name gives later.
    m_opened = {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec),
                qint64(st.st_mtim.tv_nsec)};
    m_size = m_opened.size;
}

void OutsideFile::unreadable() const {
    throw OutsideTableError(QStringLiteral("Ошибка чтения файла %1: %2").arg(m_path, m_file.errorString()));
}

OutsideFile::Stamp OutsideFile::now() const {
    struct stat st {};
    if (fstat(m_file.handle(), &st) != 0) unreadable();
    if (qint64(st.st_size) < m_opened.size)
        throw OutsideFileCut(QStringLiteral("Файл %1 обрезан во время загрузки: было %2 байт, стало %3")
                                 .arg(m_path)
                                 .arg(m_opened.size)
                                 .arg(qint64(st.st_size)));
    return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec),
            qint64(st.st_mtim.tv_nsec)};
}

bool OutsideFile::changed() const {
    return now().writtenSince(m_opened);
}

void OutsideFile::checkUnchanged() const {
    const Stamp now = this->now();
    struct stat named {};
    // Renamed when the name no longer resolves, or gives a device or inode other than the open
    // descriptor's.
    const bool renamed = stat(QFile::encodeName(m_path).constData(), &named) != 0 ||
                         quint64(named.st_dev) != now.device || quint64(named.st_ino) != now.inode;
    if (renamed || now.writtenSince(m_opened))
        throw OutsideFileChanged(QStringLiteral("Файл %1 изменился во время загрузки").arg(m_path));
}

void OutsideFile::read(char* to, qint64 offset, qint64 length) {
    qint64 got = 0;
    // A span past the size at opening, or a failed seek, leaves got at 0: size 100, offset 90,
    // length 20 reads nothing and goes to the checks.
    if (offset + length <= m_size && m_file.seek(offset)) {
        while (got < length) {
            const qint64 n = m_file.read(to + got, length - got);
            if (n <= 0) break;
            got += n;
        }
    }
    if (got == length) return;
    // Fewer bytes than the file held when it was opened: cut short, or a failure of its own.
    checkUnchanged();
    unreadable();
}

QByteArray OutsideFile::read(qint64 offset, qint64 length) {
    QByteArray bytes(length, Qt::Uninitialized);
    read(bytes.data(), offset, length);
    return bytes;
}

QByteArray OutsideFile::readUpTo(qint64 offset, qint64 length) {
    // Clamped to the size at opening: size 100, offset 90, length 20 gives 10 bytes; an offset
    // past the end gives an empty array.
    return read(offset, std::max<qint64>(0, std::min(length, m_size - offset)));
}

OutsideFile* MemoBytes::file() {
    // A failing open throws and leaves m_file null, so the next call tries again.
    if (!m_file && !m_path.isEmpty()) m_file = std::make_unique<OutsideFile>(m_path);
    return m_file.get();
}

qint64 MemoBytes::size() {
    if (m_bytes) return m_bytes->size();
    OutsideFile* f = file();
    return f ? f->size() : 0;
}

QByteArray MemoBytes::read(qint64 offset, qint64 length) {
    if (m_bytes) {
        // Offsets outside the bytes give an empty array, not an error.
        if (offset < 0 || offset >= m_bytes->size()) return {};
        return m_bytes->mid(offset, std::min(length, m_bytes->size() - offset));
    }
    OutsideFile* f = file();
    return f ? f->readUpTo(offset, length) : QByteArray();
}

void MemoBytes::checkUnchanged() const {
    if (m_file) m_file->checkUnchanged();
}

bool MemoBytes::changed() const {
    return m_file && m_file->changed();
}

} // namespace orv
