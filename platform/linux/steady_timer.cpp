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
    const auto sound = audioClock ? audioClock() : std::nullopt;
    tiedAt_ = Clock::now();
    tiedUs_ = sound ? sound->us : 0;
    tiedPlay_ = sound ? std::optional(sound->play) : std::nullopt;
    nextUs_ = tiedUs_ + interval_ * 1000LL;
    scheduleNext();
}

SteadyTimer::Clock::time_point SteadyTimer::due() const {
    return tiedAt_ + std::chrono::microseconds(nextUs_ - tiedUs_);
}

void SteadyTimer::follow(Clock::time_point now) {
    const auto sound = audioClock ? audioClock() : std::nullopt;
    if (!sound) {
        tiedPlay_.reset();
        return;
    }
    if (tiedPlay_ != sound->play) {
        // Another play, or sound again after none: the due time stays, now on this sound.
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(due() - now);
        tiedAt_ = now;
        tiedUs_ = sound->us;
        tiedPlay_ = sound->play;
        nextUs_ = sound->us + left.count();
        return;
    }
    // Only a sound that moves leads; one that stalls leaves the steady schedule in charge.
    if (sound->us > tiedUs_) {
        tiedAt_ = now;
        tiedUs_ = sound->us;
    }
}

void SteadyTimer::scheduleNext() {
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due() - Clock::now());
    wakeUp_.start(wait.count() > 0 ? wait : std::chrono::milliseconds(0));
}

void SteadyTimer::fire() {
    const auto now = Clock::now();
    follow(now);
    if (now < due()) {  // woke early, or the sound is behind: never tick before the due time
        scheduleNext();
        return;
    }
    nextUs_ += interval_ * 1000LL;
    // Scheduled before the handler runs, so that a handler that re-arms the timer wins.
    scheduleNext();
    if (onTick) onTick();
}

}  // namespace melodane::linux_backend
