/*
 * An FTP session over one libcurl handle, made on first use and kept so that its control
 * connection lasts from one step to the next. connect, changeDir and get each call perform, which
 * builds the URL and credentials, folding the target host into the proxy login when a proxy is
 * set. perform also sets TLS and the limits, and runs the transfer off the calling thread. A
 * download streams into a local file through writeFile, which counts bytes against the size limit.
 * A failure is thrown as a NetError, clearing m_connected when the connection was lost, and
 * disconnect cleans the handle up.
 */
#include "platform/net/FtpSession.h"

#include "platform/net/CurlRunner.h"
#include "platform/net/NetError.h"

#include <QFile>
#include <QStringList>
#include <QUrl>
#include <curl/curl.h>

namespace orv::net {

namespace {

// Lives on perform's stack for one transfer; libcurl gets its address as write data and
// applyLimits gets the address of limits.
struct Sink {
    QFile* file = nullptr;
    bool writeFailed = false;
    detail::LimitState limits;
};

size_t writeFile(char* data, size_t size, size_t count, void* user) {
    auto* s = static_cast<Sink*>(user);
    // Returning anything other than size * count (0 here) makes libcurl end the transfer with
    // CURLE_WRITE_ERROR, which writeFailed or limits.tooLarge later explains.
    const qint64 n = qint64(size * count);
    // The size check comes first, so a chunk past the limit is refused even when the file could
    // take it, and the error is TooLarge rather than LocalFile.
    if (!s->limits.take(n)) return 0;
    // file is null for a noBody request, so any body arriving then counts as a failed write.
    if (!s->file || s->file->write(data, n) != n) {
        s->writeFailed = true;
        return 0;
    }
    return size_t(n);
}

// The codes an FTP server's answers add to those every transfer shares.
const std::initializer_list<detail::CodeKind> kFtpCodes = {
    {CURLE_WEIRD_SERVER_REPLY, NetError::Kind::Connect},
    {CURLE_LOGIN_DENIED, NetError::Kind::Login},
    {CURLE_REMOTE_ACCESS_DENIED, NetError::Kind::Access},
    {CURLE_REMOTE_FILE_NOT_FOUND, NetError::Kind::NotFound},
};

} // namespace

FtpSession::FtpSession(const FtpOptions& options) : m_options(options) {
    detail::ensureCurlInitialised();
}

FtpSession::~FtpSession() {
    disconnect();
}

QString FtpSession::urlOf(const QString& path) const {
    // Through a proxy the connection goes to the proxy, which is told the host in the login.
    const bool viaProxy = m_options.proxy.isSet();
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(viaProxy ? m_options.proxy.host : m_options.host);
    const int port = viaProxy ? m_options.proxy.port : m_options.port;
    url.setPort(port > 0 ? port : 21);
    // An absolute path: the first folder's slash is sent encoded, so the server is asked for
    // "/home/..." and not for a folder below the login folder. A path ending in "/" is a folder.
    const bool folder = path.endsWith(QLatin1Char('/'));
    QStringList parts;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        parts << QString::fromLatin1(QUrl::toPercentEncoding(part));
    // Example: "/home/a b/" gives parts "home" and "a%20b", and so "/%2Fhome/a%20b/"; "/" gives no
    // parts, and so "/%2F/".
    QString encoded = QStringLiteral("/%2F") + parts.join(QLatin1Char('/'));
    if (folder && !parts.isEmpty()) encoded += QLatin1Char('/');
    if (parts.isEmpty()) encoded += QLatin1Char('/');
    return url.toString(QUrl::FullyEncoded) + encoded;
}

void FtpSession::perform(const QString& path, bool noBody, const QString& localPath) {
    // Kept across calls so that libcurl can reuse the open connection; only disconnect releases
    // it.
    if (!m_handle) m_handle = curl_easy_init();
    CURL* h = static_cast<CURL*>(m_handle);
    if (!h) throw NetError(NetError::Kind::Other, 0, QStringLiteral("libcurl: no handle"));

    const bool viaProxy = m_options.proxy.isSet();
    QString user = m_options.user;
    QString password = m_options.password;
    // Proxy login form: user@proxyuser@host[:port], password@proxypassword. Example: user u, proxy
    // user p, host h, port 2121 gives "u@p@h:2121"; port 21 or none adds no port.
    if (viaProxy) {
        user += QLatin1Char('@') + m_options.proxy.user + QLatin1Char('@') + m_options.host;
        if (m_options.port > 0 && m_options.port != 21)
            user += QLatin1Char(':') + QString::number(m_options.port);
        password += QLatin1Char('@') + m_options.proxy.password;
    }
    const QByteArray url = urlOf(path).toUtf8();
    const QByteArray userBytes = user.toUtf8();
    const QByteArray passwordBytes = password.toUtf8();
    // libcurl writes its detail here during the transfer, and transferError reads it afterwards.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    QFile file(localPath);
    Sink sink;
    sink.limits.limits = m_options.limits;
    if (!noBody) {
        // The file is truncated before the transfer begins, so a failed download leaves whatever
        // was received, possibly nothing.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw NetError(NetError::Kind::LocalFile, 0, file.errorString());
        sink.file = &file;
    }

    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(h, CURLOPT_USERNAME, userBytes.constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, passwordBytes.constData());
    // An empty string turns off libcurl's own proxy lookup; the proxy used here is reached as the
    // URL's host.
    curl_easy_setopt(h, CURLOPT_PROXY, "");
    // Needed because the transfer runs on a worker thread, where libcurl must not use signals for
    // its time-outs.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    // One CWD to the whole folder, then the file command; the %2F prefix from urlOf makes that
    // folder absolute.
    curl_easy_setopt(h, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    // connect and changeDir only reach the folder; no file is fetched.
    curl_easy_setopt(h, CURLOPT_NOBODY, noBody ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeFile);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    // Only the connect phase gets this time-out; the whole transfer's limit comes from
    // applyLimits, and limitError tells the two apart.
    if (m_options.timeoutSeconds > 0)
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, long(m_options.timeoutSeconds));
    const QByteArray caFile = QFile::encodeName(m_options.caFile);
    // requireTls demands TLS for the whole session; either way the peer certificate and host name
    // are verified.
    curl_easy_setopt(h, CURLOPT_USE_SSL, long(m_options.requireTls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty()) curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
    detail::applyLimits(h, sink.limits);

    const int code = detail::performOffThread(h);
    // Closed before the return or throw so that a completed download is flushed to disk.
    if (sink.file) file.close();
    if (code == CURLE_OK) return;
    const std::optional<NetError> limit = detail::limitError(h, code, sink.limits);
    const NetError error =
        limit ? *limit
              : detail::transferError(code, sink.writeFailed, file.errorString(), errorBuffer, kFtpCodes);
    // m_connected is cleared only when the error reports a lost connection; the handle itself is
    // kept either way.
    if (error.connectionLost()) m_connected = false;
    throw error;
}

void FtpSession::connect() {
    // Reaching the root without a body checks the login and makes the root the current folder.
    perform(QStringLiteral("/"), true, QString());
    m_folder = QStringLiteral("/");
    m_connected = true;
}

void FtpSession::changeDir(const QString& folder) {
    QString f = folder;
    // A trailing slash marks the path as a folder for urlOf and lets get append a file name; e.g.
    // "pub" becomes "pub/", requested as "/%2Fpub/".
    if (!f.endsWith(QLatin1Char('/'))) f += QLatin1Char('/');
    perform(f, true, QString());
    m_folder = f;
    m_connected = true;
}

void FtpSession::get(const QString& fileName, const QString& localPath) {
    // m_folder changes only after a successful step, so a failed changeDir leaves get using the
    // previous folder.
    perform(m_folder + fileName, false, localPath);
    m_connected = true;
}

void FtpSession::disconnect() {
    if (m_handle) {
        // Cleaning the handle up sends QUIT on the connection it keeps.
        CURL* h = static_cast<CURL*>(m_handle);
        m_handle = nullptr;
        // The last step's limits are gone with it.
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 1L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, static_cast<curl_xferinfo_callback>(nullptr));
        curl_easy_setopt(h, CURLOPT_TIMEOUT, 0L);
        // Cleanup can block on the QUIT exchange, so it runs off the calling thread like a
        // transfer.
        detail::runWithLocalLoop([h] { curl_easy_cleanup(h); });
    }
    m_connected = false;
}

} // namespace orv::net
