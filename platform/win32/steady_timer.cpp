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
    const auto sound = audioClock ? audioClock() : std::nullopt;
    switch (rule_.setInterval(milliseconds, nowUs(), sound)) {
        case IntervalChange::None: return;
        case IntervalChange::Stopped: KillTimer(owner_, id_); return;
        case IntervalChange::Started: armForNextTick(); return;
    }
}

bool SteadyTimer::onTimerMessage() {
    if (rule_.interval() <= 0) {
        KillTimer(owner_, id_);
        return false;
    }
    // SetTimer may fire up to a millisecond before its time; earlier is not yet the tick. A
    // sound behind its time waits for the sound.
    const auto sound = audioClock ? audioClock() : std::nullopt;
    const bool tick = rule_.wake(nowUs() + 1000, sound);
    armForNextTick();
    return tick;
}

void SteadyTimer::armForNextTick() {
    // A late one is clamped: SetTimer takes no wait below its minimum.
    const auto delay = static_cast<UINT>(
        std::clamp<long long>(rule_.waitMs(nowUs()), USER_TIMER_MINIMUM, 0x7FFFFFFF));
    SetTimer(owner_, id_, delay, nullptr);
}

}  // namespace melodane::win32
