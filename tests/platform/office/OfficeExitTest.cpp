// The ways out of a program with a running LibreOffice: SIGTERM ends the office and removes its
// profile; a crash ends the office at once and the next start removes the profile; of the
// profile folders earlier runs left, only those nobody owns or uses any more go.

#include "platform/office/OfficeInstance.h"
#include "platform/office/OfficeProcesses.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

using orv::office::OfficeInstance;
using orv::office::OfficeProcesses;

namespace {

// The running processes whose command line names the folder.
QList<long> processesNaming(const QString& folderName) {
    // Scans /proc and returns the pid of each live process that has the folder name inside one of
    // its command-line arguments.
    QList<long> pids;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const long pid = entry.toLong(&numeric);
        // Only numeric entries under /proc are processes.
        if (!numeric) continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!cmdline.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray s = stat.readAll();
        // The state letter sits two characters after the last ')', because the command name in
        // parentheses may itself contain ')'. A 'Z' process has ended but is not yet reaped, so it
        // must not count as running.
        const qsizetype close = s.lastIndexOf(')');
        if (close > 0 && close + 2 < s.size() && s.at(close + 2) == 'Z') continue;
        const QByteArray text = cmdline.readAll();
        const QByteArray name = folderName.toUtf8();
        // cmdline separates arguments with NUL. A hit counts only where the name ends at the
        // text's end, an argument's end or a '/', so "orv-office-users" matches
        // ".../orv-office-users/..." but not ".../orv-office-usersX".
        for (qsizetype at = text.indexOf(name); at >= 0; at = text.indexOf(name, at + 1)) {
            const qsizetype end = at + name.size();
            if (end == text.size() || text.at(end) == '\0' || text.at(end) == '/') {
                pids << pid;
                break;
            }
        }
    }
    return pids;
}

// Polls every 100 ms and returns false once the limit has passed with `done` still false.
bool waitUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// The helper program with its office running, its temporary folder (where the profile lies)
// in `tmp`.
struct Helper {
    QProcess process;
    long office = 0;
    // Both are taken from the helper's first output line, "pid folder".
    QString profile;

    bool start(const QString& tmp, const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The helper creates its profile under TMPDIR, so each run gets its own folder, which the
        // test then inspects and cleans.
        env.insert(QStringLiteral("TMPDIR"), tmp);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(ORV_OFFICE_EXIT_HELPER), args);
        if (!process.waitForStarted(30000)) return false;
        // The office may be slow to answer on a busy machine.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        // Waits for one whole line, and gives up early if the helper has already exited.
        while (!process.canReadLine()) {
            if (process.state() == QProcess::NotRunning || std::chrono::steady_clock::now() > deadline)
                return false;
            process.waitForReadyRead(1000);
        }
        const QString line = QString::fromLocal8Bit(process.readLine()).trimmed();
        office = line.section(QLatin1Char(' '), 0, 0).toLong();
        // Section 1 runs to the end of the line, so a folder whose path holds spaces stays whole.
        profile = line.section(QLatin1Char(' '), 1);
        return office > 0 && !profile.isEmpty();
    }
    // A failed assertion returns early, and this ends a helper that would otherwise outlive the
    // test.
    ~Helper() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
};

} // namespace

// With a database open (the client library then has its own signal handlers) and without.
TEST(OfficeExit, SigtermEndsTheOfficeAndRemovesItsProfile) {
    if (!OfficeInstance::isInstalled()) GTEST_SKIP() << "LibreOffice is not installed";
    for (const QStringList& args : {QStringList{}, QStringList{QStringLiteral("database")}}) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        QTemporaryDir tmp;
        Helper helper;
        ASSERT_TRUE(helper.start(tmp.path(), args)) << helper.process.readAllStandardError().toStdString();
        // Office processes are recognised by the profile folder's name on their command line.
        const QString name = QDir(helper.profile).dirName();
        ASSERT_TRUE(QDir(helper.profile).exists());
        ASSERT_FALSE(processesNaming(name).isEmpty()) << "the office runs with its profile";

        ::kill(pid_t(helper.process.processId()), SIGTERM);
        ASSERT_TRUE(helper.process.waitForFinished(120000));
        EXPECT_EQ(helper.process.exitStatus(), QProcess::NormalExit);
        // A normal exit with code 0 shows that SIGTERM was handled rather than killing the helper
        // outright.
        EXPECT_EQ(helper.process.exitCode(), 0);
        EXPECT_TRUE(waitUntil([&] { return processesNaming(name).isEmpty(); }, std::chrono::seconds(10)))
            << "the office outlived its program";
        EXPECT_FALSE(QDir(helper.profile).exists()) << "the profile outlived its program";
    }
}

