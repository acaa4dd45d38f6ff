#include "platform/net/CurlRunner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace orv::net::detail {

void ensureCurlInitialised() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void runWithLocalLoop(const std::function<void()>& work) {
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        work();
        return;
    }
    QEventLoop loop;
    std::unique_ptr<QThread> thread(QThread::create(work));
    // Queued: a transfer that ends before exec() starts still ends the loop.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    loop.exec();
    thread->wait();
}

int performOffThread(CURL* handle) {
    CURLcode code = CURLE_OK;
    runWithLocalLoop([&] { code = curl_easy_perform(handle); });
    return int(code);
}

QString curlErrorText(int code, const char* errorBuffer) {
    QString text = QString::fromUtf8(curl_easy_strerror(CURLcode(code)));
    const QString detail = errorBuffer ? QString::fromUtf8(errorBuffer).trimmed() : QString();
    if (!detail.isEmpty() && detail != text) text += QStringLiteral(": ") + detail;
    return text;
}

NetError transferError(int code, bool writeFailed, const QString& localError, const char* errorBuffer,
                       std::initializer_list<CodeKind> own) {
    if (writeFailed) return NetError(NetError::Kind::LocalFile, code, localError);
    NetError::Kind kind = NetError::Kind::Other;
    bool owned = false;
    for (const CodeKind& c : own)
        if (c.code == code) {
            kind = c.kind;
            owned = true;
            break;
        }
    if (!owned) switch (CURLcode(code)) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
            kind = NetError::Kind::Connect;
            break;
        case CURLE_OPERATION_TIMEDOUT:
            kind = NetError::Kind::Timeout;
            break;
        case CURLE_WRITE_ERROR:
            kind = NetError::Kind::LocalFile;
            break;
        default:
            break;
        }
    return NetError(kind, code, curlErrorText(code, errorBuffer));
}

} // namespace orv::net::detail
