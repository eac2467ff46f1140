#include "platform/linux/steady_timer.h"

namespace melodane::linux_backend {

namespace {

long long nowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(SteadyTimer::Clock::now().time_since_epoch()).count();
}

}  // namespace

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
    schedule_.arm(nowUs(), interval_ * 1000LL);
    scheduleNext();
}

void SteadyTimer::scheduleNext() {
    const long long waitUs = schedule_.dueUs() - nowUs();
    // Rounded up: a wake-up before the due time would only wait again.
    wakeUp_.start(std::chrono::milliseconds(waitUs > 0 ? (waitUs + 999) / 1000 : 0));
}

void SteadyTimer::fire() {
    if (!schedule_.wake(nowUs())) {  // woke a little early: never tick before the due time
        scheduleNext();
        return;
    }
    // Scheduled before the handler runs, so that a handler that re-arms the timer wins.
    scheduleNext();
    if (onTick) onTick();
}

}  // namespace melodane::linux_backend
