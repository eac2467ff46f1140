// The sound server's output (PulseAudio, or PipeWire's pulse service). The connection to the
// server is made once and kept; a playback stream exists only from open() to close(), and a
// second longer after a song heard to its end (for the next to follow on it), so a stopped
// player costs the server nothing and wakes nobody.
#pragma once

#include <pulse/pulseaudio.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "platform/sound/sound_output.h"

namespace melodane::linux_backend {

class PulseOutput final : public sound::SoundOutput {
public:
    PulseOutput();
    ~PulseOutput() override;
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    // A server answers (or the connection to one is still being made).
    bool serverAnswers();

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

private:
    class Lock;
    void connect();
    void dropContext();
    void closeStream();
    void write(std::size_t bytes);
    void checkDrained();
    void armDrainCheck(pa_usec_t inUs);
    void arm(pa_time_event*& event, pa_usec_t inUs, pa_time_event_cb_t callback);
    void cancel(pa_time_event*& event);
    void reuse(Listener& listener, bool paused);
    void lose();
    std::uint64_t playedLocked() const;

    static void onContextState(pa_context* c, void* self);
    static void onStreamState(pa_stream* s, void* self);
    static void onClosingState(pa_stream* s, void* self);
    static void onWritable(pa_stream* s, std::size_t bytes, void* self);
    static void onUnderflow(pa_stream* s, void* self);
    static void onTiming(pa_stream* s, int success, void* self);
    static void onDrainTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
    static void onIdleTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
    static void onResumeTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);

    pa_threaded_mainloop* loop_ = nullptr;
    pa_mainloop_api* api_ = nullptr;
    pa_context* context_ = nullptr;
    std::map<std::string, std::string> sinks_;  // shown name -> the server's name
    std::vector<std::string> ids_;  // the server's names, in the order of the last listing

    // Under the loop's lock.
    pa_stream* stream_ = nullptr;
    std::vector<pa_stream*> closing_;  // closed while the server was still creating them
    Listener* listener_ = nullptr;
    sound::SampleFormat format_;
    bool paused_ = false;
    bool ended_ = false;  // the listener has given its last sample
    bool drainedSent_ = false;
    bool lostSent_ = false;
    std::string device_;
    pa_time_event* drainTimer_ = nullptr;
    pa_time_event* idleTimer_ = nullptr;
    pa_time_event* resumeTimer_ = nullptr;
    bool idle_ = false;         // the stream outlives the song heard to its end, for the next one
    std::uint64_t pulled_ = 0;  // frames written to the stream, all opens on it together
    std::uint64_t base_ = 0;    // the stream's frame at this open's first
    std::uint64_t lastCheck_ = 0;  // the frames played at the last look for the end
    mutable std::atomic<std::uint64_t> played_{0};
};

}  // namespace melodane::linux_backend
