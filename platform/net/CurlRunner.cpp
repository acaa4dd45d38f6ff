/*
 * Carries out one libcurl transfer and turns its outcome into a NetError. performOffThread runs
 * curl_easy_perform on a worker thread through runWithLocalLoop while the calling thread spins an
 * event loop. Before that, applyLimits sets the time, size and cancel limits on the handle, and
 * the caller's write callback counts bytes through LimitState::take. After a failure, limitError
 * is asked first whether a limit ended the transfer; otherwise transferError classifies the code,
 * and curlErrorText builds the text the user reads.
 */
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
    // call_once makes concurrent first callers wait until the single curl_global_init call has
    // returned; its result is not kept.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void runWithLocalLoop(const std::function<void()>& work) {
    // With no application, or off the application's thread, there is no loop to keep turning, so
    // the work runs inline and blocks the caller.
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        work();
        return;
    }
    QEventLoop loop;
    // The unique_ptr deletes the QThread only after wait() below, so the object is never destroyed
    // while its thread still runs.
    std::unique_ptr<QThread> thread(QThread::create(work));
    // Queued: a transfer that ends before exec() starts still ends the loop.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread->start();
    loop.exec();
    // exec() returns once the queued finished signal arrives; wait() then ensures the worker has
    // fully stopped before anything work captured by reference goes out of scope.
    thread->wait();
}

int performOffThread(CURL* handle) {
    CURLcode code = CURLE_OK;
    // code is captured by reference and read only after runWithLocalLoop has waited for the
    // worker, so its write is complete.
    runWithLocalLoop([&] { code = curl_easy_perform(handle); });
    return int(code);
}

bool LimitState::take(qint64 n) {
    // Every chunk is counted, including the one that crosses the limit, and tooLarge never resets,
    // so later calls also return false; maxBytes of 0 or less means no limit. Example: maxBytes
    // 1000, received 900, take(200) gives 1100 > 1000 and false.
    received += n;
    if (limits.maxBytes > 0 && received > limits.maxBytes) tooLarge = true;
    return !tooLarge;
}

namespace {

// Called by libcurl at least once a second while the transfer runs, also while it waits.
int checkCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // Runs on the worker thread; a non-zero return makes libcurl stop with
    // CURLE_ABORTED_BY_CALLBACK, which limitError reports as Cancelled.
    const auto* state = static_cast<const LimitState*>(user);
    return state->limits.cancel && state->limits.cancel->load() ? 1 : 0;
}

} // namespace

void applyLimits(CURL* h, LimitState& state) {
    // Negative settings clamp to 0, which libcurl treats as no limit, both for the whole-transfer
    // time and for the announced size.
    curl_easy_setopt(h, CURLOPT_TIMEOUT, long(std::max(0, state.limits.timeoutSeconds)));
    // A size the server announces is refused before anything comes; one it does not is counted
    // by the write callback (take).
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(std::max<qint64>(0, state.limits.maxBytes)));
    // The callback receives &state, so state must outlive the transfer; the else branch clears a
    // callback left by an earlier transfer on a reused handle.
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
    // An abort counts as Cancelled only when the flag is actually set; any other abort falls
    // through to transferError.
    if (code == CURLE_ABORTED_BY_CALLBACK && state.limits.cancel && state.limits.cancel->load())
        return NetError(NetError::Kind::Cancelled, code, QStringLiteral("Загрузка прервана пользователем"));
    // A write error is TooLarge only when take refused the bytes; a failed local file write
    // (tooLarge false) is left to transferError as LocalFile.
    if (code == CURLE_FILESIZE_EXCEEDED || (code == CURLE_WRITE_ERROR && state.tooLarge))
        return NetError(NetError::Kind::TooLarge, code,
                        QStringLiteral("Получаемый файл больше допустимого размера (%1 байт)")
                            .arg(state.limits.maxBytes));
    // A time-out before the whole transfer's limit is the connect limit's: not this one.
    double elapsed = 0;
    // CURLE_OPERATION_TIMEDOUT also comes from the connect time-out; it is this limit's only when
    // the total time reached it within half a second. Example: limit 30 s, 29.6 s elapsed counts;
    // 10 s elapsed falls through to transferError's generic Timeout.
    if (code == CURLE_OPERATION_TIMEDOUT && state.limits.timeoutSeconds > 0 &&
        curl_easy_getinfo(handle, CURLINFO_TOTAL_TIME, &elapsed) == CURLE_OK &&
        elapsed + 0.5 >= state.limits.timeoutSeconds)
        return NetError(NetError::Kind::Timeout, code,
                        QStringLiteral("Загрузка не завершилась за %1 с").arg(state.limits.timeoutSeconds));
    return std::nullopt;
}

namespace {

// What failed, as the user is told it.
QString failureInWords(int code) {
    // Codes not listed, including CURLE_FAILED_INIT when libcurl is absent, fall to the generic
    // message.
    switch (CURLcode(code)) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("Сервер не найден: его имя не удалось разрешить");
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QStringLiteral("Прокси-сервер не найден: его имя не удалось разрешить");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Не удалось подключиться к серверу");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("Сервер не ответил вовремя");
    case CURLE_TOO_MANY_REDIRECTS:
        return QStringLiteral("Сервер перенаправлял запрос слишком много раз");
    case CURLE_UNSUPPORTED_PROTOCOL:
        return QStringLiteral("Адрес (или адрес, на который сервер перенаправил запрос) указывает на "
                              "недопустимый протокол");
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("Сертификат сервера не прошёл проверку: соединение с ним не защищено");
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("Не удалось установить защищённое соединение с сервером");
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral("Сервер не поддерживает защищённое соединение");
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return QStringLiteral("Соединение с сервером прервано");
    case CURLE_WEIRD_SERVER_REPLY:
        return QStringLiteral("Сервер ответил не так, как ожидалось");
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("Сервер не принял имя пользователя или пароль");
    case CURLE_REMOTE_ACCESS_DENIED:
        return QStringLiteral("Сервер отказал в доступе");
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return QStringLiteral("Файл на сервере не найден");
    default:
        return QStringLiteral("Ошибка передачи данных");
    }
}

} // namespace

QString curlErrorText(int code, const char* errorBuffer) {
    QString text = QString::fromUtf8(curl_easy_strerror(CURLcode(code)));
    // A null or blank buffer, or one repeating the library's text, adds no detail.
    const QString detail = errorBuffer ? QString::fromUtf8(errorBuffer).trimmed() : QString();
    if (!detail.isEmpty() && detail != text) text += QStringLiteral(": ") + detail;
    return failureInWords(code) + QStringLiteral(" (") + text + QLatin1Char(')');
}

NetError transferError(int code, bool writeFailed, const QString& localError, const char* errorBuffer,
                       std::initializer_list<CodeKind> own) {
    // A failed local write outranks the code so that the user sees the file's own error text.
    if (writeFailed) return NetError(NetError::Kind::LocalFile, code, localError);
    NetError::Kind kind = NetError::Kind::Other;
    bool owned = false;
    // The protocol's own mapping is checked first and its first match wins, so a listed code is
    // never reclassified by the shared switch below.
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
    // Every kind carries the same combined text from curlErrorText.
    return NetError(kind, code, curlErrorText(code, errorBuffer));
}

} // namespace orv::net::detail
