#pragma once
// The files of a table set read as they stood at one moment. Another program may write its
// tables while they are read, one after another, or rewrite one in place between two reads of
// it; what the reads give must still be one state of all the files, never the goods of one write
// with the payments of another. Each file's stamp (which file its name gives, its size and its
// time) is taken before the reads and again after them, and everything is read again until no
// file changed meanwhile.

#include "platform/dbf/OutsideTable.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace orv {

// The files of a set kept changing while they were read: no state of them could be read whole.
class OutsideSetChanging : public OutsideTableError {
public:
    using OutsideTableError::OutsideTableError;
};

// What the name of a file gives at one moment: the file, its size and time; none at all when
// there is no file of that name.
struct FileStamp {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 mtimeSec = 0;
    qint64 mtimeNsec = 0;

    static FileStamp of(const QString& path);
    bool operator==(const FileStamp&) const = default;
};

// Runs `read` until it read the files `files()` names as one state: their stamps are the same
// before and after it, and the read did not find a file changed under it (OutsideFileChanged,
// cut short among them). The names are asked again for every read (a file may come or go). A
// file written so shortly before the reads began that a later write could leave its time as it
// was is read again once that time has passed. After `attempts` reads that each met a change,
// throws OutsideSetChanging naming the files that changed.
void ReadAsOneState(const std::function<QStringList()>& files, const std::function<void()>& read,
                    int attempts = 10);

// Copies the file `from` to `to`, made anew as the user's alone (0600; a link there is not
// followed): the file as it is when opened, its holes left holes (a table grown with zeros costs no
// disk). Throws OutsideTableError naming the file that cannot be read or written.
void CopyOutsideFile(const QString& from, const QString& to);

} // namespace orv
