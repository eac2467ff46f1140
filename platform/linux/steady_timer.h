// The one-second timer. Every tick is scheduled from the moment the timer was armed on a
// steady clock, so late wake-ups never add up: the k-th tick is due k periods after arming.
#pragma once

#include <QTimer>
#include <chrono>
#include <functional>

#include "platform/clock.h"
#include "platform/controls.h"

namespace melodane::linux_backend {

class SteadyClock final : public platform::Clock {
public:
    long long nowMs() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

class SteadyTimer final : public platform::Timer {
public:
    using Clock = std::chrono::steady_clock;

    SteadyTimer();
    int interval() const override { return interval_; }
    void setInterval(int milliseconds) override;

    std::function<void()> onTick;

private:
    Clock::time_point due() const;
    void scheduleNext();
    void fire();

    QTimer wakeUp_;
    int interval_ = 0;
    Clock::time_point armedAt_;
    long long ticks_ = 0;
};

}  // namespace melodane::linux_backend
