#include "platform/linux/mp3_player.h"

#include <array>
#include <utility>

namespace melodane::linux_backend {

namespace {

// About 23 ms at 44.1 kHz: short enough that stop and pause are heard at once.
constexpr Uint16 kDeviceSamples = 1024;

}  // namespace

AudioSystem::AudioSystem() {
    // Ctrl+C and SIGTERM must keep ending the program instead of turning into SDL events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ready_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (mpg123_init() != MPG123_OK) ready_ = false;
}

AudioSystem::~AudioSystem() {
    if (ready_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// ---------------------------------------------------------------- decoder

void Mp3Decoder::HandleDeleter::operator()(mpg123_handle* h) const {
    mpg123_close(h);
    mpg123_delete(h);
}

std::unique_ptr<Mp3Decoder> Mp3Decoder::open(const std::string& path) {
    int error = MPG123_OK;
    Handle handle(mpg123_new(nullptr, &error));
    if (!handle) return nullptr;
    mpg123_handle* h = handle.get();
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // 16-bit output at whatever rate the file has; SDL converts to the device's format.
    mpg123_format_none(h);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) {
        mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    if (mpg123_open(h, path.c_str()) != MPG123_OK) return nullptr;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(h, &rate, &channels, &encoding) != MPG123_OK || rate <= 0) return nullptr;
    // A later frame at another rate is resampled to this one rather than changing the stream.
    mpg123_format_none(h);
    mpg123_format(h, rate, channels, MPG123_ENC_SIGNED_16);
    // Walks every frame, so the length is exact even without an info header.
    if (mpg123_scan(h) != MPG123_OK) return nullptr;
    const off_t samples = mpg123_length(h);
    if (samples <= 0) return nullptr;

    // Something that parses as frame headers may still not decode.
    std::array<unsigned char, 4608> probe{};
    size_t done = 0;
    int result = MPG123_NEW_FORMAT;
    for (int attempt = 0; attempt < 4 && done == 0 && result == MPG123_NEW_FORMAT; ++attempt) {
        result = mpg123_read(h, probe.data(), probe.size(), &done);
    }
    if (done == 0) return nullptr;
    if (mpg123_seek(h, 0, SEEK_SET) < 0) return nullptr;

    return std::make_unique<Mp3Decoder>(std::move(handle), rate, channels,
                                        static_cast<long long>(samples) * 1000 / rate);
}

bool Mp3Decoder::read(unsigned char* buffer, size_t size, size_t& done) {
    done = 0;
    const int result = mpg123_read(handle_.get(), buffer, size, &done);
    return result == MPG123_OK || result == MPG123_NEW_FORMAT;
}

void Mp3Decoder::seekMs(long long ms) {
    const auto sample = static_cast<off_t>(ms * rate_ / 1000);
    if (mpg123_seek(handle_.get(), sample, SEEK_SET) < 0) {
        mpg123_seek(handle_.get(), 0, SEEK_END);
    }
}

// ---------------------------------------------------------------- device

bool Mp3Player::Device::open(Mp3Player& owner) {
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kDeviceSamples;
    want.callback = &Mp3Player::feed;
    want.userdata = &owner;
    id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &obtained_,
                              SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    return id_ != 0;
}

void Mp3Player::Device::close() {
    if (id_ != 0) SDL_CloseAudioDevice(std::exchange(id_, 0));
}

void Mp3Player::Device::run(bool running) const {
    if (id_ != 0) SDL_PauseAudioDevice(id_, running ? 0 : 1);
}

// ---------------------------------------------------------------- player

Mp3Player::~Mp3Player() {
    const std::lock_guard command(commandMutex_);
    device_.close();  // waits for the audio thread to leave feed()
}

bool Mp3Player::open(const std::string& path) {
    const std::lock_guard command(commandMutex_);
    device_.run(false);
    std::unique_ptr<Mp3Decoder> decoder = path.empty() ? nullptr : Mp3Decoder::open(path);
    const bool fileOpened = decoder != nullptr;
    // The device opens with the first file, so a machine without sound fails that open and
    // tries again with the next.
    if (decoder && audio_.ready() && !device_.isOpen()) device_.open(*this);
    Converter converter;
    if (decoder && device_.isOpen()) {
        const SDL_AudioSpec& output = device_.obtained();
        converter.reset(SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(decoder->channels()),
                                           static_cast<int>(decoder->rate()), output.format,
                                           output.channels, output.freq));
    }
    if (!converter) decoder.reset();

    // The file closed here is freed after the lock, outside the audio thread's way.
    std::unique_ptr<Mp3Decoder> closed;
    Converter closedConverter;
    const std::lock_guard lock(mutex_);
    closed = std::exchange(decoder_, std::move(decoder));
    closedConverter = std::exchange(converter_, std::move(converter));
    status_ = Stopped;
    decodedToEnd_ = false;
    problem_ = decoder_ ? Problem::None : fileOpened ? Problem::NoDevice : Problem::CannotOpen;
    return decoder_ != nullptr;
}

platform::MediaPlayer::Problem Mp3Player::problem() const { return problem_; }

bool Mp3Player::play(long long fromMs) {
    const std::lock_guard command(commandMutex_);
    {
        const std::lock_guard lock(mutex_);
        if (!decoder_) return false;
        pauseFlag_ = false;
        if (fromMs >= 0) {
            decoder_->seekMs(fromMs);
            SDL_AudioStreamClear(converter_.get());
            decodedToEnd_ = false;
        }
        status_ = Playing;
    }
    device_.run(true);
    return true;
}

bool Mp3Player::pauseToggle() {
    const std::lock_guard command(commandMutex_);
    bool changed = false;
    bool running = false;
    {
        const std::lock_guard lock(mutex_);
        pauseFlag_ = !pauseFlag_;
        if (!decoder_) return false;
        if (pauseFlag_ && status_ == Playing) {
            status_ = Paused;
            changed = true;
        } else if (!pauseFlag_ && status_ == Paused) {
            status_ = Playing;
            changed = true;
        }
        running = status_ == Playing;
    }
    device_.run(running);
    return changed;
}

bool Mp3Player::stop() {
    const std::lock_guard command(commandMutex_);
    {
        const std::lock_guard lock(mutex_);
        if (!decoder_) return false;
        decoder_->seekMs(0);
        SDL_AudioStreamClear(converter_.get());
        decodedToEnd_ = false;
        status_ = Stopped;
    }
    device_.run(false);
    return true;
}

int Mp3Player::state() {
    const std::lock_guard lock(mutex_);
    return decoder_ ? status_ : Other;
}

int Mp3Player::lengthSeconds() {
    const std::lock_guard lock(mutex_);
    return decoder_ ? static_cast<int>(decoder_->lengthMs() / 1000) : 0;
}

void SDLCALL Mp3Player::feed(void* self, Uint8* out, int length) {
    static_cast<Mp3Player*>(self)->fill(out, length);
}

void Mp3Player::fill(Uint8* out, int length) {
    const std::lock_guard lock(mutex_);
    while (length > 0 && decoder_ && status_ == Playing) {
        const int got = SDL_AudioStreamGet(converter_.get(), out, length);
        if (got > 0) {
            out += got;
            length -= got;
            continue;
        }
        if (got < 0 || decodedToEnd_) {
            status_ = Stopped;  // played to its end: the position stays there
            break;
        }
        std::array<unsigned char, 8192> pcm{};
        size_t done = 0;
        bool more = decoder_->read(pcm.data(), pcm.size(), done);
        if (done > 0 &&
            SDL_AudioStreamPut(converter_.get(), pcm.data(), static_cast<int>(done)) != 0) {
            more = false;
        }
        if (!more) {
            decodedToEnd_ = true;
            SDL_AudioStreamFlush(converter_.get());
        }
    }
    // Signed 16-bit samples: silence is 0.
    if (length > 0) SDL_memset(out, 0, static_cast<size_t>(length));
}

}  // namespace melodane::linux_backend
