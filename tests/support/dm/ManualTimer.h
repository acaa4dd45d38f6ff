#pragma once
// The data module's cascade timers and start-up progress as tests drive them: timers that run
// only when the test fires them, and a progress that counts its steps.

#include "app/StartupProgress.h"
#include "app/dm/CascadeTimer.h"

#include <QString>

#include <memory>

namespace orv::test {

// A timer that never fires by itself: the test runs its event by hand.
class ManualTimer : public orv::dm::CascadeTimer {
public:
    void start() override { m_active = true; }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    void setInterval(int ms) override { m_interval = ms; }
    int interval() const override { return m_interval; }
    // The interval passes: the timer's event runs when it is active.
    void fire() {
        if (!m_active) return;
        m_active = false;
        if (onTimeout) onTimeout();
    }

private:
    bool m_active = false;
    int m_interval = 0;
};

// The data module's timer factory (TDM::Context::timers) making manual timers.
inline std::unique_ptr<orv::dm::CascadeTimer> manualTimers(const QString&) {
    return std::make_unique<ManualTimer>();
}

struct RecordingProgress : orv::app::StartupProgress {
    int max = 0;
    int steps = 0;
    void SetProgressMax(int m) override { max = m; }
    void StepProgress() override { ++steps; }
};

} // namespace orv::test
