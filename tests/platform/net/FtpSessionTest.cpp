// The FTP session against a local server: login, folders, fetches, missing files, refused
// logins and connections, the proxy login.

#include "platform/net/FtpSession.h"
#include "LocalFtpServer.h"
#include "platform/net/NetError.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orv::net;
using orv::net::test::LocalFtpServer;

namespace {

// Builds options for a direct login to the local server on the port it picked when it started
// listening. The password can be overridden to provoke a refused login.
FtpOptions optionsFor(const LocalFtpServer& server, const QString& password = QStringLiteral("123456")) {
    FtpOptions o;
    o.host = QStringLiteral("127.0.0.1");
    o.port = server.port();
    o.user = QStringLiteral("ratesuser");
    o.password = password;
    o.timeoutSeconds = 10;
    return o;
}

// Returns an empty array when the file cannot be opened, so a download that never happened fails
// the comparison instead of crashing.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs a step that is expected to throw NetError and returns the error's kind; exceptions of other
// types propagate. If the step returns normally, the failure is recorded, and Other is returned so
// the caller's comparison still gets a value.
NetError::Kind failureOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const NetError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "no error";
    return NetError::Kind::Other;
}

} // namespace

// The second file holds 70000 bytes, so it cannot arrive in a single small read.
TEST(FtpSession, FetchesFilesOfAnAbsoluteFolderOnOneConnection) {
    LocalFtpServer server(QStringLiteral("ratesuser"), QStringLiteral("123456"));
    server.setFile(QStringLiteral("/home/www/files/curs/vl040115.dbf"), "first");
    server.setFile(QStringLiteral("/home/www/files/curs/vl040116.dbf"), QByteArray(70000, 'x'));
    QTemporaryDir dir;
    FtpSession ftp(optionsFor(server));
    EXPECT_FALSE(ftp.connected());
    ftp.connect();
    EXPECT_TRUE(ftp.connected());
    ftp.changeDir(QStringLiteral("/home/www/files/curs"));
    ftp.get(QStringLiteral("vl040115.dbf"), dir.filePath("a.dbf"));
    ftp.get(QStringLiteral("vl040116.dbf"), dir.filePath("b.dbf"));
    EXPECT_EQ(readAll(dir.filePath("a.dbf")), "first");
    EXPECT_EQ(readAll(dir.filePath("b.dbf")), QByteArray(70000, 'x'));
    // The server counts only control connections; passive data connections go to per-session
    // listeners, so one count means both fetches reused the same login.
    EXPECT_EQ(server.connectionCount(), 1);
    // The folder is expected to be sent absolute, exactly as given to changeDir.
    EXPECT_TRUE(server.commandsNamed("CWD").contains("CWD /home/www/files/curs"));
    // RETR carries the bare file name, relative to the folder set by CWD.
    EXPECT_EQ(server.commandsNamed("RETR"), QStringList({"RETR vl040115.dbf", "RETR vl040116.dbf"}));
    ftp.disconnect();
    EXPECT_FALSE(ftp.connected());
    // disconnect must send QUIT exactly once.
    EXPECT_EQ(server.commandsNamed("QUIT").size(), 1);
}

TEST(FtpSession, FailuresByKind) {
    LocalFtpServer server(QStringLiteral("ratesuser"), QStringLiteral("123456"));
    server.setFile(QStringLiteral("/home/www/files/curs/vl040115.dbf"), "first");
    QTemporaryDir dir;
    {
        FtpSession ftp(optionsFor(server));
        ftp.connect();
        // The server answers 550 to a CWD into an unknown folder, and the session is expected to
        // map that to Access and stay connected.
        EXPECT_EQ(failureOf([&] { ftp.changeDir(QStringLiteral("/home/nothing")); }), NetError::Kind::Access);
        EXPECT_TRUE(ftp.connected());
        ftp.changeDir(QStringLiteral("/home/www/files/curs"));
        // The server answers 550 here as well, but a failed RETR is expected to map to NotFound,
        // so the mapping depends on the command.
        EXPECT_EQ(failureOf([&] { ftp.get(QStringLiteral("vl990101.dbf"), dir.filePath("m.dbf")); }),
                  NetError::Kind::NotFound);
        EXPECT_TRUE(ftp.connected());
    }
    {
        FtpSession ftp(optionsFor(server, QStringLiteral("654321")));
        // The server answers the wrong password with 530, which must surface as Login and leave
        // the session disconnected.
        EXPECT_EQ(failureOf([&] { ftp.connect(); }), NetError::Kind::Login);
        EXPECT_FALSE(ftp.connected());
    }
    {
        // The server accepts the first connection and aborts it before any greeting, so the client
        // may see either a connect error or a timeout; the test accepts both kinds.
        server.refuseConnections(1);
        FtpSession ftp(optionsFor(server));
        const NetError::Kind kind = failureOf([&] { ftp.connect(); });
        EXPECT_TRUE(kind == NetError::Kind::Connect || kind == NetError::Kind::Timeout) << int(kind);
        EXPECT_FALSE(ftp.connected());
        // The next attempt reaches the server.
        ftp.connect();
        EXPECT_TRUE(ftp.connected());
    }
}

TEST(FtpSession, ProxyLoginNamesTheServerInTheUser) {
    // The server only accepts the joined credentials, so the login succeeds only if the session
    // sends the target user, the proxy user and the target host joined by "@", and the two
    // passwords joined the same way.
    LocalFtpServer proxy(QStringLiteral("ratesuser@gate@rates.example"), QStringLiteral("123456@gatepass"));
    proxy.setFile(QStringLiteral("/home/www/files/curs/vl040115.dbf"), "via proxy");
    QTemporaryDir dir;
    FtpOptions o;
    o.host = QStringLiteral("rates.example");
    o.user = QStringLiteral("ratesuser");
    o.password = QStringLiteral("123456");
    // The proxy fields are given in the order host, port, user, password.
    o.proxy = {QStringLiteral("127.0.0.1"), proxy.port(), QStringLiteral("gate"), QStringLiteral("gatepass")};
    FtpSession ftp(o);
    ftp.connect();
    ftp.changeDir(QStringLiteral("/home/www/files/curs"));
    ftp.get(QStringLiteral("vl040115.dbf"), dir.filePath("p.dbf"));
    EXPECT_EQ(readAll(dir.filePath("p.dbf")), "via proxy");
    // logins records the raw USER and PASS pair, and exactly one login attempt is allowed.
    EXPECT_EQ(proxy.logins(), QStringList({"ratesuser@gate@rates.example 123456@gatepass"}));
}
