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

} // namespace orv::net::detail
