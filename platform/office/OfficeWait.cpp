#include "platform/office/OfficeWait.h"

#include <QElapsedTimer>

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace orv::office {

namespace {

thread_local OfficeWait* t_wait = nullptr;

// How often the wait is asked between requests, and while a request runs aside (ms).
constexpr qint64 kAskEvery = 40;

qint64 now() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

} // namespace

OfficeWait::OfficeWait(std::function<bool()> poll) : m_poll(std::move(poll)), m_outer(t_wait) {
    t_wait = this;
}

OfficeWait::~OfficeWait() {
    t_wait = m_outer;
}

bool OfficeWait::ask() {
    if (m_stopped || !m_poll) return false;
    m_lastAsked = now();
    if (!m_poll()) return false;
    m_stopped = true;
    return true;
}

void OfficeWait::checkpoint() {
    OfficeWait* w = t_wait;
    // Never while an error unwinds: a clean-up request must not fail in its turn.
    if (!w || w->m_stopped || std::uncaught_exceptions() > 0) return;
    if (w->m_lastAsked >= 0 && now() - w->m_lastAsked < kAskEvery) return;
    if (w->ask()) throw OfficeCancelled();
}

void OfficeWait::runAside(const std::function<void()>& work, const std::function<void()>& abandon) {
    OfficeWait* w = t_wait;
    if (!w || w->m_stopped || std::uncaught_exceptions() > 0) {
        work();
        return;
    }
    std::mutex mutex;
    std::condition_variable doneSignal;
    bool done = false;
    std::exception_ptr error;
    std::thread aside([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(mutex);
        done = true;
        doneSignal.notify_one();
    });
    bool stop = false;
    for (;;) {
        {
            std::unique_lock lock(mutex);
            if (doneSignal.wait_for(lock, std::chrono::milliseconds(kAskEvery), [&] { return done; })) break;
        }
        if (!stop) {
            stop = w->ask();
            if (stop && abandon) abandon();
        } else {
            w->m_poll(); // the windows keep painting until the office is done
        }
    }
    aside.join();
    // An abandoned request fails as its office goes: that is the stop, not an error.
    if (stop && abandon) throw OfficeCancelled();
    if (error) std::rethrow_exception(error);
    if (stop) throw OfficeCancelled();
}

} // namespace orv::office
