/*
 * Measures dial time with a monotonic timer started at construction, and waits by running a local
 * event loop, so windows keep handling events while time passes.
 */
#include "platform/dialup/DialerClock.h"

#include <QEventLoop>
#include <QTimer>

namespace orv::dialup {

SystemDialerClock::SystemDialerClock() {
    m_timer.start();
}

qint64 SystemDialerClock::msecsNow() {
    return m_timer.elapsed();
}

void SystemDialerClock::wait(int ms, const std::function<bool()>& done) {
    if (done && done()) return;
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(20);
    // Checked every 20 ms, so a wait may overrun `ms`, or notice `done`, up to one tick late.
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (waited.elapsed() >= ms || (done && done())) loop.quit();
    });
    tick.start();
    loop.exec();
}

} // namespace orv::dialup
