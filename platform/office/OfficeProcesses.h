#pragma once
// The LibreOffice processes this process started, kept for the ways out on which their owners'
// destructors do not run: a signal that ends the program (SIGTERM at logout), a crash, or a kill
// that nothing can catch, after which the next start clears up.
//
// Each office runs in a process group of its own with a private profile folder
// "<temporary folder>/orv-office-XXXXXX", which holds a marker naming the program that started
// it ("orv-office.owner": its process id and start time, and whether the office is headless).

#include <QString>

namespace orv::office {

class OfficeProcesses {
public:
    // Writes the marker into a new profile folder; false when it could not be written.
    static bool markProfile(const QString& profile, bool headless);
    // A started office (its process group and profile) / one that ended or was handed to the user.
    static void add(long group, const QString& profile);
    static void remove(long group);

    // Ends every registered office and removes its profile. For the way out of a process that a
    // signal ends; the offices handed to the user are not registered and stay.
    static void endAll();
    // The same for a crash, from a signal handler: only kills the process groups (the profiles go
    // at the next start).
    static void killAllFromSignalHandler();
    // Handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGHUP and SIGQUIT that kill the
    // registered offices and then let the signal do what it would have done.
    static void installCrashHandlers();

    // Clears up after earlier runs: removes the profile folders in `tempDir` whose program is gone
    // and that no process uses any more; a headless office whose program is gone is ended first.
    // An office left open for the user keeps its folder while it runs; a folder another running
    // program owns is left alone. Returns the number of folders removed.
    static int removeStaleProfiles(const QString& tempDir);
    static int removeStaleProfiles(); // in the system's temporary folder

    // Whether a running process (an office) uses the profile folder `profile`.
    static bool profileInUse(const QString& profile);

    // The start time of a process in clock ticks after boot (0 when it is gone): with the process
    // id it names one process, whatever ids the system hands out later.
    static unsigned long long processStartTime(long pid);
};

} // namespace orv::office
