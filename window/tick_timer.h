// The one-second timer's rules, for every backend's timer: what writing its interval does
// (platform::Timer's contract), when it ticks, how long the system's timer waits, and how the
// ticks keep to the sound while a song plays. The backends keep only the system's timer calls.
#pragma once

#include <cstdint>
#include <optional>

#include "window/tick_schedule.h"

namespace melodane {

enum class IntervalChange {
    None,     // the interval it had: a running timer keeps its rhythm
    Stopped,  // it ran and runs no more
    Started,  // a fresh period from now on, the next tick one full period away
};

// The interval and the ticks it schedules; times are microseconds on any steady clock.
class TickTimer {
public:
    int interval() const { return interval_; }
    bool running() const { return interval_ > 0; }
    // 0 or less stops the timer.
    IntervalChange setInterval(int milliseconds, long long nowUs);
    // A wake-up: true when a tick was due. A stopped timer never ticks.
    bool wake(long long nowUs) { return running() && schedule_.wake(nowUs); }
    long long dueUs() const { return schedule_.dueUs(); }
    // The system timer's wait for the next tick: whole milliseconds rounded up, so that it
    // never wakes before the tick; 0 once the tick is due.
    long long waitMs(long long nowUs) const { return waitUntil(dueUs(), nowUs); }
    // Every tick still to come moves by `deltaUs`.
    void shift(long long deltaUs) { schedule_.shift(deltaUs); }

    static long long waitUntil(long long dueUs, long long nowUs);

private:
    int interval_ = 0;
    TickSchedule schedule_;
};

// Where the sound is: which play, and the position the device has played, in microseconds;
// held while the device is away and nothing is heard.
struct AudioPosition {
    std::uint64_t play;
    long long us;
    bool held = false;
};

// The timer while a song may play: a tick comes each time the device has played one more
// period, so the count keeps to what is heard whatever the device's clock. The periods are
// kept in the sound's time, tied to the steady clock at one point; without sound the tie
// stays where it was, which is the steady schedule; a held sound holds the ticks as well, for
// the sound goes on from there once its device is back. Times are steady microseconds, and each
// call is given the sound at that time, or nothing while none plays.
class SoundTickTimer {
public:
    int interval() const { return timer_.interval(); }
    IntervalChange setInterval(int milliseconds, long long nowUs,
                               std::optional<AudioPosition> sound);
    // A wake-up: true when the sound, or the steady clock without it, has reached the tick.
    bool wake(long long nowUs, std::optional<AudioPosition> sound);
    long long dueUs() const { return tiedAtUs_ + timer_.dueUs() - tiedSoundUs_; }
    long long waitMs(long long nowUs) const { return TickTimer::waitUntil(dueUs(), nowUs); }

private:
    void follow(long long nowUs, std::optional<AudioPosition> sound);

    TickTimer timer_;  // in the sound's microseconds
    long long tiedAtUs_ = 0;
    long long tiedSoundUs_ = 0;
    std::optional<std::uint64_t> tiedPlay_;
};

}  // namespace melodane
