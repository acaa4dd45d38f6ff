#pragma once
// The process-wide Firebird client: the master interface and the dispatcher, taken once and kept
// for the life of the process.

namespace orv::fb {

// Shuts the embedded engine and the client down (closing every attachment still open). Call at
// most once, at the end of the process (tests, the program's exit); nothing may be used after.
void shutdownEngine();

} // namespace orv::fb
