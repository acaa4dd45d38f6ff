/*
 * Holds the process-wide Firebird client state and the code that reads it. The master interface
 * and the dispatcher are taken lazily; the dispatcher sits behind a mutex next to a shut-down
 * flag, so once shutdownEngine has run, dispatcher() throws instead of handing out a provider.
 * Status wraps an IStatus, and errorFromStatus turns a status vector into an Error with clustered
 * GDS entries, message lines, SQLCODE and SQLSTATE. The ISC date and time converters also live
 * here. On the signal path, a handler writes one byte to a pipe; a waiting thread then calls
 * fb_shutdown with the signal reason, and the registered callback runs the cleanup and ends the
 * process with _Exit(0).
 */
#include "platform/fb/Engine.h"
#include "platform/fb/detail/Internal.h"

#include <ibase.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace orv::fb {

namespace detail {

namespace {
// Serialises dispatcher() with shutdownEngine, so a caller either gets the dispatcher before the
// shutdown begins or sees the flag and throws.
std::mutex g_mutex;
Firebird::IProvider* g_dispatcher = nullptr;
// Atomic so that engineShutDown can read it without taking the mutex.
std::atomic<bool> g_shutDown{false};
} // namespace

bool engineShutDown() {
    return g_shutDown.load();
}

Firebird::IMaster* master() {
    // fb_get_master_interface() returns the one master of the process; it is never released.
    static Firebird::IMaster* m = Firebird::fb_get_master_interface();
    return m;
}

Firebird::IProvider* dispatcher() {
    std::lock_guard lock(g_mutex);
    if (g_shutDown)
        throw Error(ErrorCategory::Usage, QStringLiteral("The Firebird client has been shut down"));
    // Taken on the first request and reused afterwards; shutdownEngine clears it.
    if (!g_dispatcher) g_dispatcher = master()->getDispatcher();
    return g_dispatcher;
}

Firebird::IUtil* util() {
    return master()->getUtilInterface();
}

Status::Status() : m_status(master()->getStatus()), m_wrapper(m_status) {}

Status::~Status() {
    m_status->dispose();
}

bool Status::failed() const {
    return (m_wrapper.getState() & Firebird::IStatus::STATE_ERRORS) != 0;
}

void Status::check(const QString& context) {
    if (failed()) throw error(context);
}

Error Status::error(const QString& context) const {
    return errorFromStatus(m_status, context);
}

// Each isc_arg_gds starts a new entry, and the string and number arguments after it join that
// entry. Arguments that come before any GDS code go into an entry with code 0. Example: {gds,
// unique_key_violation, string "PK_X", string "T", end} gives one entry whose args are ["PK_X",
// "T"].
Error errorFromStatus(const Firebird::IStatus* status, const QString& context) {
    const intptr_t* vector = const_cast<Firebird::IStatus*>(status)->getErrors();
    QList<StatusEntry> entries;
    auto addArg = [&entries](const QString& s) {
        if (entries.isEmpty()) entries.append(StatusEntry{});
        entries.last().args.append(s);
    };
    const intptr_t* v = vector;
    while (v && *v != isc_arg_end) {
        const intptr_t tag = *v++;
        switch (tag) {
        case isc_arg_gds:
            entries.append(StatusEntry{static_cast<std::int64_t>(*v++), {}});
            break;
        case isc_arg_string:
        case isc_arg_interpreted:
            addArg(QString::fromUtf8(reinterpret_cast<const char*>(*v++)));
            break;
        case isc_arg_sql_state:
            // The SQLSTATE argument is skipped here; sqlState is read through fb_sqlstate below.
            ++v;
            break;
        case isc_arg_cstring: {
            // A counted string takes two words, the length and then the pointer, so the text need
            // not be NUL-terminated.
            const auto len = static_cast<qsizetype>(*v++);
            addArg(QString::fromUtf8(reinterpret_cast<const char*>(*v++), len));
            break;
        }
        case isc_arg_number:
            addArg(QString::number(static_cast<qint64>(*v++)));
            break;
        default:
            // isc_arg_unix, isc_arg_win32 and the like carry one number of the operating system.
            addArg(QString::number(static_cast<qint64>(*v++)));
            break;
        }
    }

    QStringList lines;
    int sqlCode = 0;
    QString sqlState;
    // fb_interpret moves the cursor forward one message per call and returns 0 once the vector is
    // used up.
    if (vector && *vector != isc_arg_end) {
        const ISC_STATUS* pv = reinterpret_cast<const ISC_STATUS*>(vector);
        sqlCode = static_cast<int>(isc_sqlcode(pv));
        char state[6] = {};
        fb_sqlstate(state, pv);
        // fb_sqlstate writes five characters, so exactly five are taken.
        sqlState = QString::fromLatin1(state, 5);
        char buf[2048];
        const ISC_STATUS* cursor = pv;
        while (fb_interpret(buf, sizeof buf, &cursor) > 0)
            lines.append(QString::fromUtf8(buf));
    }
    // Makes sure what() and message() are never empty, even for an empty vector.
    if (lines.isEmpty()) lines.append(QStringLiteral("Unknown Firebird error"));
    return Error(std::move(entries), std::move(lines), sqlCode, sqlState, context);
}

int toIscDate(const QDate& d) {
    // Counts days from 17 November 1858, the ISC date base; for example, 1858-11-18 gives 1 and
    // earlier dates give negative numbers.
    return static_cast<int>(d.toJulianDay() - QDate(1858, 11, 17).toJulianDay());
}

QDate fromIscDate(int d) {
    return QDate::fromJulianDay(QDate(1858, 11, 17).toJulianDay() + d);
}

unsigned toIscTime(const QTime& t) {
    // ISC times count tenths of a millisecond: 00:00:01.5 is 1500 ms and becomes 15000.
    // fromIscTime divides by 10, so any finer part is dropped.
    return static_cast<unsigned>(t.msecsSinceStartOfDay()) * 10u;
}

QTime fromIscTime(unsigned t) {
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(t / 10u));
}

} // namespace detail

