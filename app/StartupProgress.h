#pragma once

namespace orv::app {

// What the data module's creation advances while it opens its datasets: the splash bar.
class StartupProgress {
public:
    virtual ~StartupProgress() = default;
    virtual void SetProgressMax(int max) = 0;
    virtual void StepProgress() = 0;
};

} // namespace orv::app
