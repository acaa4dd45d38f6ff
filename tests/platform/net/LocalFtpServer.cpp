/*
 * Implements the test FTP server, keeping one Session per accepted control connection. It splits
 * the incoming bytes into CRLF-terminated lines and answers each one in onCommand. Files and
 * folders are held in maps keyed by cleaned absolute paths, and resolve turns a session's relative
 * argument into such a key. A RETR either sends at once over an existing passive data connection
 * or waits in the session until that connection arrives; sendFile then writes the bytes, closes
 * the data side and reports completion on the control connection.
 */
#include "LocalFtpServer.h"

#include <QDir>

namespace orv::net::test {

// Holds the state of one control connection. The QPointers become null once their sockets are
// deleted after a disconnect. hasPending is kept separately because an empty file is valid
// content.
struct LocalFtpServer::Session {
    QPointer<QTcpSocket> control;
    std::unique_ptr<QTcpServer> dataServer;
    QPointer<QTcpSocket> data;
    QByteArray pending; // a RETR waiting for its data connection
    bool hasPending = false;
    QByteArray buffer;
    QString user;
    bool loggedIn = false;
    QString cwd = QStringLiteral("/");
};

LocalFtpServer::LocalFtpServer(const QString& user, const QString& password)
    : m_user(user), m_password(password) {
    // The root folder always exists, so "CWD /" succeeds even before any file is set. Port 0 lets
    // the system pick a free port.
    m_folders.insert(QStringLiteral("/"));
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // A single newConnection signal may stand for several connections, so the loop drains all
        // of them.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            // Refused connections are counted too, which lets a test see that the attempt reached
            // the server.
            ++m_connections;
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // Aborting before any greeting makes the client see a dropped connection instead of a
            // server.
            if (m_refuse > 0) {
                --m_refuse;
                socket->abort();
                socket->deleteLater();
                continue;
            }
            // Sessions are never removed from m_sessions, so the raw pointer captured below stays
            // valid after the socket is gone; only `control` turns null.
            auto session = std::make_unique<Session>();
            Session* s = session.get();
            s->control = socket;
            m_sessions.push_back(std::move(session));
            connect(socket, &QTcpSocket::readyRead, this, [this, s] {
                if (!s->control) return;
                s->buffer += s->control->readAll();
                qsizetype eol;
                // A command may be split across reads; whatever follows the last CRLF stays
                // buffered. For example, "USER a\r\nPA" handles USER and keeps "PA".
                while ((eol = s->buffer.indexOf("\r\n")) >= 0) {
                    const QByteArray line = s->buffer.left(eol);
                    s->buffer.remove(0, eol + 2);
                    onCommand(*s, line);
                }
            });
            // The 220 greeting goes out before any command is read, as an FTP client expects.
            socket->write("220 Test FTP server ready\r\n");
        }
    });
}

LocalFtpServer::~LocalFtpServer() = default;

// Inserts the folder and each of its ancestors: "/a/b" adds "/a/b", "/a" and "/", because cleaning
// "/a/.." yields "/a"'s parent. The loop ends once "/" is inserted.
void LocalFtpServer::addFolder(const QString& path) {
    QString p = QDir::cleanPath(path);
    while (!p.isEmpty()) {
        m_folders.insert(p);
        if (p == QLatin1String("/")) break;
        p = QDir::cleanPath(p + QStringLiteral("/.."));
    }
}

void LocalFtpServer::setFile(const QString& path, const QByteArray& content) {
    const QString p = QDir::cleanPath(path);
    m_files[p] = content;
    // The parent folder is the text before the last '/'. For "/home/f/a.dbf" that is "/home/f";
    // for a file in the root, "/x" leaves an empty string, which becomes "/".
    addFolder(p.left(p.lastIndexOf(QLatin1Char('/'))).isEmpty() ? QStringLiteral("/")
                                                                : p.left(p.lastIndexOf(QLatin1Char('/'))));
}

void LocalFtpServer::setStalledFile(const QString& path, const QByteArray& content) {
    // A stalled file is stored like any other, so SIZE still reports it; only RETR treats it
    // differently.
    setFile(path, content);
    m_stalled.insert(QDir::cleanPath(path));
}

QStringList LocalFtpServer::commandsNamed(const QString& verb) const {
    QStringList found;
    for (const QString& c : m_commands)
        if (c.section(QLatin1Char(' '), 0, 0).compare(verb, Qt::CaseInsensitive) == 0) found << c;
    return found;
}

// An absolute argument is only cleaned; a relative one is joined to the session's folder first.
// With cwd "/home", "../x" resolves to "/x".
QString LocalFtpServer::resolve(const Session& s, const QString& path) const {
    if (path.startsWith(QLatin1Char('/'))) return QDir::cleanPath(path);
    return QDir::cleanPath(s.cwd + QLatin1Char('/') + path);
}

