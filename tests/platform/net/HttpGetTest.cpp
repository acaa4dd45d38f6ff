// HTTP GET against a local server: bodies, status lines, headers, proxies, no server at all.
// The server answers from this thread, so every passing request also shows that the caller's
// event loop ran while the transfer did.

#include "platform/net/HttpGet.h"
#include "LocalHttpServer.h"
#include "platform/net/NetError.h"

#include <QBuffer>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace orv::net;
using orv::net::test::LocalHttpServer;

namespace {

// The URL uses the port the server chose; path must begin with "/".
QString urlOf(const LocalHttpServer& server, const QString& path) {
    return QStringLiteral("http://") + server.hostAndPort() + path;
}

} // namespace

TEST(HttpGet, BodyStatusAndRequestHeaders) {
    LocalHttpServer server;
    server.setFile("/files/a.dbf", QByteArray("\x03rates\x00\x1a", 8));
    QByteArray body;
    QBuffer buffer(&body);
    buffer.open(QIODevice::WriteOnly);
    // The reply body goes into `body` through the QBuffer opened write-only on it. The second and
    // third fields become the User-Agent and Accept headers the server records.
    HttpRequest request{urlOf(server, "/files/a.dbf"), "Mozilla/3.0 (compatible)", "image/gif, */*", {}, 0};
    const HttpReply reply = httpGet(request, buffer);
    EXPECT_TRUE(reply.isSuccess());
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.statusText, "200 OK");
    // The body contains a NUL byte, so comparing all 8 bytes shows the transfer is not cut short
    // at it.
    EXPECT_EQ(body, QByteArray("\x03rates\x00\x1a", 8));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].target, "/files/a.dbf");
    // The server stores header names in lower case, so lookups must use lower-case names.
    EXPECT_EQ(server.requests()[0].headers.value("user-agent"), "Mozilla/3.0 (compatible)");
    EXPECT_EQ(server.requests()[0].headers.value("accept"), "image/gif, */*");
}

TEST(HttpGet, ErrorStatusesComeBackWithTheirText) {
    LocalHttpServer server;
    // "/missing" is not in the table, so it gets the server's default 404.
    server.setAnswer("/busy", {503, "Service Unavailable", "later"});
    const struct {
        const char* path;
        int status;
        const char* text;
    } cases[] = {{"/missing", 404, "404 Not Found"}, {"/busy", 503, "503 Service Unavailable"}};
    for (const auto& c : cases) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // Error statuses come back as a reply rather than an exception, with statusText holding
        // the code followed by the reason.
        const HttpReply reply = httpGet({urlOf(server, c.path), {}, {}, {}, 0}, buffer);
        EXPECT_FALSE(reply.isSuccess()) << c.path;
        EXPECT_EQ(reply.status, c.status) << c.path;
        EXPECT_EQ(reply.statusText, c.text) << c.path;
    }
}

TEST(HttpGet, ThroughAProxyWithItsAccount) {
    LocalHttpServer proxy;
    proxy.setFile("/files/b.dbf", "B");
    QByteArray body;
    QBuffer buffer(&body);
    buffer.open(QIODevice::WriteOnly);
    HttpRequest request{QStringLiteral("http://rates.example/files/b.dbf"), {}, {}, {}, 0};
    // The host in the URL is never resolved; the request goes to the proxy, which must see the
    // whole URL as the request target.
    request.proxy = {QStringLiteral("127.0.0.1"), proxy.port(), QStringLiteral("clerk"),
                     QStringLiteral("s3cret")};
    const HttpReply reply = httpGet(request, buffer);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(body, "B");
    ASSERT_EQ(proxy.requests().size(), 1);
    EXPECT_EQ(proxy.requests()[0].target, "http://rates.example/files/b.dbf");
    // The proxy account is expected as Basic credentials: "user:password" encoded in base64.
    EXPECT_EQ(proxy.requests()[0].headers.value("proxy-authorization"),
              "Basic " + QByteArray("clerk:s3cret").toBase64());
}

TEST(HttpGet, NoServerIsANetErrorWithoutStatus) {
    // Listening on port 0 picks a free port, and the probe closes when its block ends, so nothing
    // is listening there when the request is made.
    quint16 freePort = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        freePort = probe.serverPort();
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    try {
        httpGet({QStringLiteral("http://127.0.0.1:%1/x").arg(freePort), {}, {}, {}, 0}, buffer);
        FAIL() << "no error";
    } catch (const NetError& e) {
        EXPECT_EQ(e.kind(), NetError::Kind::Connect);
        // A connection failure carries no HTTP status, only its kind and a message.
        EXPECT_FALSE(e.message().isEmpty());
    }
}
