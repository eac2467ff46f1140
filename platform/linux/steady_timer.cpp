#include "platform/linux/steady_timer.h"

namespace melodane::linux_backend {

SteadyTimer::SteadyTimer() {
    wakeUp_.setSingleShot(true);
    wakeUp_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&wakeUp_, &QTimer::timeout, [this] { fire(); });
}

void SteadyTimer::setInterval(int milliseconds) {
    const int next = milliseconds < 0 ? 0 : milliseconds;
    if (next == interval_) return;  // a running timer keeps its rhythm
    interval_ = next;
    wakeUp_.stop();
    if (interval_ == 0) return;
    armedAt_ = Clock::now();
    ticks_ = 0;
    scheduleNext();
}

SteadyTimer::Clock::time_point SteadyTimer::due() const {
    return armedAt_ + (ticks_ + 1) * std::chrono::milliseconds(interval_);
}

void SteadyTimer::scheduleNext() {
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due() - Clock::now());
    wakeUp_.start(wait.count() > 0 ? wait : std::chrono::milliseconds(0));
}

void SteadyTimer::fire() {
    if (Clock::now() < due()) {  // woke a little early: never tick before the due time
        scheduleNext();
        return;
    }
    ++ticks_;
    // Scheduled before the handler runs, so that a handler that re-arms the timer wins.
    scheduleNext();
    if (onTick) onTick();
}

}  // namespace melodane::linux_backend
