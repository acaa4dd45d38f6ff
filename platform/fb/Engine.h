#pragma once
// The process-wide Firebird client: the master interface and the dispatcher, taken once and kept
// for the life of the process.

#include <functional>

namespace orv::fb {

// Shuts the embedded engine and the client down (closing every attachment still open). Call at
// most once, at the end of the process (tests, the program's exit); nothing may be used after.
void shutdownEngine();

// SIGTERM and SIGINT (the session ending, kill, Ctrl+C) shut the engine down, closing every
// connection (the client library's own handlers do that once it is in use; before, and if they
// never come, handlers installed here do the same). Once that shutdown has finished, `cleanup`
// runs (on a thread of its own) and the process ends with status 0; the database was closed in
// order by the engine. Call once, early in main().
void exitAfterSignalShutdown(std::function<void()> cleanup);

} // namespace orv::fb
