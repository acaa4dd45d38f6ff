/*
 * Runs one HTTP GET on a libcurl easy handle and streams the body into the caller's device. Both
 * callbacks share one Transfer record on httpGet's stack: writeBody counts bytes against the
 * limits before writing them, and readHeader keeps the last status line. After performOffThread
 * returns, a limit that ended the transfer is reported first, then any other libcurl failure. Only
 * a transfer that succeeded reads the status code.
 */
#include "platform/net/HttpGet.h"

#include "platform/net/CurlRunner.h"
#include "platform/net/NetError.h"

#include <QFile>
#include <QIODevice>
#include <curl/curl.h>
#include <memory>

namespace orv::net {

namespace {

// Reaches both callbacks through their user pointer and lives only for the duration of httpGet's
// call.
struct Transfer {
    QIODevice* body = nullptr;
    // Tells a device that refused the bytes apart from a network failure when transferError builds
    // the message.
    bool writeFailed = false;
    QString statusLine;
    detail::LimitState limits;
};

// Returning anything but size * count makes libcurl abort the transfer, so 0 is used both for a
// refused limit and for a failed device write.
size_t writeBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const qint64 n = qint64(size * count);
    // When the limit state refuses these n bytes the transfer stops here; limitError later reads
    // the same state to name the cause.
    if (!t->limits.take(n)) return 0;
    if (t->body->write(data, n) != n) {
        t->writeFailed = true;
        return 0;
    }
    return size_t(n);
}

size_t readHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    // Each call carries one header line with its CRLF, which trimmed() removes.
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    // "HTTP/1.1 404 Not Found": keep what follows the protocol (the last response's, after
    // redirects and interim answers).
    if (line.startsWith("HTTP/")) {
        const qsizetype blank = line.indexOf(' ');
        // "HTTP/1.1 404 Not Found" has its first blank at 8, giving "404 Not Found"; a status line
        // with no blank leaves statusLine empty, so the reply falls back to the bare number.
        t->statusLine = blank > 0 ? QString::fromLatin1(line.mid(blank + 1)).trimmed() : QString();
    }
    // Returning the full size keeps the transfer going for every header line.
    return size * count;
}

// A body cut short is a broken connection; the other codes are those every transfer shares.
const std::initializer_list<detail::CodeKind> kHttpCodes = {
    {CURLE_PARTIAL_FILE, NetError::Kind::Connect},
};

} // namespace

HttpReply httpGet(const HttpRequest& request, QIODevice& body) {
    detail::ensureCurlInitialised();
    // The deleter frees the handle on every return and throw below.
    std::unique_ptr<CURL, void (*)(CURL*)> handle(curl_easy_init(), curl_easy_cleanup);
    if (!handle) throw NetError(NetError::Kind::Other, 0, QStringLiteral("libcurl: no handle"));
    CURL* h = handle.get();

    Transfer t;
    t.body = &body;
    t.limits.limits = request.limits;
    // libcurl writes its own failure text here, so it must stay alive until transferError has read
    // it.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray url = request.url.toUtf8();
    const QByteArray agent = request.userAgent.toUtf8();
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    // Keeps libcurl from using signals, which it needs when the transfer is performed on another
    // thread.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    // An eleventh redirect ends the transfer with a libcurl error rather than a reply.
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    // A secure request stays secure: no redirect to plain HTTP; the server's certificate and
    // name are verified.
    const bool secure = request.url.startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // An "https:" URL may only be redirected to https; an "http:" URL may move up to https.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 makes libcurl check that the certificate names the host.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = QFile::encodeName(request.caFile);
    if (!caFile.isEmpty()) curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, readHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    if (!agent.isEmpty()) curl_easy_setopt(h, CURLOPT_USERAGENT, agent.constData());
    if (request.connectTimeoutSeconds > 0)
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(request.connectTimeoutSeconds));

    // The header list must outlive the perform call; the deleter frees it at return.
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(nullptr, curl_slist_free_all);
    if (!request.accept.isEmpty()) {
        const QByteArray accept = "Accept: " + request.accept.toUtf8();
        headers.reset(curl_slist_append(nullptr, accept.constData()));
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    }

    // These buffers are declared outside the branch so their pointers stay valid through the
    // perform call.
    const QByteArray proxyHost = request.proxy.host.toUtf8();
    const QByteArray proxyUser = request.proxy.user.toUtf8();
    const QByteArray proxyPassword = request.proxy.password.toUtf8();
    if (request.proxy.isSet()) {
        curl_easy_setopt(h, CURLOPT_PROXY, proxyHost.constData());
        curl_easy_setopt(h, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
        // A port of 0 leaves the proxy's port to libcurl.
        if (request.proxy.port > 0) curl_easy_setopt(h, CURLOPT_PROXYPORT, long(request.proxy.port));
        if (!request.proxy.user.isEmpty()) {
            curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
        }
    } else {
        // No proxy unless the settings name one (not the environment's).
        curl_easy_setopt(h, CURLOPT_PROXY, "");
    }

    detail::applyLimits(h, t.limits);

    const int code = detail::performOffThread(h);
    // Checked before the result code, so a transfer a limit ended is reported as Timeout, TooLarge
    // or Cancelled, not as the write error the callback caused.
    if (const std::optional<NetError> limit = detail::limitError(h, code, t.limits)) throw *limit;
    if (code != CURLE_OK) {
        // The device's own error text is passed along for the case where writeFailed is set.
        throw detail::transferError(code, t.writeFailed, body.errorString(), errorBuffer, kHttpCodes);
    }
    HttpReply reply;
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    reply.status = int(status);
    // Without a status line from readHeader the text is the bare number, for example "200".
    reply.statusText = t.statusLine.isEmpty() ? QString::number(status) : t.statusLine;
    return reply;
}

} // namespace orv::net
