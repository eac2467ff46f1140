// The Linux program's output: the sound server when one answers, else ALSA's default device.
// Each open picks afresh, so a server that comes back is used again from the next play or the
// next retry after a lost device.
#pragma once

#include "platform/linux/alsa_output.h"
#include "platform/linux/pulse_output.h"

namespace melodane::linux_backend {

class LinuxOutput final : public sound::SoundOutput {
public:
    std::vector<std::string> devices() override;
    std::vector<std::string> deviceIds() override;
    bool open(const std::string& device, sound::SampleFormat format, Listener& listener,
              bool paused) override;
    void pause(bool paused) override;
    void close() override;
    std::uint64_t framesPlayed() const override;
    std::string failureReason() const override;
    std::size_t spareStreams() const override;
    void dropSpareStreams() override;

    // Which one the last open took; nothing while closed.
    const sound::SoundOutput* current() const { return current_.load(); }

private:
    PulseOutput pulse_;
    AlsaOutput alsa_;
    std::atomic<sound::SoundOutput*> current_{nullptr};
};

}  // namespace melodane::linux_backend