// Expects s.data to be connected. The order is 150, then the data, then closing the data side,
// then 226. Clearing data and the listener makes the next RETR wait for a new passive connection.
void LocalFtpServer::sendFile(Session& s, const QByteArray& data) {
    s.control->write("150 Opening BINARY mode data connection\r\n");
    s.data->write(data);
    s.data->flush();
    s.data->disconnectFromHost();
    s.data = nullptr;
    s.dataServer.reset();
    s.control->write("226 Transfer complete\r\n");
}

void LocalFtpServer::onCommand(Session& s, const QByteArray& raw) {
    const QString line = QString::fromUtf8(raw);
    // The verb is upper-cased and the argument is everything after the first space, so file names
    // containing spaces stay whole.
    const QString verb = line.section(QLatin1Char(' '), 0, 0).toUpper();
    const QString arg = line.section(QLatin1Char(' '), 1);
    // m_commands gets the bare PASS verb, while m_logins below keeps the password.
    m_commands << (verb == QLatin1String("PASS") ? verb : line);
    QTcpSocket* c = s.control;
    auto reply = [c](const QByteArray& text) { c->write(text + "\r\n"); };

    if (verb == QLatin1String("USER")) {
        s.user = arg;
        reply("331 Password required");
    } else if (verb == QLatin1String("PASS")) {
        m_logins << s.user + QLatin1Char(' ') + arg;
        // Each PASS re-evaluates the login, so a wrong PASS after a good one logs the session out.
        s.loggedIn = s.user == m_user && arg == m_password;
        reply(s.loggedIn ? "230 Logged in" : "530 Login incorrect");
    } else if (!s.loggedIn && verb != QLatin1String("QUIT")) {
        reply("530 Not logged in");
    } else if (verb == QLatin1String("PWD")) {
        reply("257 \"" + s.cwd.toUtf8() + "\" is the current directory");
    } else if (verb == QLatin1String("CWD")) {
        const QString target = resolve(s, arg);
        // Only folders registered through addFolder or setFile can be entered.
        if (m_folders.contains(target)) {
            s.cwd = target;
            reply("250 Directory changed");
        } else {
            reply("550 No such directory");
        }
    } else if (verb == QLatin1String("TYPE")) {
        reply("200 Type set");
    } else if (verb == QLatin1String("EPSV") || verb == QLatin1String("PASV")) {
        // Each EPSV or PASV replaces any earlier listener with a new one on a free port.
        s.dataServer = std::make_unique<QTcpServer>();
        s.dataServer->listen(QHostAddress::LocalHost, 0);
        // The Session outlives the listener, so the raw pointer stays valid when the connection
        // arrives.
        Session* sp = &s;
        connect(s.dataServer.get(), &QTcpServer::newConnection, this, [this, sp] {
            sp->data = sp->dataServer->nextPendingConnection();
            if (!sp->data) return;
            // The socket outlives its listening server, which goes once a transfer is sent.
            sp->data->setParent(nullptr);
            connect(sp->data, &QTcpSocket::disconnected, sp->data, &QObject::deleteLater);
            if (sp->hasPending) {
                sp->hasPending = false;
                sendFile(*sp, sp->pending);
            }
        });
        // PASV splits the port into two bytes: 50000 becomes 195,80, since 195 × 256 + 80 = 50000.
        const quint16 p = s.dataServer->serverPort();
        if (verb == QLatin1String("EPSV"))
            reply("229 Entering Extended Passive Mode (|||" + QByteArray::number(p) + "|)");
        else
            reply("227 Entering Passive Mode (127,0,0,1," + QByteArray::number(p / 256) + ',' +
                  QByteArray::number(p % 256) + ')');
    } else if (verb == QLatin1String("SIZE")) {
        const auto it = m_files.constFind(resolve(s, arg));
        if (it == m_files.constEnd())
            reply("550 No such file");
        else
            reply("213 " + QByteArray::number(it->size()));
    } else if (verb == QLatin1String("REST")) {
        // The offset is ignored, so a RETR after REST still sends the whole file.
        reply("350 Restarting");
    } else if (verb == QLatin1String("RETR")) {
        const auto it = m_files.constFind(resolve(s, arg));
        if (it == m_files.constEnd()) {
            reply("550 No such file");
            // After a failed RETR, any open data connection is aborted and the listener dropped,
            // so the client must enter passive mode again.
            if (s.data) s.data->abort();
            s.data = nullptr;
            s.dataServer.reset();
        } else if (m_stalled.contains(resolve(s, arg))) {
            // A stalled transfer sends only 150, and the data connection, if open, stays open with
            // nothing sent.
            reply("150 Opening BINARY mode data connection");
        } else if (s.data) {
            sendFile(s, *it);
        } else {
            // The data connection has not arrived yet, so the content is parked; the newConnection
            // handler above sends it.
            s.pending = *it;
            s.hasPending = true;
        }
    } else if (verb == QLatin1String("QUIT")) {
        reply("221 Bye");
        // Only the control socket closes; the Session stays in m_sessions.
        c->disconnectFromHost();
    } else {
        reply("502 Command not implemented");
    }
}

} // namespace orv::net::test
