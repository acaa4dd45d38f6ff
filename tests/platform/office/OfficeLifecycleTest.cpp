#include "platform/office/OfficeError.h"
#include "platform/office/OfficeInstance.h"
#include "platform/office/OfficeWait.h"
#include "platform/office/OpenOffice.h"
#include "platform/office/TextDocument.h"
#include "support/ChildProcesses.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

using namespace orv;
using namespace orv::office;

namespace {

bool processAlive(long pid) {
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

// Points the layer at another soffice program for the scope.
class SofficeOverride {
public:
    explicit SofficeOverride(const QString& path)
        : m_old(qgetenv("ORV_SOFFICE")), m_had(qEnvironmentVariableIsSet("ORV_SOFFICE")) {
        qputenv("ORV_SOFFICE", path.toLocal8Bit());
    }
    ~SofficeOverride() {
        if (m_had)
            qputenv("ORV_SOFFICE", m_old);
        else
            qunsetenv("ORV_SOFFICE");
    }

private:
    QByteArray m_old;
    bool m_had;
};

} // namespace

TEST(OfficeLifecycle, InstanceIsSharedWhileHeldAndEndsWithItsLastHolder) {
    long pid = 0;
    QString profile;
    try {
        auto office = OfficeInstance::acquire();
        pid = office->processId();
        profile = office->profileFolder();
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(processAlive(pid));
        EXPECT_TRUE(QDir(profile).exists());
        EXPECT_EQ(OfficeInstance::acquire(), office) << "a running instance is reused";
        EXPECT_TRUE(office->isConnected());
        EXPECT_FALSE(office->canShowWindows()) << "no display here";
        TextDocument::create(office); // a document left open does not keep the office alive
        throw OfficeError(QStringLiteral("a command fails"));
    } catch (const OfficeError&) {
    }
    EXPECT_FALSE(processAlive(pid)) << "the office ends when the command ends, also on an error";
    EXPECT_FALSE(QDir(profile).exists()) << "its private profile is removed";

    auto next = OfficeInstance::acquire();
    EXPECT_NE(next->processId(), pid) << "a new command starts a new instance";
}

using orv::test::childProcesses;

// An office that never answers: a command that waits for it is asked between the attempts (so
// its windows paint), and when it stops the start the process started is ended.
TEST(OfficeLifecycle, AStartStoppedByTheCommandEndsTheStartedOffice) {
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("soffice"));
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexec sleep 600\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SofficeOverride silent(program);
    const QStringList before = childProcesses();
    int asked = 0;
    {
        OfficeWait wait([&asked] { return ++asked == 3; });
        EXPECT_THROW(OfficeInstance::acquire(), OfficeCancelled);
        EXPECT_TRUE(wait.stopped());
    }
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(childProcesses(), before) << "the started office is ended and reaped";
    // Without a wait nothing is asked; with one that never stops, the work runs as it would.
    int work = 0;
    OfficeWait::runAside([&work] { ++work; });
    {
        OfficeWait patient([] { return false; });
        OfficeWait::runAside([&work] { ++work; });
        OfficeWait::checkpoint();
    }
    EXPECT_EQ(work, 2);
}

// A document saved because its office cannot show it may take the office longer than anyone
// waits: a stop while the office writes ends the save at once, with the hidden office and the
// document, and leaves nothing in the folder, neither the file nor the office's unfinished ones.
TEST(OfficeLifecycle, AStoppedSaveEndsTheHiddenOfficeAndWritesNothing) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Отчет.doc"));
    const QStringList before = childProcesses();
    {
        auto office = OfficeInstance::acquire();
        TextDocument doc = TextDocument::create(office);
        doc.appendTable(1000, 17); // the office lays it out and converts it for seconds
        int asked = 0;
        // The first question comes before the save starts, the next ones while the office writes
        // (a loaded machine may ask once more before the stop is taken).
        OfficeWait wait([&asked] { return ++asked >= 2; });
        EXPECT_THROW(doc.saveAsStoppable(path), OfficeCancelled);
        EXPECT_GE(asked, 2);
        EXPECT_FALSE(office->isConnected()) << "the office is ended";
        EXPECT_NE(OfficeInstance::acquire(OfficeInstance::Mode::Hidden), office)
            << "the next command starts anew";
    }
    EXPECT_TRUE(
        QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(childProcesses(), before) << "the ended office is reaped";
}

// The office program named by the environment is taken only by an absolute path: a relative one
// would run whatever the current folder holds under that name.
TEST(OfficeLifecycle, OnlyAnAbsoluteOfficeProgramIsTakenFromTheEnvironment) {
    const QString standard = [] {
        SofficeOverride none{QString()};
        return OfficeInstance::sofficePath();
    }();
    EXPECT_TRUE(QDir::isAbsolutePath(standard)) << standard.toStdString();
    const struct {
        const char* given;
        QString taken;
    } cases[] = {
        {"soffice", standard},
        {"./soffice", standard},
        {"bin/../soffice", standard},
        {"/opt/office/program/../program/soffice", QStringLiteral("/opt/office/program/soffice")},
    };
    for (const auto& c : cases) {
        SofficeOverride given(QString::fromLatin1(c.given));
        EXPECT_EQ(OfficeInstance::sofficePath(), c.taken) << c.given;
    }
}

TEST(OfficeLifecycle, MissingOfficeIsReported) {
    QTemporaryDir dir;
    const QString cases[] = {dir.filePath(QStringLiteral("soffice")), QStringLiteral("/bin/false")};
    for (const QString& program : cases) {
        SCOPED_TRACE(program.toStdString());
        SofficeOverride missing(program);
        EXPECT_EQ(OfficeInstance::isInstalled(), program == QStringLiteral("/bin/false"));
        EXPECT_THROW(OfficeInstance::acquire(), OfficeUnavailable);
        TOpenOffice office;
        try {
            office.Connect();
            ADD_FAILURE() << "Connect must raise";
        } catch (const OfficeUnavailable& e) {
            EXPECT_EQ(e.message(), OpenOfficeMissingMessage);
        }
        EXPECT_FALSE(office.IsConnected());
    }
}
