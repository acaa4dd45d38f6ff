#pragma once
// The time a dial counts by, and how it lets time pass while the windows keep working. The
// program uses the system clock; tests give a clock whose seconds pass at once.

#include <QElapsedTimer>
#include <functional>

namespace orv::dialup {

class DialerClock {
public:
    virtual ~DialerClock() = default;
    // Milliseconds since some fixed moment.
    virtual qint64 msecsNow() = 0;
    // Lets `ms` milliseconds pass while pending events are processed; returns earlier once
    // `done` (when given) holds.
    virtual void wait(int ms, const std::function<bool()>& done) = 0;
};

class SystemDialerClock : public DialerClock {
public:
    SystemDialerClock();
    qint64 msecsNow() override;
    void wait(int ms, const std::function<bool()>& done) override;

private:
    QElapsedTimer m_timer;
};

} // namespace orv::dialup
