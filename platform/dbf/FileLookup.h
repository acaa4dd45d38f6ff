#pragma once
// Files of outside programs come from Windows, where names are not case-sensitive: "Decl.Db"
// may lie on disk as "DECL.DB" or "decl.db".

#include <QString>

namespace orv {

// The path of the file `name` in `folder`, its case ignored; when `name` has no extension and
// `defaultExtension` (without the dot) is given, "name.ext" is looked for as well. An exact
// match wins over a case-insensitive one only among names of one spelling. Empty when there is
// no such file. `name` is a bare file name: one with a folder part or "." / ".." never matches.
//
// What a Windows program cannot have left is refused rather than guessed at, with an
// OutsideTableError naming the files: two entries whose names differ only by case, or an entry
// of the name that is no regular file (a folder, a named pipe, a device, a link to nothing).
QString findFileNoCase(const QString& folder, const QString& name, const QString& defaultExtension = {});

// What the entry at `path` is when it is no regular file ("папка", "именованный канал (FIFO)",
// "устройство", ...); empty for a regular file or when there is nothing there.
QString notAFile(const QString& path);

} // namespace orv
