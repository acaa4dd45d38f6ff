#pragma once
// Files the program writes where other accounts may write too (a shared export or acts folder, a
// program folder open to a group): a link planted in place of the file is never followed, and a
// file of another account is never written into. Every function names the file in the reason it
// gives; the file it makes is new. The program's own files (database, logs, settings) are their
// user's alone (0600); a document saved for him (FileUse::Document) has the rights his
// file-creation mask gives, as any office program's, so that colleagues who share the folder
// open it, and takes the place of a colleague's file of that name.

#include <QByteArray>
#include <QString>

#include <sys/types.h>

class QFile;

namespace orv {

// What a file is for.
enum class FileUse {
    // The program's own file: 0600, and another account's file in its place is refused.
    Own,
    // A document saved into a folder the settings or the user chose (an act, an export): the
    // rights of the user's file-creation mask (still 0600 in a folder no one else may enter);
    // another account's plain file in its place is removed and a new one made, where the folder
    // lets the user remove it (a colleague's act printed again, his export made anew).
    Document,
};

// The file-creation mask the user started the program with (the process's own is narrowed at
// start); documents and the folders made for them follow it. Until it is set, the process's.
void setUserFileMask(mode_t mask);
mode_t userFileMask();

// The name of an account, or its number when it has none.
QString accountName(uid_t uid);

// What stands in the way of putting a new file of the user's own at `path`: a link, something
// that is no plain file, another account's file (for a document, only where the folder does not
// let the user remove it). Empty when nothing does (no file there, or a plain file the new one
// replaces).
QString ownFileRefusal(const QString& path, FileUse use);
inline QString ownFileRefusal(const QString& path) {
    return ownFileRefusal(path, FileUse::Own);
}

// Whether another account's plain file lies at `path`.
bool othersFileAt(const QString& path);

// Makes the folder `dir` with the folders above it that are missing, each with the rights the
// user's file-creation mask gives (a shared acts folder colleagues reach). True when it is there.
bool makeDocumentFolder(const QString& dir);

// Gives the user's own plain file `path` (no link is followed) the rights of a document saved
// into its folder: for a file the office wrote itself.
void setDocumentRights(const QString& path);

// What stands in the way of keeping the user's files in the folder `dir` (a link to a folder is
// followed): no folder there, or another account's folder. Empty when it is the user's own.
QString ownFolderRefusal(const QString& dir);

// Whether no account but the user's (and the system's) may make, rename or remove entries in the
// folder `dir`: its owner is the user or root and neither group nor others may write to it.
bool folderClosedToOthers(const QString& dir);

// Opens `file` for reading and writing on `path` as a new, empty file: a plain file of the user's
// own there is removed first (a second name of it elsewhere keeps its content). False, with the
// reason in `error`, for anything ownFileRefusal() refuses or a file that cannot be made.
bool createOwnFile(QFile& file, const QString& path, QString* error, FileUse use);
inline bool createOwnFile(QFile& file, const QString& path, QString* error) {
    return createOwnFile(file, path, error, FileUse::Own);
}

// Opens `file` on `path` for appending, making it when missing; false as createOwnFile(), and for
// a file with a second name (a hard link), which would be written in place.
bool appendOwnFile(QFile& file, const QString& path, QString* error);

// Writes `content` as the file `path` in one step: a new file beside it, on the disk, renamed over
// it. False as createOwnFile().
bool replaceOwnFile(const QString& path, const QByteArray& content, QString* error);
// replaceOwnFile() without its check of what lies at `path` (whatever lies there is replaced, a
// link is never followed), and with the new file on the disk before it takes the name only when
// `durable`: for a folder of the user's own that no one else writes in.
bool replaceFileUnchecked(const QString& path, const QByteArray& content, bool durable, QString* error);

// Copies the file `source` to `path` as createOwnFile() makes it.
bool copyToOwnFile(const QString& source, const QString& path, QString* error, FileUse use);
inline bool copyToOwnFile(const QString& source, const QString& path, QString* error) {
    return copyToOwnFile(source, path, error, FileUse::Own);
}
// The same, leaving the copy open in `file` (for reading and writing, at its end), so that what
// is written next goes into the file made, whatever is put under its name meanwhile.
bool copyIntoOwnFile(const QString& source, QFile& file, const QString& path, QString* error,
                     FileUse use = FileUse::Own);

// Opens the existing file `path` for reading and writing where it lies (a table edited in
// place). False at once, with the reason naming it, for a link, anything that is no plain file (a
// pipe is never waited on), another account's file or a file with a second name.
bool openOwnFileInPlace(QFile& file, const QString& path, QString* error);

// Writes all `size` bytes of `data` to the descriptor `fd`, again after a write an interrupt cut
// short; false, with errno set, when the disk refuses them.
bool writeAll(int fd, const char* data, qint64 size);

} // namespace orv