void shutdownEngine() {
    std::lock_guard lock(detail::g_mutex);
    // exchange makes every later call a no-op; the lock keeps dispatcher() from fetching the
    // dispatcher while the shutdown runs.
    if (detail::g_shutDown.exchange(true)) return;
    fb_shutdown(0, fb_shutrsn_app_stopped);
    // The dispatcher is left as it is: after fb_shutdown nothing may call into the client.
    detail::g_dispatcher = nullptr;
}

namespace {

// A function-local static, so it exists whenever the first caller reaches it, whatever the order
// of static initialisation.
std::function<void()>& signalCleanup() {
    static std::function<void()> cleanup;
    return cleanup;
}

[[noreturn]] void cleanUpAndExit() {
    static std::mutex once;
    once.lock(); // never unlocked: a second caller waits for the process to end
    // The cleanup runs on whichever thread gets here first: the engine's callback or the
    // signal-waiting thread.
    if (signalCleanup()) signalCleanup()();
    std::_Exit(0);
}

int onEngineShutdown(const int reason, const int mask, void*) {
    // Only the finishing phase of a shutdown caused by a signal ends the process. shutdownEngine
    // uses the app_stopped reason, so this returns 0 and the process goes on.
    if (mask == fb_shut_finish && reason == fb_shutrsn_signal) cleanUpAndExit();
    return 0;
}

// Until the client library installs its own handlers (it does once it is in use, and may never
// be), SIGTERM and SIGINT wake a thread that shuts the engine down as the library would.
int g_wakeUp[2] = {-1, -1};

// Does nothing but write(), which may be called from a signal handler; the byte wakes the waiting
// thread.
void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_wakeUp[1], &byte, 1);
}

} // namespace

void exitAfterSignalShutdown(std::function<void()> cleanup) {
    signalCleanup() = std::move(cleanup);
    ISC_STATUS status[20] = {};
    fb_shutdown_callback(status, onEngineShutdown, fb_shut_finish, nullptr);

    // If the pipe cannot be made, no handlers are installed, but the shutdown callback stays
    // registered.
    if (::pipe2(g_wakeUp, O_CLOEXEC) != 0) return;
    std::thread([] {
        char byte = 0;
        // The read is retried only when a signal interrupts it; a byte, end of file or any other
        // error all lead on to the shutdown.
        while (::read(g_wakeUp[0], &byte, 1) < 0 && errno == EINTR) {
        }
        fb_shutdown(0, fb_shutrsn_signal); // runs onEngineShutdown, which ends the process
        // Reached when fb_shutdown returns without ending the process, for example after an
        // earlier shutdown, so a signal still ends it.
        cleanUpAndExit();
    }).detach();
    for (const int sig : {SIGTERM, SIGINT}) {
        struct sigaction current {};
        // Handlers are installed only where the disposition is still the default.
        if (::sigaction(sig, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) ||
            current.sa_handler != SIG_DFL)
            continue; // ignored (nohup) or handled by someone else
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        // SA_RESTART lets system calls interrupted elsewhere in the process resume instead of
        // failing with EINTR.
        action.sa_flags = SA_RESTART;
        ::sigaction(sig, &action, nullptr);
    }
}

} // namespace orv::fb
