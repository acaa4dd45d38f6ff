#include "platform/office/OfficeProcesses.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <mutex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace orv::office {

namespace {

const char* const kMarker = "orv-office.owner";
const QString kPrefix = QStringLiteral("orv-office-");

// The registry: process groups readable from a signal handler (atomics, no lock), their profile
// folders under a lock for endAll().
constexpr int kSlots = 16;
std::array<std::atomic<long>, kSlots> g_groups{};
std::array<QString, kSlots> g_profiles;
std::mutex g_mutex;

const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGHUP, SIGQUIT};

void onCrash(int sig) {
    OfficeProcesses::killAllFromSignalHandler();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

struct Marker {
    long pid = 0;
    unsigned long long started = 0;
    bool headless = false;
};

bool readMarker(const QString& profile, Marker& m) {
    QFile f(QDir(profile).filePath(QString::fromLatin1(kMarker)));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QList<QByteArray> parts = f.readLine(200).trimmed().split(' ');
    if (parts.size() != 3) return false;
    bool ok1 = false, ok2 = false, ok3 = false;
    m.pid = parts[0].toLong(&ok1);
    m.started = parts[1].toULongLong(&ok2);
    m.headless = parts[2].toInt(&ok3) != 0;
    return ok1 && ok2 && ok3 && m.pid > 0;
}

// Whether a command line (arguments separated by NUL) names the folder: its name ends an argument
// or is followed by a path below it.
bool namesFolder(const QByteArray& cmdline, const QByteArray& name) {
    for (qsizetype at = cmdline.indexOf(name); at >= 0; at = cmdline.indexOf(name, at + 1)) {
        const qsizetype end = at + name.size();
        if (end == cmdline.size() || cmdline.at(end) == '\0' || cmdline.at(end) == '/') return true;
    }
    return false;
}

// The processes whose command line names one of the folders (LibreOffice's launcher and office
// carry "-env:UserInstallation=file://<folder>"), by folder name.
QHash<QString, QList<long>> processesUsing(const QStringList& folderNames) {
    QHash<QString, QList<long>> users;
    const long self = long(::getpid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const long pid = entry.toLong(&numeric);
        if (!numeric || pid == self) continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (!cmdline.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = cmdline.readAll();
        if (!text.contains("UserInstallation=")) continue;
        for (const QString& name : folderNames)
            if (namesFolder(text, name.toUtf8())) users[name].append(pid);
    }
    return users;
}

// Running, not a zombie waiting for its parent to reap it.
bool isRunning(long pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray stat = f.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0 || close + 2 >= stat.size()) return false;
    const char state = stat.at(close + 2);
    return state != 'Z' && state != 'X';
}

bool anyAlive(const QList<long>& pids) {
    for (long pid : pids)
        if (isRunning(pid)) return true;
    return false;
}

} // namespace

unsigned long long OfficeProcesses::processStartTime(long pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray stat = f.readAll();
    // "pid (name) state ppid ...": the name may hold blanks, so fields are counted after ')'.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0) return 0;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // Field 22 of the line (starttime) is the 20th after the name.
    return fields.size() > 19 ? fields.at(19).toULongLong() : 0;
}

bool OfficeProcesses::markProfile(const QString& profile, bool headless) {
    QFile f(QDir(profile).filePath(QString::fromLatin1(kMarker)));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const long self = long(::getpid());
    const QByteArray line = QByteArray::number(qlonglong(self)) + ' ' +
                            QByteArray::number(processStartTime(self)) + ' ' + (headless ? "1" : "0") + '\n';
    return f.write(line) == line.size();
}

void OfficeProcesses::add(long group, const QString& profile) {
    if (group <= 0) return;
    std::lock_guard lock(g_mutex);
    for (int i = 0; i < kSlots; ++i) {
        if (g_groups[i].load() == 0) {
            g_profiles[i] = profile;
            g_groups[i].store(group);
            return;
        }
    }
    // More offices than slots: the extra one is cleared up at the next start.
}

void OfficeProcesses::remove(long group) {
    if (group <= 0) return;
    std::lock_guard lock(g_mutex);
    for (int i = 0; i < kSlots; ++i) {
        if (g_groups[i].load() == group) {
            g_groups[i].store(0);
            g_profiles[i].clear();
        }
    }
}

void OfficeProcesses::endAll() {
    std::lock_guard lock(g_mutex);
    for (int i = 0; i < kSlots; ++i) {
        const long group = g_groups[i].exchange(0);
        if (group <= 0) continue;
        ::kill(pid_t(-group), SIGKILL);
        int status = 0;
        ::waitpid(pid_t(group), &status, 0);
        if (!g_profiles[i].isEmpty()) QDir(g_profiles[i]).removeRecursively();
        g_profiles[i].clear();
    }
}

void OfficeProcesses::killAllFromSignalHandler() {
    for (auto& slot : g_groups) {
        const long group = slot.load();
        if (group > 0) ::kill(pid_t(-group), SIGKILL);
    }
}

void OfficeProcesses::installCrashHandlers() {
    for (int sig : kCrashSignals) {
        struct sigaction current {};
        if (::sigaction(sig, nullptr, &current) != 0) continue;
        // A handler someone else installed (a sanitizer, a debugger) or an ignored hang-up stays.
        if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler != SIG_DFL) continue;
        if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction) continue;
        struct sigaction action {};
        action.sa_handler = onCrash;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        ::sigaction(sig, &action, nullptr);
    }
}

bool OfficeProcesses::profileInUse(const QString& profile) {
    const QString name = QFileInfo(profile).fileName();
    return anyAlive(processesUsing({name}).value(name));
}

int OfficeProcesses::removeStaleProfiles() {
    return removeStaleProfiles(QDir::tempPath());
}

int OfficeProcesses::removeStaleProfiles(const QString& tempDir) {
    const QFileInfoList folders = QDir(tempDir).entryInfoList(
        {kPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    if (folders.isEmpty()) return 0;
    QStringList names;
    for (const QFileInfo& folder : folders)
        names << folder.fileName();
    const QHash<QString, QList<long>> users = processesUsing(names);
    const uint me = uint(::getuid());
    const QDateTime aMinuteAgo = QDateTime::currentDateTime().addSecs(-60);

    int removed = 0;
    for (const QFileInfo& folder : folders) {
        if (folder.isSymLink() || folder.ownerId() != me) continue;
        Marker marker;
        const bool marked = readMarker(folder.absoluteFilePath(), marker);
        if (marked) {
            const unsigned long long started = processStartTime(marker.pid);
            if (started != 0 && started == marker.started) continue; // its program runs
        } else if (folder.lastModified() > aMinuteAgo) {
            continue; // being made right now
        }
        const QList<long> pids = users.value(folder.fileName());
        if (anyAlive(pids)) {
            // An office the user was given keeps running with its profile; a headless one is
            // nobody's any more.
            if (!marked || !marker.headless) continue;
            for (long pid : pids)
                ::kill(pid_t(pid), SIGKILL);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (anyAlive(pids) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (anyAlive(pids)) continue;
        }
        if (QDir(folder.absoluteFilePath()).removeRecursively()) ++removed;
    }
    return removed;
}

} // namespace orv::office
