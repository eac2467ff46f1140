// The listener's frames as a device takes them: 16-bit interleaved in, float out, in the device's
// channel count and rate. For an output whose device mixes in a format of its own (WASAPI in
// shared mode); kept apart from the device's calls so that its arithmetic can be tested alone.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/sound/sound_output.h"

namespace melodane::sound {

// Where the rates differ, each device frame lies between two neighbouring frames of the listener
// (linear interpolation). Mono goes to the first two channels, stereo to one channel as its mean,
// any channel past the second is silent.
class FrameConverter {
public:
    FrameConverter(SampleFormat source, unsigned deviceRate)
        : channels_(static_cast<unsigned>(std::max(source.channels, 1))),
          step_(static_cast<double>(source.rate) / deviceRate),
          previous_(channels_, 0.0F),
          next_(channels_, 0.0F) {}

    // Writes out.size() / deviceChannels device frames, pulling the listener's frames through
    // `pull`; returns how many carry sound, the rest (after the listener's end) being silence.
    template <typename Pull>
    std::size_t convert(std::span<float> out, unsigned deviceChannels, Pull&& pull) {
        const std::size_t frames = out.size() / deviceChannels;
        if (!primed_) {
            primed_ = true;
            dry_ = !take(previous_, pull);
            haveNext_ = !dry_ && take(next_, pull);
        }
        std::size_t frame = 0;
        for (; frame < frames && !dry_; ++frame) {
            float* to = out.data() + frame * deviceChannels;
            for (unsigned c = 0; c < deviceChannels; ++c) to[c] = sampleFor(c, deviceChannels);
            phase_ += step_;
            while (phase_ >= 1.0 && !dry_) {
                phase_ -= 1.0;
                if (haveNext_) {
                    previous_.swap(next_);
                    haveNext_ = take(next_, pull);
                } else {
                    dry_ = true;
                }
            }
        }
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(frame * deviceChannels), out.end(),
                  0.0F);
        return frame;
    }
    bool dry() const { return dry_; }
    double step() const { return step_; }
    std::uint64_t pulled() const { return pulled_; }

private:
    float at(unsigned c) const {
        if (!haveNext_) return previous_[c];
        return previous_[c] + (next_[c] - previous_[c]) * static_cast<float>(phase_);
    }
    float sampleFor(unsigned channel, unsigned deviceChannels) const {
        if (channels_ == deviceChannels) return at(channel);
        if (channels_ == 1) return channel < 2 ? at(0) : 0.0F;
        if (deviceChannels == 1) return (at(0) + at(1)) * 0.5F;
        return channel < 2 ? at(channel) : 0.0F;
    }
    template <typename Pull>
    bool take(std::vector<float>& frame, Pull&& pull) {
        if (taken_ == inBlock_) {
            if (ended_) return false;
            block_.resize(static_cast<std::size_t>(kBlockFrames) * channels_);
            inBlock_ = std::min<std::size_t>(pull(std::span<std::int16_t>(block_)), kBlockFrames);
            taken_ = 0;
            pulled_ += inBlock_;
            // A short pull is the listener's end: it is asked no more.
            ended_ = inBlock_ < kBlockFrames;
            if (inBlock_ == 0) return false;
        }
        for (unsigned c = 0; c < channels_; ++c)
            frame[c] = static_cast<float>(block_[taken_ * channels_ + c]) / 32768.0F;
        ++taken_;
        return true;
    }

    static constexpr std::size_t kBlockFrames = 240;
    unsigned channels_;
    double step_;
    double phase_ = 0.0;
    bool primed_ = false;
    bool haveNext_ = false;
    bool dry_ = false;
    bool ended_ = false;
    std::vector<float> previous_;
    std::vector<float> next_;
    std::vector<std::int16_t> block_;
    std::size_t inBlock_ = 0;
    std::size_t taken_ = 0;
    std::uint64_t pulled_ = 0;
};

}  // namespace melodane::sound
