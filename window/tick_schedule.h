// The rhythm of the one-second timer, for every backend's timer.
#pragma once

namespace melodane {

// Ticks due whole periods after arming: the k-th tick is due k periods after the timer was
// armed, so late wake-ups never add up. Times are microseconds on any steady clock.
class TickSchedule {
public:
    void arm(long long nowUs, long long periodUs) {
        armedAtUs_ = nowUs;
        periodUs_ = periodUs;
        ticks_ = 0;
    }
    long long dueUs() const { return armedAtUs_ + (ticks_ + 1) * periodUs_; }
    // A wake-up at `nowUs`: true when the next tick was due, which then counts and the one after
    // it becomes due; a wake-up before its time is no tick.
    bool wake(long long nowUs) {
        if (nowUs < dueUs()) return false;
        ++ticks_;
        return true;
    }
    // Every tick still to come moves by `deltaUs`, as when the clock it is kept on is tied
    // to another.
    void shift(long long deltaUs) { armedAtUs_ += deltaUs; }

private:
    long long armedAtUs_ = 0;
    long long periodUs_ = 0;
    long long ticks_ = 0;
};

}  // namespace melodane
