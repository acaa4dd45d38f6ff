#pragma once
// An FTP client for one piece of work: connect and log in, change to a folder, fetch files,
// disconnect. The connection is kept between the steps. Each step returns once it ended;
// meanwhile the calling thread's event loop runs. Passive mode, binary transfers.
//
// Through a proxy the client logs in at an FTP proxy, which opens the connection onward: the
// user "user@proxyuser@host" with the password "password@proxypassword" (the proxy's
// user-and-password login).

#include "platform/net/HttpGet.h"

#include <QString>
#include <memory>

namespace orv::net {

struct FtpOptions {
    QString host;
    int port = 21;
    QString user;
    QString password;       // never logged or shown
    Proxy proxy;            // an FTP proxy; empty host: none
    int timeoutSeconds = 0; // the limit of connecting and logging in; 0: libcurl's default
    // TLS (AUTH TLS) required on the control and data connections, the server's certificate
    // verified; off: plain FTP, the password in clear.
    bool requireTls = false;
    QString caFile; // certificates to trust (PEM); empty: the system's store
    // The limits of each step (connecting, changing folder, each file).
    TransferLimits limits;
};

class FtpSession {
public:
    explicit FtpSession(const FtpOptions& options);
    ~FtpSession(); // disconnects
    FtpSession(const FtpSession&) = delete;
    FtpSession& operator=(const FtpSession&) = delete;

    // Connects and logs in. Throws NetError.
    void connect();
    // True after a successful connect, until disconnect or a failure that lost the connection.
    bool connected() const { return m_connected; }
    // Changes to the folder (an absolute path, "/home/files"), which the following fetches
    // read from. Throws NetError (Access when the server refuses it).
    void changeDir(const QString& folder);
    // Fetches the file of the current folder into `localPath` (replaced). Throws NetError
    // (NotFound when the server has no such file); the local file may then be left empty.
    void get(const QString& fileName, const QString& localPath);
    // Logs out and closes the connection; a no-op when not connected.
    void disconnect();

private:
    void perform(const QString& path, bool noBody, const QString& localPath);
    QString urlOf(const QString& path) const;

    FtpOptions m_options;
    void* m_handle = nullptr;
    QString m_folder = QStringLiteral("/");
    bool m_connected = false;
};

} // namespace orv::net
