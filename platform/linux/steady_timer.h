// The one-second timer on a Qt timer that wakes for each tick, and the steady clock of the Linux
// program; when the timer ticks, also while a song plays, is window/tick_timer.h's rule.
#pragma once

#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

#include "platform/clock.h"
#include "platform/controls.h"
#include "window/tick_timer.h"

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
    int interval() const override { return rule_.interval(); }
    void setInterval(int milliseconds) override;

    std::function<void()> onTick;
    // Asked at every wake-up: a position while a song plays, nothing otherwise.
    std::function<std::optional<AudioPosition>()> audioClock;

private:
    static long long nowUs();
    void scheduleNext();
    void fire();

    QTimer wakeUp_;
    SoundTickTimer rule_;
};

}  // namespace melodane::linux_backend
