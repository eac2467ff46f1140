// The one-second timer. Ticks are scheduled from the moment the timer was armed, so late
// wake-ups never add up: the k-th tick is due k periods after arming. While a song plays the
// periods are measured on the sound itself: a tick comes each time the device has played one
// more period, so the count keeps to what is heard whatever the device's clock.
#pragma once

#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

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

// Where the sound is: which play, and the position the device has played in microseconds.
struct AudioPosition {
    std::uint64_t play;
    long long us;
};

class SteadyTimer final : public platform::Timer {
public:
    using Clock = std::chrono::steady_clock;

    SteadyTimer();
    int interval() const override { return interval_; }
    void setInterval(int milliseconds) override;

    std::function<void()> onTick;
    // Asked at every wake-up: a position while a song plays, nothing otherwise.
    std::function<std::optional<AudioPosition>()> audioClock;

private:
    Clock::time_point due() const;
    void follow(Clock::time_point now);
    void scheduleNext();
    void fire();

    QTimer wakeUp_;
    int interval_ = 0;
    // The schedule in the time of the sound, tied to the steady clock at one point: the
    // steady time and the sound's position there. Without sound the tie stays where it was,
    // which is the steady schedule.
    Clock::time_point tiedAt_;
    long long tiedUs_ = 0;
    std::optional<std::uint64_t> tiedPlay_;
    long long nextUs_ = 0;  // the sound's position at which the next tick is due
};

}  // namespace melodane::linux_backend
