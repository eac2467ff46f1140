// The media player on Linux: libmpg123 decodes, PulseAudio plays. The sound server's own
// thread (a threaded main loop) pulls the samples; the window thread only changes the
// player's state under that loop's lock. One playback stream exists only while a song plays
// or is paused, so a stopped player costs nothing at the server.
#pragma once

#include <mpg123.h>
#include <sys/types.h>

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/unique_fd.h"
#include "platform/media_player.h"

namespace melodane::linux_backend {

// libmpg123, initialised for as long as this object lives.
class AudioSystem {
public:
    AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;
    bool ready() const { return ready_; }

private:
    bool ready_ = false;
};

// One opened MP3 file: decodes 16-bit samples at the file's own rate and channel count.
class Mp3Decoder {
    struct HandleDeleter {
        void operator()(mpg123_handle* h) const;
    };

public:
    using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;
    struct Identity {  // what tells one version of a file from another
        std::string path;
        off_t size = 0;
        long long mtimeNs = 0;
        // NOLINTNEXTLINE(modernize-use-nullptr): clang-tidy sees the 0 of the defaulted <=>
        auto operator<=>(const Identity&) const = default;
    };
    // Lengths already measured in this run.
    using LengthCache = std::map<Identity, long long>;

    Mp3Decoder(UniqueFd fd, Handle handle, long rate, int channels, long long lengthMs)
        : fd_(std::move(fd)),
          handle_(std::move(handle)),
          rate_(rate),
          channels_(channels),
          lengthMs_(lengthMs) {}

    // Nothing when the path is not a regular file, does not open, or holds no MP3 frame that
    // decodes. Never blocks on a FIFO or a device.
    static std::unique_ptr<Mp3Decoder> open(const std::string& path, LengthCache& lengths);

    long rate() const { return rate_; }
    int channels() const { return channels_; }
    int frameBytes() const { return channels_ * 2; }
    long long lengthMs() const { return lengthMs_; }
    // Fills up to `size` bytes; false once the file has no more samples (or an error ends it).
    bool read(unsigned char* buffer, size_t size, size_t& done);
    // Past the end, the position is the end.
    void seekMs(long long ms);

private:
    UniqueFd fd_;  // outlives the handle, which reads it but does not own it
    Handle handle_;
    long rate_;
    int channels_;
    long long lengthMs_;
};

class Mp3Player final : public platform::MediaPlayer {
public:
    explicit Mp3Player(AudioSystem& audio);
    ~Mp3Player() override;
    Mp3Player(const Mp3Player&) = delete;
    Mp3Player& operator=(const Mp3Player&) = delete;

    bool open(const std::string& path) override;
    bool play(long long fromMs) override;
    bool pauseToggle() override;
    bool stop() override;
    State state() override;
    int lengthSeconds() override;
    Problem problem() const override;
    // Until the shared engine plays here: no fade (a stop cuts), the default output only.
    bool fadeOut(int /*ms*/) override { return false; }
    std::vector<std::string> outputs() override { return {}; }
    void setOutput(const std::string& /*name*/) override {}

    // Raised on the thread that made the player (the window thread), never for a play that a
    // later command has replaced.
    std::function<void()> onEnded;
    std::function<void()> onProblemChanged;

    // Where the listener is in the song while it plays: the position the device has played,
    // in microseconds, and which play it belongs to. Nothing while not playing.
    struct Played {
        std::uint64_t play;
        long long positionUs;
    };
    std::optional<Played> played() const;

    class Engine;  // the sound server's side, in the .cpp

private:
    enum class Notice { Ended, Problem };
    void post(Notice notice, std::uint64_t play, Problem problem);
    void deliver(Notice notice, std::uint64_t play, Problem problem);

    AudioSystem& audio_;
    Mp3Decoder::LengthCache lengths_;
    QObject receiver_;  // events for the window thread go through its queue
    // Bumped by every command that replaces the sound: notices of an older one are dropped.
    std::atomic<std::uint64_t> play_{0};
    std::atomic<std::uint64_t> opens_{0};
    Problem problem_ = Problem::None;  // the window thread's alone
    std::unique_ptr<Engine> engine_;
    friend class Engine;
};

}  // namespace melodane::linux_backend
