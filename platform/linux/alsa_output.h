// ALSA's output, for a machine where no sound server answers. A thread of its own exists from
// open() to close(): it pulls a period at a time and writes it with a blocking write, so it
// sleeps on the device and nothing wakes while stopped.
#pragma once

#include <alsa/asoundlib.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/sound_output.h"

namespace melodane::linux_backend {

class AlsaOutput final : public sound::SoundOutput {
public:
    AlsaOutput();
    ~AlsaOutput() override;
    AlsaOutput(const AlsaOutput&) = delete;
    AlsaOutput& operator=(const AlsaOutput&) = delete;

    std::vector<std::string> devices() override;
    std::vector<std::string> deviceIds() override { return ids_; }
    bool open(const std::string& device, sound::SampleFormat format, Listener& listener,
              bool paused) override;
    void pause(bool paused) override;
    void close() override;
    std::uint64_t framesPlayed() const override { return played_.load(); }
    std::string failureReason() const override;

private:
    struct PcmCloser {
        void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
    };
    using Pcm = std::unique_ptr<snd_pcm_t, PcmCloser>;

    void run();
    bool writeAll(const std::int16_t* samples, snd_pcm_uframes_t frames);
    void holdDevice();
    void updatePlayed();
    void remember(const std::int16_t* samples, std::size_t frames);

    std::map<std::string, std::string> names_;  // shown name -> ALSA's name
    std::vector<std::string> ids_;              // ALSA's names, in the order of the listing

    // The thread's, from open() to close().
    Pcm pcm_;
    Listener* listener_ = nullptr;
    std::size_t channels_ = 2;
    long rate_ = 44'100;
    snd_pcm_uframes_t period_ = 0;
    snd_pcm_uframes_t buffer_ = 0;
    std::uint64_t written_ = 0;          // frames handed to ALSA, less those taken back
    std::vector<std::int16_t> history_;  // the last buffer's worth written, to play again
    std::vector<std::int16_t> replay_;   // taken back at a pause, written first on continue

    // Shared with the window thread.
    std::atomic<int> error_{0};  // ALSA's last error, for the log
    std::mutex mutex_;
    std::condition_variable changed_;
    bool paused_ = false;
    bool quit_ = false;
    std::atomic<std::uint64_t> played_{0};
    std::thread thread_;
};

}  // namespace melodane::linux_backend
