#pragma once
// A small FTP server on 127.0.0.1 for tests: one account, folders and files held in memory,
// passive transfers (EPSV and PASV), and a record of the commands it received. It can refuse
// the first connections (closing them at once) to play a server that cannot be reached.

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

namespace orv::net::test {

class LocalFtpServer : public QObject {
    Q_OBJECT
public:
    LocalFtpServer(const QString& user, const QString& password);
    ~LocalFtpServer() override;
    quint16 port() const { return m_server.serverPort(); }
    QString hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

    // A file at an absolute path ("/home/files/a.dbf"); its folders exist from then on.
    void setFile(const QString& path, const QByteArray& content);
    void addFolder(const QString& path);
    // A file whose transfer starts (150) and then stalls: no data comes, the connection stays.
    void setStalledFile(const QString& path, const QByteArray& content);
    // Closes the next `count` connections as soon as they arrive.
    void refuseConnections(int count) { m_refuse = count; }

    // Every command received, in order ("USER x", "CWD /home", "RETR a.dbf"); PASS is recorded
    // without its argument.
    const QStringList& commands() const { return m_commands; }
    QStringList commandsNamed(const QString& verb) const;
    int connectionCount() const { return m_connections; }
    // The user names and passwords of the logins tried (for proxy logins).
    const QStringList& logins() const { return m_logins; }

private:
    struct Session;
    void onCommand(Session& s, const QByteArray& line);
    void sendFile(Session& s, const QByteArray& data);
    QString resolve(const Session& s, const QString& path) const;

    QTcpServer m_server;
    QString m_user;
    QString m_password;
    QHash<QString, QByteArray> m_files;
    QSet<QString> m_stalled;
    QSet<QString> m_folders;
    QStringList m_commands;
    QStringList m_logins;
    int m_refuse = 0;
    int m_connections = 0;
    std::vector<std::unique_ptr<Session>> m_sessions;
};

} // namespace orv::net::test
