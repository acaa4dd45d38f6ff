#pragma once
// One HTTP GET whose response body goes to a device (a file, a buffer). Redirects are followed.
// The call returns once the transfer ended; meanwhile the calling thread's event loop runs.

#include <QString>
#include <atomic>

class QIODevice;

namespace orv::net {

// A proxy server. For HTTP it is an HTTP proxy; an empty host means none.
struct Proxy {
    QString host;
    int port = 0;
    QString user;
    QString password; // never logged or shown
    bool isSet() const { return !host.isEmpty(); }
};

// The limits of one transfer. A transfer that passes one ends with NetError: Timeout,
// TooLarge, Cancelled.
struct TransferLimits {
    int timeoutSeconds = 0; // the whole transfer, connecting included; 0: none
    qint64 maxBytes = 0;    // the body or file received; 0: none
    // Set from any thread (the window's "Отмена"), it ends the transfer within a second.
    const std::atomic<bool>* cancel = nullptr;
};

struct HttpRequest {
    QString url; // "https://..." is verified against the certificate store;
                 // an https request follows redirects only to https
    QString userAgent;
    QString accept; // the Accept header; empty: libcurl's own
    Proxy proxy;
    int connectTimeoutSeconds = 0; // 0: libcurl's default
    QString caFile;                // certificates to trust (PEM); empty: the system's store
    TransferLimits limits;
};

struct HttpReply {
    int status = 0;     // the server's status code (of the last response after redirects)
    QString statusText; // the status line after the protocol: "404 Not Found"
    bool isSuccess() const { return status >= 200 && status < 300; }
};

// Sends the request and writes the response body (whatever its status) to `body`. Throws
// NetError when no HTTP answer came (no connection, a broken transfer, a body that could not be
// written) or a limit ended the transfer.
HttpReply httpGet(const HttpRequest& request, QIODevice& body);

} // namespace orv::net
