#include "platform/net/CurlRunner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <algorithm>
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

bool LimitState::take(qint64 n) {
    received += n;
    if (limits.maxBytes > 0 && received > limits.maxBytes) tooLarge = true;
    return !tooLarge;
}

namespace {

// Called by libcurl at least once a second while the transfer runs, also while it waits.
int checkCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* state = static_cast<const LimitState*>(user);
    return state->limits.cancel && state->limits.cancel->load() ? 1 : 0;
}

} // namespace

void applyLimits(CURL* h, LimitState& state) {
    curl_easy_setopt(h, CURLOPT_TIMEOUT, long(std::max(0, state.limits.timeoutSeconds)));
    // A size the server announces is refused before anything comes; one it does not is counted
    // by the write callback (take).
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(std::max<qint64>(0, state.limits.maxBytes)));
    if (state.limits.cancel) {
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, checkCancel);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &state);
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    } else {
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, static_cast<curl_xferinfo_callback>(nullptr));
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 1L);
    }
}

std::optional<NetError> limitError(CURL* handle, int code, const LimitState& state) {
    if (code == CURLE_ABORTED_BY_CALLBACK && state.limits.cancel && state.limits.cancel->load())
        return NetError(NetError::Kind::Cancelled, code, QStringLiteral("Загрузка прервана пользователем"));
    if (code == CURLE_FILESIZE_EXCEEDED || (code == CURLE_WRITE_ERROR && state.tooLarge))
        return NetError(NetError::Kind::TooLarge, code,
                        QStringLiteral("Получаемый файл больше допустимого размера (%1 байт)")
                            .arg(state.limits.maxBytes));
    // A time-out before the whole transfer's limit is the connect limit's: not this one.
    double elapsed = 0;
    if (code == CURLE_OPERATION_TIMEDOUT && state.limits.timeoutSeconds > 0 &&
        curl_easy_getinfo(handle, CURLINFO_TOTAL_TIME, &elapsed) == CURLE_OK &&
        elapsed + 0.5 >= state.limits.timeoutSeconds)
        return NetError(NetError::Kind::Timeout, code,
                        QStringLiteral("Загрузка не завершилась за %1 с").arg(state.limits.timeoutSeconds));
    return std::nullopt;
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