TEST(OfficeExit, ACrashEndsTheOfficeAndTheNextStartRemovesItsProfile) {
    if (!OfficeInstance::isInstalled()) GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir tmp;
    Helper helper;
    // With "crash" the helper aborts as soon as it has printed its line, without writing a core
    // file.
    ASSERT_TRUE(helper.start(tmp.path(), {QStringLiteral("crash")}))
        << helper.process.readAllStandardError().toStdString();
    const QString name = QDir(helper.profile).dirName();
    ASSERT_TRUE(helper.process.waitForFinished(120000));
    EXPECT_EQ(helper.process.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(waitUntil([&] { return processesNaming(name).isEmpty(); }, std::chrono::seconds(10)))
        << "the office outlived the crash";
    EXPECT_TRUE(QDir(helper.profile).exists()) << "a crash leaves the profile for the next start";

    // The returned count of removed folders must be exactly 1: the crashed helper's profile.
    EXPECT_EQ(OfficeProcesses::removeStaleProfiles(tmp.path()), 1);
    EXPECT_FALSE(QDir(helper.profile).exists());
}

TEST(OfficeExit, StaleProfilesGoAndLiveOnesStay) {
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    // A process id that is no longer in use: a program that has ended.
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"), {});
    ASSERT_TRUE(ended.waitForFinished(10000));
    // processId() can be 0 once the process has ended, and then the fixed id is used instead.
    const long gone = long(ended.processId() ? ended.processId() : 999999);
    const long self = long(::getpid());
    // The pid is paired with its start time, so a marker holding this pid with another start time
    // counts as belonging to someone else.
    const unsigned long long selfStart = OfficeProcesses::processStartTime(self);
    ASSERT_GT(selfStart, 0u);

    struct Case {
        const char* name;
        QByteArray marker; // empty: none
        bool used;         // a process runs with the folder as its profile
        bool old;          // last changed two hours ago
        bool stays;
    };
    // A marker reads "pid start flag". The flag is 1 where the used folder is removed and its
    // process ended ("orphan"), and 0 where the process runs on ("users").
    const QByteArray deadHeadless = QByteArray::number(qlonglong(gone)) + " 12345 1\n";
    const QByteArray deadForUser = QByteArray::number(qlonglong(gone)) + " 12345 0\n";
    const QByteArray mine =
        QByteArray::number(qlonglong(self)) + ' ' + QByteArray::number(selfStart) + " 1\n";
    const QByteArray reused = QByteArray::number(qlonglong(self)) + " 1 1\n"; // our id, another start
    const Case cases[] = {
        {"orv-office-ended", deadHeadless, false, false, false},
        {"orv-office-mine", mine, false, false, true},
        {"orv-office-idreused", reused, false, false, false},
        {"orv-office-orphan", deadHeadless, true, false, false},
        {"orv-office-users", deadForUser, true, false, true},
        {"orv-office-new", {}, false, false, true},
        {"orv-office-unmarked", {}, false, true, false},
        {"orv-office-unmarkedbusy", {}, true, true, true},
        {"other-folder", deadHeadless, false, true, true},
    };
    std::vector<std::unique_ptr<QProcess>> users;
    for (const Case& c : cases) {
        const QString folder = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/user")));
        if (!c.marker.isEmpty()) {
            QFile f(QDir(folder).filePath(QStringLiteral("orv-office.owner")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.marker);
        }
        if (c.used) {
            auto p = std::make_unique<QProcess>();
            // "sh" becomes $0 and the -env argument $1, so the sleeping shell's command line names
            // the folder the way an office's does.
            p->start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"), QStringLiteral("sleep 120; :"), QStringLiteral("sh"),
                      QStringLiteral("-env:UserInstallation=file://") + folder});
            ASSERT_TRUE(p->waitForStarted(10000));
            users.push_back(std::move(p));
        }
        if (c.old) {
            // Both the access and the modification time are set back, so an unmarked folder looks
            // old. A fresh unmarked folder stays, because it may be an office that is still
            // starting.
            const timeval twoHoursAgo[2] = {{::time(nullptr) - 7200, 0}, {::time(nullptr) - 7200, 0}};
            ASSERT_EQ(::utimes(QFile::encodeName(folder).constData(), twoHoursAgo), 0);
        }
    }

    // The four removed are "ended", "idreused", "orphan" and "unmarked". A marked folder whose
    // owner is alive, a recent one, a busy one and a foreign name all stay.
    EXPECT_EQ(OfficeProcesses::removeStaleProfiles(tmp.path()), 4);
    for (const Case& c : cases)
        EXPECT_EQ(QDir(dir.filePath(QString::fromLatin1(c.name))).exists(), c.stays) << c.name;
    EXPECT_TRUE(processesNaming(QStringLiteral("orv-office-orphan")).isEmpty())
        << "the orphaned headless office is ended";
    EXPECT_FALSE(processesNaming(QStringLiteral("orv-office-users")).isEmpty())
        << "the user's office runs on";
    for (auto& p : users) {
        p->kill();
        p->waitForFinished(10000);
    }
}
