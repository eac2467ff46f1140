#include "platform/linux/steady_timer.h"

namespace melodane::linux_backend {

SteadyTimer::SteadyTimer() {
    wakeUp_.setSingleShot(true);
    wakeUp_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&wakeUp_, &QTimer::timeout, [this] { fire(); });
}

long long SteadyTimer::nowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(Clock::now().time_since_epoch()).count();
}

void SteadyTimer::setInterval(int milliseconds) {
    const auto sound = audioClock ? audioClock() : std::nullopt;
    const IntervalChange change = rule_.setInterval(milliseconds, nowUs(), sound);
    if (change == IntervalChange::None) return;
    wakeUp_.stop();
    if (change == IntervalChange::Started) scheduleNext();
}

void SteadyTimer::scheduleNext() {
    wakeUp_.start(std::chrono::milliseconds(rule_.waitMs(nowUs())));
}

void SteadyTimer::fire() {
    const auto sound = audioClock ? audioClock() : std::nullopt;
    // Woke early, or the sound is behind: never tick before the due time.
    if (!rule_.wake(nowUs(), sound)) {
        scheduleNext();
        return;
    }
    // Scheduled before the handler runs, so that a handler that re-arms the timer wins.
    scheduleNext();
    if (onTick) onTick();
}

}  // namespace melodane::linux_backend
