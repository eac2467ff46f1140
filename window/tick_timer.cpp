#include "window/tick_timer.h"

#include <algorithm>

namespace melodane {

IntervalChange TickTimer::setInterval(int milliseconds, long long nowUs) {
    const int next = std::max(milliseconds, 0);
    if (next == interval_) return IntervalChange::None;
    interval_ = next;
    if (interval_ == 0) return IntervalChange::Stopped;
    schedule_.arm(nowUs, interval_ * 1000LL);
    return IntervalChange::Started;
}

long long TickTimer::waitUntil(long long dueUs, long long nowUs) {
    const long long leftUs = dueUs - nowUs;
    return leftUs <= 0 ? 0 : (leftUs + 999) / 1000;
}

IntervalChange SoundTickTimer::setInterval(int milliseconds, long long nowUs,
                                           std::optional<AudioPosition> sound) {
    const long long soundUs = sound ? sound->us : 0;
    const IntervalChange change = timer_.setInterval(milliseconds, soundUs);
    if (change == IntervalChange::Started) {
        tiedAtUs_ = nowUs;
        tiedSoundUs_ = soundUs;
        tiedPlay_ = sound ? std::optional(sound->play) : std::nullopt;
    }
    return change;
}

bool SoundTickTimer::wake(long long nowUs, std::optional<AudioPosition> sound) {
    follow(nowUs, sound);
    return timer_.wake(tiedSoundUs_ + nowUs - tiedAtUs_);
}

void SoundTickTimer::follow(long long nowUs, std::optional<AudioPosition> sound) {
    if (!sound) {
        tiedPlay_.reset();
        return;
    }
    if (tiedPlay_ != sound->play) {
        // Another play, or sound again after none: the due time stays, now on this sound.
        const long long leftUs = dueUs() - nowUs;
        tiedAtUs_ = nowUs;
        tiedSoundUs_ = sound->us;
        tiedPlay_ = sound->play;
        timer_.shift(sound->us + leftUs - timer_.dueUs());
        return;
    }
    // A sound server gone: the steady schedule would count on through the silence and run ahead
    // of the song when it goes on from where it was.
    if (sound->held) {
        tiedAtUs_ = nowUs;
        tiedSoundUs_ = sound->us;
        return;
    }
    // Only a sound that moves on leads; one that stalls or steps back leaves the steady
    // schedule in charge.
    if (sound->us > tiedSoundUs_) {
        tiedAtUs_ = nowUs;
        tiedSoundUs_ = sound->us;
    }
}

}  // namespace melodane
