#include "platform/win32/steady_timer.h"

#include <algorithm>
#include <chrono>

namespace melodane::win32 {

namespace {

long long nowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

void SteadyTimer::setInterval(int milliseconds) {
    if (milliseconds <= 0) {
        if (interval_ > 0) KillTimer(owner_, id_);
        interval_ = 0;
        return;
    }
    if (milliseconds == interval_) return;
    interval_ = milliseconds;
    schedule_.arm(nowUs(), interval_ * 1000LL);
    armForNextTick();
}

bool SteadyTimer::onTimerMessage() {
    if (interval_ <= 0) {
        KillTimer(owner_, id_);
        return false;
    }
    // SetTimer may fire up to a millisecond before its time; earlier is not yet the tick.
    const bool tick = schedule_.wake(nowUs() + 1000);
    armForNextTick();
    return tick;
}

void SteadyTimer::armForNextTick() {
    const long long leftUs = schedule_.dueUs() - nowUs();
    const long long left = (leftUs + 999) / 1000;  // rounded up; a late one is clamped below
    const auto delay =
        static_cast<UINT>(std::clamp<long long>(left, USER_TIMER_MINIMUM, 0x7FFFFFFF));
    SetTimer(owner_, id_, delay, nullptr);
}

}  // namespace melodane::win32
