#pragma once
// The lock file an office keeps beside a document it has open (".~lock.<name>#" in the
// document's folder). The office refuses to save at a name another office's lock names, so a
// lock left behind (a save that failed, an office that ended) would fail every save at that name
// after it.

#include <QString>

namespace orv::office {

// The lock file beside `path`.
QString officeLockPath(const QString& path);

// Removes the lock beside `path` when an office of this program left it: a plain file of the
// user's own naming a profile folder of the program's offices ("orv-office-..."), whose office
// is gone (no process uses the folder) or runs in this process without the document open. A lock
// of a document still open, of an office another program or the user started, or of another
// account is left. True when a lock was removed.
bool clearStaleOfficeLock(const QString& path);

} // namespace orv::office
