// A device and a decoder for the engine's tests, in virtual time: time is the frames the
// device has played, and it moves only when a test lets it.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/sound/sound_file.h"
#include "platform/sound/sound_output.h"

namespace melodane::sound::testing {

// Made-up sound, one channel: the sample of frame f is f % 30000 + 1, so that a heard sample
// says which frame it was and silence (0) is never part of the song.
struct MadeUpSound {
    std::uint64_t frames = 0;
    long rate = 1000;
    long long estimateMs = -1;  // the header's guess; -1: the true length
    std::uint64_t failAt = 0;   // a read error here; 0: none
    long long walkedMs = -1;    // what the length walk finds; -1: the true length
    std::int16_t constant = 0;  // every sample this, when not 0
};

inline std::int16_t sampleOf(std::uint64_t frame) {
    return static_cast<std::int16_t>(frame % 30000 + 1);
}
inline std::uint64_t frameOf(std::int16_t sample) { return static_cast<std::uint64_t>(sample) - 1; }

class MadeUpFile final : public SoundFile {
public:
    explicit MadeUpFile(MadeUpSound sound) : sound_(sound) {}
    SampleFormat format() const override { return {sound_.rate, 1}; }
    long long estimatedLengthMs() const override {
        return sound_.estimateMs >= 0 ? sound_.estimateMs : trueMs();
    }
    Read read(std::span<std::int16_t> out) override {
        const std::uint64_t end = sound_.failAt != 0 ? sound_.failAt : sound_.frames;
        std::size_t n = 0;
        while (n < out.size() && next_ < end) {
            out[n++] = sound_.constant != 0 ? sound_.constant : sampleOf(next_);
            ++next_;
        }
        if (next_ < end) return {n, Status::More};
        return {n, sound_.failAt != 0 ? Status::Failed : Status::End};
    }
    void seekFrame(std::uint64_t frame) override { next_ = std::min(frame, sound_.frames); }
    std::optional<long long> exactLengthMs(const std::atomic<bool>& /*cancel*/) override {
        return sound_.walkedMs >= 0 ? sound_.walkedMs : trueMs();
    }

private:
    long long trueMs() const { return static_cast<long long>(sound_.frames) * 1000 / sound_.rate; }
    MadeUpSound sound_;
    std::uint64_t next_ = 0;
};

class MadeUpFiles final : public SoundFiles {
public:
    explicit MadeUpFiles(std::map<std::string, MadeUpSound>& sounds) : sounds_(sounds) {}
    std::unique_ptr<SoundFile> open(const std::string& path) override {
        const auto it = sounds_.find(path);
        if (it == sounds_.end()) return nullptr;
        return std::make_unique<MadeUpFile>(it->second);
    }
    std::string failureReason() const override { return "no such sound"; }

private:
    std::map<std::string, MadeUpSound>& sounds_;
};

// A device that holds `latency` frames ahead of what it has played, pulling in blocks.
class FakeOutput final : public SoundOutput {
public:
    std::vector<std::string> names;
    std::vector<std::string> ids;  // the system's own names, in the order of names
    bool available = true;
    std::size_t latency = 100;
    std::size_t block = 10;
    // What failureReason() says until the next close, as an output forgets its stream's error.
    std::string reason;

    std::vector<std::string> devices() override { return names; }
    std::vector<std::string> deviceIds() override { return ids; }
    bool open(const std::string& device, SampleFormat format, Listener& listener,
              bool paused) override {
        close();
        ++opens;
        if (!available) return false;
        device_ = device;
        format_ = format;
        listener_ = &listener;
        paused_ = paused;
        return true;
    }
    // Each hint as (the device, how many opens had come before it).
    void prepare(const std::string& device) override { prepared.emplace_back(device, opens); }
    void pause(bool paused) override { paused_ = paused; }
    void close() override {
        reason.clear();
        listener_ = nullptr;
        queued_.clear();
        played_ = 0;
        ended_ = false;
        drainedSent_ = false;
    }
    std::uint64_t framesPlayed() const override { return played_; }
    std::string failureReason() const override { return reason; }
    // Streams the device holds that no open plays on, as a sound server's would be.
    std::size_t spare = 0;
    std::size_t spareStreams() const override { return spare; }
    void dropSpareStreams() override { spare = 0; }

    // Plays `frames` frames (of silence too, once the sound has ended); what is heard goes to
    // `heard`.
    void run(std::size_t frames) {
        for (std::size_t done = 0; done < frames && listener_ != nullptr && !paused_;) {
            while (!ended_ && queued_.size() < latency) pullBlock();
            const std::size_t step = std::min(block, frames - done);
            for (std::size_t i = 0; i < step && !queued_.empty(); ++i) {
                heard.push_back(queued_.front());
                queued_.pop_front();
                ++played_;
            }
            done += step;
            if (ended_ && queued_.empty() && !drainedSent_) {
                drainedSent_ = true;
                listener_->drained();
            }
        }
    }
    void lose() {
        if (listener_ != nullptr) listener_->lost();
    }
    void moveDefault() {
        if (listener_ != nullptr) listener_->defaultChanged();
    }
    std::size_t queued() const { return queued_.size(); }
    bool isOpen() const { return listener_ != nullptr; }
    bool isPaused() const { return paused_; }
    const std::string& device() const { return device_; }
    SampleFormat format() const { return format_; }

    std::vector<std::int16_t> heard;
    int opens = 0;
    std::vector<std::pair<std::string, int>> prepared;

private:
    void pullBlock() {
        std::vector<std::int16_t> buffer(block * static_cast<std::size_t>(format_.channels));
        const std::size_t got = listener_->pull(buffer);
        buffer.resize(got * static_cast<std::size_t>(format_.channels));
        queued_.insert(queued_.end(), buffer.begin(), buffer.end());
        if (got < block) ended_ = true;
    }

    Listener* listener_ = nullptr;
    std::string device_;
    SampleFormat format_;
    bool paused_ = false;
    std::deque<std::int16_t> queued_;
    std::uint64_t played_ = 0;
    bool ended_ = false;
    bool drainedSent_ = false;
};

}  // namespace melodane::sound::testing
