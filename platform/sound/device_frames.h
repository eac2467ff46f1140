// The count of an output whose device keeps running between opens (WASAPI in shared mode): what
// it was given, where each open's sound begins and ends in it, and from the device's own
// reading how much of that open has been played and whether all of it has. Apart from the
// device's calls so that the arithmetic can be tested alone. All counts are in device frames,
// times in milliseconds of a steady clock.
#pragma once

#include <algorithm>
#include <cstdint>

namespace melodane::sound {

class DeviceFrames {
public:
    explicit DeviceFrames(unsigned rate) : rate_(std::max(rate, 1U)) {}

    // The device was stopped and emptied: nothing it holds is of any open, and its reading
    // counts from `reading` on (a clock that is not reset with the device).
    void restart(std::uint64_t reading) {
        given_ = 0;
        origin_ = reading;
        played_ = 0;
        begin();
    }
    // An open begins: its frames follow whatever the device was given before.
    void begin() {
        base_ = given_;
        soundEnd_ = given_;
        drained_ = false;
        dueMs_ = -1;
    }
    // `frames` more written to the device, the first `sounded` of them the open's sound while
    // it still had some to give (`ofSound`); after its end, silence only.
    void wrote(std::uint64_t frames, std::uint64_t sounded, bool ofSound) {
        if (ofSound) soundEnd_ = given_ + sounded;
        given_ += frames;
    }
    // The listener's end was pulled at `nowMs`: from then on the device plays out what it holds
    // at its rate, so the last frame is due when the frames ahead of it take. Under Wine 8.0 the
    // reading moves in steps, and the step past the end came some 20 ms after the frames ahead
    // of it had had their time.
    void ended(std::uint64_t reading, long long nowMs) {
        dueMs_ = nowMs + msLeft(playedAt(reading));
    }
    std::uint64_t given() const { return given_; }
    // Of this open's sound, the frames still in the device's buffer when it holds `padding`
    // frames (what it was given and has not yet taken): after the listener's end, what the
    // next open has to join before the device runs dry.
    std::uint64_t soundQueued(std::uint64_t padding) const {
        const std::uint64_t taken = std::max(base_, given_ - std::min(padding, given_));
        return soundEnd_ > taken ? soundEnd_ - taken : 0;
    }

    // The device's frames played since the restart, from its reading: never back, although a
    // reading may step back a little (Wine 8.0's clock does when the sound server's latency
    // changes).
    std::uint64_t playedAt(std::uint64_t reading) {
        played_ = std::max(played_, reading > origin_ ? reading - origin_ : 0);
        return played_;
    }

    // Of this open, in the listener's frames (`step` of them to a device frame): all it gave
    // (`pulled`) once the device has played past its end (`dry`: the listener has ended) or
    // it was found drained.
    std::uint64_t openPlayed(std::uint64_t reading, bool dry, std::uint64_t pulled, double step) {
        const std::uint64_t device = playedAt(reading);
        if (dry && (device >= soundEnd_ || drained_)) return pulled;
        const std::uint64_t ofThisOpen = device > base_ ? device - base_ : 0;
        const auto frames = static_cast<std::uint64_t>(static_cast<double>(ofThisOpen) * step);
        return std::min(frames, pulled);
    }
    // The listener ended and every frame of its sound has been played; sticks until begin().
    // The device was held: the time it stands still does not play anything out. An ended()
    // when it goes on again says when the end is due then.
    void held() { dueMs_ = -1; }
    // By the reading, or by the time the frames ahead of the end took since it was pulled.
    bool drained(std::uint64_t reading, bool dry, long long nowMs) {
        drained_ = drained_ ||
                   (dry && (playedAt(reading) >= soundEnd_ || (dueMs_ >= 0 && nowMs >= dueMs_)));
        return drained_;
    }
    // After the listener's end, the milliseconds until its last frame is played; -1 before its
    // end and once drained.
    long long msToDrain(std::uint64_t reading, bool dry, long long nowMs) {
        if (!dry || drained(reading, dry, nowMs)) return -1;
        const long long byReading = msLeft(played_);
        return dueMs_ >= 0 ? std::min(byReading, dueMs_ - nowMs) : byReading;
    }

private:
    // Until the device has played past the end, from this count of frames played; rounded up.
    long long msLeft(std::uint64_t played) const {
        const std::uint64_t left = soundEnd_ > played ? soundEnd_ - played : 0;
        return static_cast<long long>((left * 1000 + rate_ - 1) / rate_);
    }

    unsigned rate_;
    std::uint64_t given_ = 0;
    std::uint64_t base_ = 0;      // where this open's frames begin
    std::uint64_t soundEnd_ = 0;  // where its sound ends
    std::uint64_t origin_ = 0;    // the reading at the last restart
    std::uint64_t played_ = 0;
    bool drained_ = false;
    long long dueMs_ = -1;  // when the last frame is due by the clock; -1: not yet known
};

}  // namespace melodane::sound
