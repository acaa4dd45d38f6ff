#pragma once
// A small HTTP server on 127.0.0.1 for tests: answers GET requests from a table of paths (any
// other path gets 404 Not Found) and records each request. It also answers requests made to it
// as a proxy (an absolute URL in the request line).

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QTcpServer>

namespace orv::net::test {

struct HttpAnswer {
    int status = 200;
    QByteArray reason = "OK";
    QByteArray body;
    // How the body goes: with its length announced; without it (the end of the connection ends
    // it); or stalled: the status line and headers are sent, then nothing, the connection kept.
    enum class Send { WithLength, WithoutLength, Stall } send = Send::WithLength;
    QByteArray location; // a redirect's target (the Location header), empty: none
};

struct RecordedRequest {
    QByteArray target;                     // as in the request line (a path, or an absolute URL via a proxy)
    QHash<QByteArray, QByteArray> headers; // lower-case names
};

class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    LocalHttpServer();
    quint16 port() const { return m_server.serverPort(); }
    QString hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

    void setAnswer(const QByteArray& path, const HttpAnswer& answer) { m_answers[path] = answer; }
    void setFile(const QByteArray& path, const QByteArray& body) { m_answers[path] = {200, "OK", body}; }
    const QList<RecordedRequest>& requests() const { return m_requests; }
    QList<QByteArray> requestedPaths() const;

private:
    void serve(QTcpSocket* socket);

    QTcpServer m_server;
    QHash<QByteArray, HttpAnswer> m_answers;
    QList<RecordedRequest> m_requests;
};

} // namespace orv::net::test
