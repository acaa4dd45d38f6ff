/*
 * Implements the test HTTP server. Each readable socket goes to serve, which collects bytes until
 * the blank line that ends the headers, records the request, looks up an answer by path and writes
 * a response marked Connection: close. A request sent to a proxy carries an absolute URL, which
 * serve reduces to its path before the lookup, so one answer table serves both direct and proxied
 * requests.
 */
#include "LocalHttpServer.h"

#include <QTcpSocket>
#include <QUrl>

namespace orv::net::test {

LocalHttpServer::LocalHttpServer() {
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QList<QByteArray> LocalHttpServer::requestedPaths() const {
    QList<QByteArray> paths;
    for (const RecordedRequest& r : m_requests)
        paths << r.target;
    return paths;
}

void LocalHttpServer::serve(QTcpSocket* socket) {
    // Partial headers are kept in a dynamic property on the socket itself, so no separate
    // per-socket map is needed.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) return;
    // Once the headers are complete the buffer is cleared; any bytes after the blank line are
    // dropped.
    socket->setProperty("buffer", QByteArray());

    // The lines are split on '\n', and trimming each one removes the trailing '\r'.
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    RecordedRequest request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    // The target is the second word of the request line: "GET /a HTTP/1.1" gives "/a".
    request.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Lines without a name before the colon are skipped. A repeated header keeps its last
        // value.
        if (colon > 0) request.headers[line.left(colon).trimmed().toLower()] = line.mid(colon + 1).trimmed();
    }
    m_requests << request;

    QByteArray path = request.target;
    if (path.startsWith("http://"))
        path = QUrl(QString::fromLatin1(path)).path(QUrl::FullyEncoded).toLatin1();
    HttpAnswer answer{404, "Not Found", "<html><body>Not Found</body></html>"};
    const auto it = m_answers.constFind(path);
    if (it != m_answers.constEnd()) answer = *it;

    QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + answer.reason + "\r\n";
    // Without Content-Length, the client can only see the end of the body by the connection
    // closing below.
    if (answer.send != HttpAnswer::Send::WithoutLength)
        reply += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    if (!answer.location.isEmpty()) reply += "Location: " + answer.location + "\r\n";
    reply += "Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
    // A stalled answer sends the headers and keeps the socket open, with no body.
    if (answer.send == HttpAnswer::Send::Stall) {
        socket->write(reply);
        return;
    }
    reply += answer.body;
    socket->write(reply);
    socket->disconnectFromHost();
}

} // namespace orv::net::test
