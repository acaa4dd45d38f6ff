#include "platform/office/OfficeError.h"
#include "platform/office/OfficeInstance.h"
#include "platform/office/OpenOffice.h"
#include "platform/office/TextDocument.h"

#include <QDir>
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
