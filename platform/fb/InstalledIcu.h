#pragma once
// The ICU libraries the embedded engine uses for its character sets and collations.
//
// Firebird 3 finds them by trying every version it knows in turn (libicuuc.so.5, .4_19, .419,
// ... up to the installed one), several hundred library loads that fail, each one searching the
// library folders and mapping the system's library cache anew: well over a second before the
// first attachment, and nothing in the engine's configuration files changes that search. Once
// useInstalledIcu() has run, a load of an ICU library by one of those bare names is answered
// at once: the installed version's library by its full path, any other version as missing
// without a search.

#include <QString>

namespace orv::fb {

// Finds the installed ICU (the one already loaded into the process, else the newest
// libicuuc.so.<n> with its libicui18n beside it in the system's library folders) and answers
// the engine's search with it from then on. Call before the first attachment; returns the
// version's suffix ("72"), empty when no ICU was found (the engine then searches as before).
QString useInstalledIcu();

} // namespace orv::fb
