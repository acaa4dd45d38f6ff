#pragma once
// An outside file opened for reading, read at offsets as a reader needs its parts, and what it
// was when it was opened: the file the name gave, its size and its time. Another program may
// rewrite or cut a table short while it is being read or between its reads; a reader tells that
// from damage and refuses what it would read from the changed file, naming it.

#include "platform/dbf/OutsideTable.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>

namespace orv {

// The file changed since it was opened: rewritten, replaced or cut short.
class OutsideFileChanged : public OutsideTableError {
public:
    using OutsideTableError::OutsideTableError;
};

// The file was cut short since it was opened: what it held is gone, not merely rewritten.
class OutsideFileCut : public OutsideFileChanged {
public:
    using OutsideFileChanged::OutsideFileChanged;
};

class OutsideFile {
public:
    // Throws OutsideTableError naming the file when it cannot be opened.
    explicit OutsideFile(const QString& path);
    OutsideFile(const OutsideFile&) = delete;
    OutsideFile& operator=(const OutsideFile&) = delete;

    const QString& path() const { return m_path; }
    // The size when the file was opened.
    qint64 size() const { return m_size; }

    // Reads `length` bytes at `offset` into `to`, all of them: a file that gives fewer has changed
    // (OutsideFileChanged) or cannot be read (OutsideTableError).
    void read(char* to, qint64 offset, qint64 length);
    QByteArray read(qint64 offset, qint64 length);
    // Reads up to `length` bytes at `offset`, fewer only at the end of the file as it was opened.
    QByteArray readUpTo(qint64 offset, qint64 length);

    // Throws OutsideFileChanged when the file is no longer the one opened as it was then: another
    // size or time, or another file under its name (OutsideFileCut when it is shorter).
    void checkUnchanged() const;
    // Whether the open file was written since it was opened (another size or time), asked of the
    // open file alone: one call, whatever the name now points to. Throws OutsideFileCut when it
    // is shorter.
    bool changed() const;

private:
    struct Stamp {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 mtimeSec = 0;
        qint64 mtimeNsec = 0;
        // Whether the file was written between the two: another size or time.
        bool writtenSince(const Stamp& earlier) const {
            return size != earlier.size || mtimeSec != earlier.mtimeSec || mtimeNsec != earlier.mtimeNsec;
        }
    };
    [[noreturn]] void unreadable() const;
    // The open file's state now; throws OutsideFileCut when it is shorter than it was.
    Stamp now() const;

    QString m_path;
    QFile m_file;
    qint64 m_size = 0;
    Stamp m_opened;
};

// The memo file of a table, read a piece at a time as its memo fields ask: bytes in memory, or a
// file opened when a piece of it is first asked for (a table without memo values never opens it).
class MemoBytes {
public:
    // No memo file.
    MemoBytes() = default;
    // The memo file's bytes in memory; null for none.
    explicit MemoBytes(const QByteArray* bytes) : m_bytes(bytes) {}
    // The memo file at `path`; an empty path for none.
    explicit MemoBytes(QString path) : m_path(std::move(path)) {}

    bool exists() const { return m_bytes || !m_path.isEmpty(); }
    // The size of the memo file (opening it); 0 for none.
    qint64 size();
    // Up to `length` bytes at `offset`: fewer at the end of the file.
    QByteArray read(qint64 offset, qint64 length);
    // As OutsideFile::checkUnchanged() once the file was opened.
    void checkUnchanged() const;
    // As OutsideFile::changed() once the file was opened; false before.
    bool changed() const;

private:
    OutsideFile* file();

    const QByteArray* m_bytes = nullptr;
    QString m_path;
    std::unique_ptr<OutsideFile> m_file;
};

} // namespace orv
