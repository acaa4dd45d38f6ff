#pragma once
// The one-shot timers of the browse cascade behind a small interface, so that tests drive them
// by hand; the program's timers are Qt message timers.

#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace orv::dm {

class CascadeTimer {
public:
    virtual ~CascadeTimer() = default;
    virtual void start() = 0; // (re)starts the interval
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual void setInterval(int ms) = 0;
    virtual int interval() const = 0;
    // Called once when the interval has passed.
    std::function<void()> onTimeout;
};

// Makes the timer of the given name (QTimerOrg, QTimerDog, QTimerUch).
using CascadeTimerFactory = std::function<std::unique_ptr<CascadeTimer>(const QString& name)>;

// A Qt message timer; an error of its event goes to the application's error handler with the
// data module's timer as its sender.
class QtCascadeTimer : public CascadeTimer {
public:
    explicit QtCascadeTimer(const QString& name);
    void start() override { m_timer.start(); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    void setInterval(int ms) override { m_timer.setInterval(ms); }
    int interval() const override { return m_timer.interval(); }

private:
    QTimer m_timer;
};

CascadeTimerFactory qtCascadeTimers();

} // namespace orv::dm
