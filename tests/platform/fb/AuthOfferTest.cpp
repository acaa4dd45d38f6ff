// What the client offers a server when it attaches: the SRP exchange only, never the legacy
// authentication, whose hash of the password travels in the first packet. A listener of the
// test's own takes the connect request as any server would receive it.

#include "platform/fb/Attachment.h"
#include "platform/fb/Error.h"
#include "support/db/TestDatabase.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A socket listening on 127.0.0.1 on a free port; closed at the end.
class Listener {
public:
    // `port` 0: any free one.
    explicit Listener(int port = 0) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(port));
        socklen_t len = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd_, 1) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
    }
    ~Listener() {
        if (fd_ >= 0) ::close(fd_);
    }
    int port() const { return port_; }

    // The bytes of the first connection, read until the client pauses or 64 KB; the connection
    // is closed then.
    QByteArray firstRequest() {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 20000) != 1) return {};
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return {};
        QByteArray got;
        char buf[4096];
        for (;;) {
            pollfd q{c, POLLIN, 0};
            if (::poll(&q, 1, got.isEmpty() ? 20000 : 500) != 1) break;
            const ssize_t n = ::read(c, buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, n);
            if (got.size() > 65536) break;
        }
        ::close(c);
        return got;
    }

    // Connections taken (each hung up at once) while `busy` holds.
    int connectionsWhile(const std::atomic<bool>& busy) {
        int count = 0;
        while (busy) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) != 1) continue;
            const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            ++count;
            ::close(c);
        }
        return count;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST(AuthOffer, AServerIsOfferedSrpAloneAndNeverThePassword) {
    orv::test::TestDatabase::prepareEnvironment();
    Listener listener;
    ASSERT_GT(listener.port(), 0);
    orv::fb::ConnectParams params;
    params.database = QStringLiteral("127.0.0.1/%1:/srv/orv/ORV.fdb").arg(listener.port());
    params.user = QStringLiteral("CLERK");
    params.password = QStringLiteral("Secret-Pw-71");
    params.role = QStringLiteral("ORV_USER");
    bool attached = false;
    std::thread client([&] {
        try {
            orv::fb::Attachment att(params);
            attached = true;
        } catch (const orv::fb::Error&) {
            // The listener hangs up: the attachment fails, as it must.
        }
    });
    const QByteArray request = listener.firstRequest();
    client.join();
    EXPECT_FALSE(attached);
    ASSERT_FALSE(request.isEmpty()) << "the client sent nothing";
    EXPECT_TRUE(request.contains("Srp")) << request.toHex().toStdString();
    EXPECT_FALSE(request.contains("Legacy_Auth")) << request.toHex().toStdString();
    EXPECT_FALSE(request.contains("Secret-Pw-71"));
}

// A local file the embedded engine cannot open is not tried again over the network: the client
// would offer whatever listens on localhost:3050 the user's name and a legacy login.
TEST(AuthOffer, ALocalFileTheEngineCannotOpenIsNotTriedOverTheNetwork) {
    orv::test::TestDatabase::prepareEnvironment();
    Listener listener(3050);
    if (listener.port() != 3050) GTEST_SKIP() << "port 3050 is taken on this machine";
    QTemporaryDir dir;
    // Not a database (too short to hold its header), and a folder.
    const QString garbage = dir.filePath(QStringLiteral("ORV.fdb"));
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a database\n");
    file.close();
    for (const QString& path : {garbage, dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        std::atomic<bool> busy{true};
        bool failed = false;
        std::thread client([&] {
            try {
                orv::fb::Attachment att(orv::fb::ConnectParams::local(path, QStringLiteral("SYSDBA")));
            } catch (const orv::fb::Error&) {
                failed = true;
            }
            busy = false;
        });
        const int connections = listener.connectionsWhile(busy);
        client.join();
        EXPECT_TRUE(failed);
        EXPECT_EQ(connections, 0);
    }
}

} // namespace
