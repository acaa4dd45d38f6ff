#pragma once
// Files of outside programs come from Windows, where names are not case-sensitive: "Decl.Db"
// may lie on disk as "DECL.DB" or "decl.db".

#include <QString>

namespace orv {

// The path of the file `name` in `folder`, its case ignored; when `name` has no extension and
// `defaultExtension` (without the dot) is given, "name.ext" is looked for as well. An exact
// match wins over a case-insensitive one. Empty when there is no such file. `name` is a bare
// file name: one with a folder part or "." / ".." never matches.
QString findFileNoCase(const QString& folder, const QString& name, const QString& defaultExtension = {});

} // namespace orv
