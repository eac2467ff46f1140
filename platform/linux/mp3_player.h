// The media player on Linux: libmpg123 decodes, SDL2 plays. The window thread only sets the
// player's state under a lock; decoding happens in SDL's audio thread, which pulls samples.
#pragma once

#include <SDL.h>
#include <mpg123.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/media_player.h"

namespace melodane::linux_backend {

// SDL's audio subsystem and libmpg123, initialised for as long as this object lives.
class AudioSystem {
public:
    AudioSystem();
    ~AudioSystem();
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
    Mp3Decoder(Handle handle, long rate, int channels, long long lengthMs)
        : handle_(std::move(handle)), rate_(rate), channels_(channels), lengthMs_(lengthMs) {}

    // Nothing when the file does not open or holds no MP3 frame that decodes.
    static std::unique_ptr<Mp3Decoder> open(const std::string& path);

    long rate() const { return rate_; }
    int channels() const { return channels_; }
    // Exact, from a scan of every frame, so also for VBR files without an info header.
    long long lengthMs() const { return lengthMs_; }
    // False at the end of the file or on an error that ends it.
    bool read(unsigned char* buffer, size_t size, size_t& done);
    // Past the end, the position is the end.
    void seekMs(long long ms);

private:
    Handle handle_;
    long rate_;
    int channels_;
    long long lengthMs_;
};

class Mp3Player final : public platform::MediaPlayer {
public:
    explicit Mp3Player(AudioSystem& audio) : audio_(audio) {}
    ~Mp3Player() override;
    Mp3Player(const Mp3Player&) = delete;
    Mp3Player& operator=(const Mp3Player&) = delete;

    bool open(const std::string& path) override;
    bool play(long long fromMs) override;
    bool pauseToggle() override;
    bool stop() override;
    int state() override;
    int lengthSeconds() override;
    Problem problem() const override;

private:
    struct StreamDeleter {
        void operator()(SDL_AudioStream* s) const { SDL_FreeAudioStream(s); }
    };
    using Converter = std::unique_ptr<SDL_AudioStream, StreamDeleter>;

    class Device {
    public:
        Device() = default;
        Device(const Device&) = delete;
        Device& operator=(const Device&) = delete;
        ~Device() { close(); }
        bool open(Mp3Player& owner);
        void close();
        bool isOpen() const { return id_ != 0; }
        void run(bool running) const;
        const SDL_AudioSpec& obtained() const { return obtained_; }

    private:
        SDL_AudioDeviceID id_ = 0;
        SDL_AudioSpec obtained_{};
    };

    static void SDLCALL feed(void* self, Uint8* out, int length);
    void fill(Uint8* out, int length);

    AudioSystem& audio_;
    // Serialises the commands, and is held while they call into SDL's device functions. The
    // audio thread never takes it, so it cannot wait on SDL's device lock against us.
    std::mutex commandMutex_;
    Device device_;
    // Guards what the audio thread reads; never held while calling SDL's device functions.
    std::mutex mutex_;
    std::unique_ptr<Mp3Decoder> decoder_;
    Converter converter_;
    int status_ = Stopped;
    bool pauseFlag_ = false;
    bool decodedToEnd_ = false;
    Problem problem_ = Problem::None;  // the window thread's alone
};

}  // namespace melodane::linux_backend
