#include "platform/linux/mp3_player.h"

#include <fcntl.h>
#include <pulse/pulseaudio.h>
#include <sys/stat.h>

#include <QMetaObject>
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>

#include "playback/mp3_length.h"

namespace melodane::linux_backend {

namespace {

// The stream asks for this much in all and is refilled in steps of kRefillUs, so the
// program wakes about three times a second. What is left over, 30 ms, is what the server asks
// the output device to hold: little enough that what the server reports as played is what was
// heard and that a new song reaches the device at once, and enough that the server itself
// wakes seldom. Stop and pause drop or hold the buffer, so its size is never heard.
constexpr pa_usec_t kRefillUs = 400'000;
constexpr pa_usec_t kTargetUs = 2 * kRefillUs + 30'000;
constexpr pa_usec_t kStartUs = 10'000;
// While the sound server is gone, how often it is looked for again.
constexpr pa_usec_t kRetryUs = 1'000'000;

long long steadyUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

AudioSystem::AudioSystem() { ready_ = mpg123_init() == MPG123_OK; }

// ---------------------------------------------------------------- decoder

void Mp3Decoder::HandleDeleter::operator()(mpg123_handle* h) const {
    mpg123_close(h);
    mpg123_delete(h);
}

namespace {

// The file's bytes for the length, read beside the decoder without moving its offset.
class FileBytes final : public ByteSource {
public:
    FileBytes(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    std::uint64_t size() const override { return size_; }
    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> out) override {
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t got = ::pread(fd_, out.data() + done, out.size() - done,
                                        static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        return done;
    }

private:
    int fd_;
    std::uint64_t size_;
};

// The exact length from the file's frames; mpg123's estimate only where they give none.
long long lengthMsOf(int fd, std::uint64_t size, mpg123_handle* h, long rate) {
    FileBytes bytes(fd, size);
    if (const auto exact = mp3LengthMs(bytes)) return *exact;
    const off_t samples = mpg123_length(h);
    return samples > 0 ? static_cast<long long>(samples) * 1000 / rate : 0;
}

}  // namespace

std::unique_ptr<Mp3Decoder> Mp3Decoder::open(const std::string& path, LengthCache& lengths) {
    if (path.empty()) return nullptr;
    // Non-blocking, so that a FIFO without a writer cannot hold the window; only a regular
    // file goes on to the decoder.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) return nullptr;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return nullptr;

    int error = MPG123_OK;
    Handle handle(mpg123_new(nullptr, &error));
    if (!handle) return nullptr;
    mpg123_handle* h = handle.get();
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // 16-bit output at whatever rate the file has; the sound server converts.
    mpg123_format_none(h);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) {
        mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    if (mpg123_open_fd(h, fd.get()) != MPG123_OK) return nullptr;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(h, &rate, &channels, &encoding) != MPG123_OK || rate <= 0) return nullptr;
    // A later frame at another rate is resampled to this one rather than changing the stream.
    mpg123_format_none(h);
    mpg123_format(h, rate, channels, MPG123_ENC_SIGNED_16);

    const Identity identity{path, st.st_size,
                            st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec};
    long long lengthMs = 0;
    if (const auto known = lengths.find(identity); known != lengths.end()) {
        lengthMs = known->second;
    } else {
        lengthMs = lengthMsOf(fd.get(), static_cast<std::uint64_t>(st.st_size), h, rate);
        if (lengthMs <= 0) return nullptr;
        lengths.emplace(identity, lengthMs);
    }

    // Something that parses as frame headers may still not decode.
    std::array<unsigned char, 4608> probe{};
    size_t done = 0;
    int result = MPG123_NEW_FORMAT;
    for (int attempt = 0; attempt < 4 && done == 0 && result == MPG123_NEW_FORMAT; ++attempt) {
        result = mpg123_read(h, probe.data(), probe.size(), &done);
    }
    if (done == 0) return nullptr;
    if (mpg123_seek(h, 0, SEEK_SET) < 0) return nullptr;

    return std::make_unique<Mp3Decoder>(std::move(fd), std::move(handle), rate, channels, lengthMs);
}

bool Mp3Decoder::read(unsigned char* buffer, size_t size, size_t& done) {
    done = 0;
    int empty = 0;
    while (done < size) {
        size_t got = 0;
        const int result = mpg123_read(handle_.get(), buffer + done, size - done, &got);
        done += got;
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT) return false;
        if (got == 0 && ++empty > 8) return false;
    }
    return true;
}

void Mp3Decoder::seekMs(long long ms) {
    const auto sample = static_cast<off_t>(ms * rate_ / 1000);
    if (mpg123_seek(handle_.get(), sample, SEEK_SET) < 0) {
        mpg123_seek(handle_.get(), 0, SEEK_END);
    }
}

// ---------------------------------------------------------------- the sound server's side

// Everything here is guarded by the main loop's lock: its callbacks run with it held, and the
// window thread takes it for every command.
class Mp3Player::Engine {
public:
    explicit Engine(Mp3Player& owner) : owner_(owner) {
        loop_ = pa_threaded_mainloop_new();
        if (loop_ == nullptr) return;
        api_ = pa_threaded_mainloop_get_api(loop_);
        const Lock lock(*this);
        if (pa_threaded_mainloop_start(loop_) < 0) {
            api_ = nullptr;
            return;
        }
        connect();  // early, so that the first play finds the server ready
    }

    ~Engine() {
        if (loop_ == nullptr) return;
        {
            const Lock lock(*this);
            closeStream();
            cancel(endTimer_);
            cancel(retryTimer_);
            dropContext();
        }
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
    }

    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    class Lock {
    public:
        explicit Lock(const Engine& e) : loop_(e.loop_) {
            if (loop_ != nullptr) pa_threaded_mainloop_lock(loop_);
        }
        ~Lock() {
            if (loop_ != nullptr) pa_threaded_mainloop_unlock(loop_);
        }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* loop_;
    };

    // ---- the window thread's commands, with the lock held

    std::unique_ptr<Mp3Decoder> replace(std::unique_ptr<Mp3Decoder> decoder) {
        silence();
        status_ = Stopped;
        resumeUs_ = 0;
        noDevice_ = false;
        return std::exchange(decoder_, std::move(decoder));
    }
    bool hasFile() const { return decoder_ != nullptr; }
    State status() const { return status_; }
    long long lengthMs() const { return decoder_ ? decoder_->lengthMs() : 0; }
    bool togglePauseFlag() { return pauseFlag_ = !pauseFlag_; }

    void playFrom(long long fromMs) {
        pauseFlag_ = false;
        if (fromMs < 0) {
            if (status_ == Paused) resume();
            if (status_ == Playing) return;
            start(resumeUs_);
            return;
        }
        decoder_->seekMs(fromMs);
        start(fromMs * 1000);
    }

    void pause() {
        if (status_ != Playing) return;
        status_ = Paused;
        if (output_ == Output::Lost) lostFromUs_ = positionUs(Playing);
        cork(true);
        drainedAtUs_ = 0;  // the device may give back what it held
        lastCheckUs_ = -1;
        cancel(endTimer_);
        cancel(retryTimer_);
    }

    void resume() {
        if (status_ != Paused) return;
        status_ = Playing;
        if (output_ == Output::Lost) {
            lostSinceUs_ = steadyUs();
            armEnd();
            retry();
            return;
        }
        cork(false);
        if (decodedToEnd_) armEnd();
    }

    void stopAndRewind() {
        silence();
        decoder_->seekMs(0);
        resumeUs_ = 0;
        status_ = Stopped;
    }

    std::optional<long long> playingPositionUs() {
        if (status_ != Playing) return std::nullopt;
        return positionUs(Playing);
    }

private:
    enum class Output {
        None,     // nothing plays
        Waiting,  // the server or the stream is being connected
        Running,  // the stream plays
        Lost,     // no server or no device: the song's time runs on the steady clock
    };

    // ---- position and end

    long long endUs() const {
        if (!decodedToEnd_) return decoder_->lengthMs() * 1000;
        return startUs_ + static_cast<long long>(framesWritten_) * 1'000'000 / decoder_->rate();
    }

    // The position the device has played; `asIf` is the status to reckon with.
    long long positionUs(int asIf) {
        switch (output_) {
            case Output::Running: {
                pa_usec_t t = 0;
                if (stream_ != nullptr && pa_stream_get_time(stream_, &t) == 0) {
                    long long at = startUs_ + static_cast<long long>(t);
                    if (decodedToEnd_) at = std::min(at, endUs());
                    lastUs_ = at;
                    lastAtUs_ = steadyUs();
                }
                return lastUs_;
            }
            case Output::Lost: {
                const long long ran = asIf == Playing ? steadyUs() - lostSinceUs_ : 0;
                return std::min(lostFromUs_ + ran, endUs());
            }
            case Output::Waiting:
            case Output::None: break;
        }
        return startUs_;
    }

    // A new stream's reckoning, from `fromUs` on: nothing written to it, nothing drained yet.
    void awaitStreamAt(long long fromUs) {
        startUs_ = lastUs_ = fromUs;
        lastAtUs_ = steadyUs();
        framesWritten_ = 0;
        decodedToEnd_ = false;
        drainedAtUs_ = 0;
        lastCheckUs_ = -1;
        output_ = Output::Waiting;
    }

    void start(long long fromUs) {
        silence();
        status_ = Playing;
        awaitStreamAt(fromUs);
        if (contextReady()) {
            openStream();
        } else if (!connect()) {
            lose(fromUs);
        }
    }

    // Closes the stream and every timer; the song's state stays as it is.
    void silence() {
        closeStream();
        cancel(endTimer_);
        cancel(retryTimer_);
        output_ = Output::None;
    }

    void finish() {
        const long long end = endUs();
        const bool decoded = decodedToEnd_;
        silence();
        if (!decoded) decoder_->seekMs(end / 1000);  // a play from here ends again at once
        status_ = Stopped;
        resumeUs_ = end;
        startUs_ = lastUs_ = end;
        owner_.post(Notice::Ended, owner_.play_.load(), Problem::None);
    }

    void checkEnd() {
        if (status_ != Playing) return;
        const long long at = positionUs(Playing);
        long long left = endUs() - at;
        if (output_ == Output::Running && drainedAtUs_ != 0) {
            // The server has handed the last sample to the device, and the stream's time
            // stands still there: what the device held then has played since.
            left -= steadyUs() - drainedAtUs_;
        }
        // Without word of the drain, a time that has stopped short of the end (it moved less
        // than half as fast as the clock since the last look) means the same.
        const long long now = steadyUs();
        const bool stuck = lastCheckUs_ >= 0 && now - lastCheckAtUs_ >= 5000 &&
                           (at - lastCheckUs_) * 2 < now - lastCheckAtUs_ && left < 100'000;
        lastCheckUs_ = at;
        lastCheckAtUs_ = now;
        if (left <= 1000 || stuck) {
            finish();
            return;
        }
        arm(endTimer_, static_cast<pa_usec_t>(left), &Engine::onEndTimer);
    }

    // The end comes from the stream's time once the last sample is written, or from the
    // steady clock while there is no device.
    void armEnd() {
        if (status_ != Playing) return;
        if (output_ == Output::Lost) {
            checkEnd();
        } else if (decodedToEnd_ && output_ == Output::Running) {
            arm(endTimer_, 1000, &Engine::onEndTimer);
        }
    }

    static void onEndTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
        auto& e = *static_cast<Engine*>(self);
        if (e.output_ == Output::Running && e.stream_ != nullptr) {
            // Fresh timing first: the interpolated time may be up to a second old.
            if (pa_operation* o =
                    pa_stream_update_timing_info(e.stream_, &Engine::onTiming, self)) {
                pa_operation_unref(o);
                return;
            }
        }
        e.checkEnd();
    }

    static void onTiming(pa_stream* s, int, void* self) {
        auto& e = *static_cast<Engine*>(self);
        if (s == e.stream_) e.checkEnd();
    }

    // ---- losing and finding the device

    void lose(long long atUs) {
        if (output_ == Output::Lost) return;
        closeStream();
        cancel(endTimer_);
        output_ = Output::Lost;
        lostFromUs_ = atUs;
        lostSinceUs_ = steadyUs();
        if (!noDevice_) {
            noDevice_ = true;
            owner_.post(Notice::Problem, owner_.opens_.load(), Problem::NoDevice);
        }
        if (status_ == Playing) {
            armEnd();
            arm(retryTimer_, kRetryUs, &Engine::onRetry);
        }
    }

    // Where the song was when the stream went away: it kept playing until then.
    long long lostAtUs() const {
        long long at = lastUs_;
        if (status_ == Playing && output_ == Output::Running) at += steadyUs() - lastAtUs_;
        return std::min(at, endUs());
    }

    void retry() {
        if (output_ != Output::Lost || status_ != Playing) return;
        if (contextReady()) {
            recover();
        } else {
            connect();
        }
        if (output_ == Output::Lost) arm(retryTimer_, kRetryUs, &Engine::onRetry);
    }

    static void onRetry(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
        static_cast<Engine*>(self)->retry();
    }

    // The server is back: the song goes on from where its time has run to.
    void recover() {
        const long long at = positionUs(status_);
        cancel(endTimer_);
        decoder_->seekMs(at / 1000);
        awaitStreamAt(at);
        openStream();
    }

    // ---- the server connection

    bool contextReady() const {
        return context_ != nullptr && pa_context_get_state(context_) == PA_CONTEXT_READY;
    }

    // False when no connection is under way.
    bool connect() {
        if (api_ == nullptr) return false;
        if (context_ != nullptr) {
            const pa_context_state_t state = pa_context_get_state(context_);
            if (PA_CONTEXT_IS_GOOD(state)) return true;
            dropContext();
        }
        context_ = pa_context_new(api_, "Melodane");
        if (context_ == nullptr) return false;
        pa_context_set_state_callback(context_, &Engine::onContextState, this);
        // Never start a server of our own: the desktop's is the device.
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            dropContext();
            return false;
        }
        return true;
    }

    void dropContext() {
        if (context_ == nullptr) return;
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(std::exchange(context_, nullptr));
    }

    static void onContextState(pa_context* c, void* self) {
        auto& e = *static_cast<Engine*>(self);
        if (c != e.context_) return;
        const pa_context_state_t state = pa_context_get_state(c);
        if (state == PA_CONTEXT_READY) {
            if (e.output_ == Output::Waiting && e.stream_ == nullptr) e.openStream();
            if (e.output_ == Output::Lost && e.status_ == Playing) e.recover();
        } else if (!PA_CONTEXT_IS_GOOD(state)) {
            if (e.output_ == Output::Waiting || e.output_ == Output::Running) e.lose(e.lostAtUs());
        }
    }

    // ---- the stream

    void openStream() {
        const pa_sample_spec format{PA_SAMPLE_S16NE, static_cast<uint32_t>(decoder_->rate()),
                                    static_cast<uint8_t>(decoder_->channels())};
        stream_ = pa_stream_new(context_, "Melodane", &format, nullptr);
        if (stream_ == nullptr) {
            lose(startUs_);
            return;
        }
        pa_stream_set_state_callback(stream_, &Engine::onStreamState, this);
        pa_stream_set_write_callback(stream_, &Engine::onWritable, this);
        pa_stream_set_underflow_callback(stream_, &Engine::onUnderflow, this);
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kTargetUs, &format));
        // Playback starts with the first write, whatever the server asked for first.
        attr.prebuf = static_cast<uint32_t>(pa_usec_to_bytes(kStartUs, &format));
        attr.minreq = static_cast<uint32_t>(pa_usec_to_bytes(kRefillUs, &format));
        attr.fragsize = static_cast<uint32_t>(-1);
        corked_ = status_ == Paused;
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING |
                                                          (corked_ ? PA_STREAM_START_CORKED : 0));
        if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0) {
            lose(startUs_);
        }
    }

    void closeStream() {
        if (stream_ == nullptr) return;
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(std::exchange(stream_, nullptr));
    }

    void cork(bool corked) {
        if (stream_ == nullptr || pa_stream_get_state(stream_) != PA_STREAM_READY) return;
        if (corked == corked_) return;
        corked_ = corked;
        if (pa_operation* o = pa_stream_cork(stream_, corked ? 1 : 0, nullptr, nullptr)) {
            pa_operation_unref(o);
        }
    }

    static void onStreamState(pa_stream* s, void* self) {
        auto& e = *static_cast<Engine*>(self);
        if (s != e.stream_) return;
        const pa_stream_state_t state = pa_stream_get_state(s);
        if (state == PA_STREAM_READY) {
            e.output_ = Output::Running;
            e.cancel(e.retryTimer_);
            e.cork(e.status_ == Paused);
            if (e.noDevice_) {
                e.noDevice_ = false;
                e.owner_.post(Notice::Problem, e.owner_.opens_.load(), Problem::None);
            }
        } else if (!PA_STREAM_IS_GOOD(state)) {
            e.lose(e.lostAtUs());
        }
    }

    static void onUnderflow(pa_stream* s, void* self) {
        auto& e = *static_cast<Engine*>(self);
        if (s != e.stream_ || !e.decodedToEnd_ || e.drainedAtUs_ != 0) return;
        e.drainedAtUs_ = steadyUs();
        e.armEnd();
    }

    static void onWritable(pa_stream* s, size_t bytes, void* self) {
        auto& e = *static_cast<Engine*>(self);
        if (s == e.stream_) e.write(bytes);
    }

    void write(size_t bytes) {
        if (decoder_ == nullptr || decodedToEnd_) return;
        const auto frame = static_cast<size_t>(decoder_->frameBytes());
        while (bytes >= frame) {
            void* data = nullptr;
            size_t size = bytes - bytes % frame;
            if (pa_stream_begin_write(stream_, &data, &size) < 0 || data == nullptr) return;
            size -= size % frame;
            size_t done = 0;
            const bool more = decoder_->read(static_cast<unsigned char*>(data), size, done);
            done -= done % frame;
            if (done > 0) {
                pa_stream_write(stream_, data, done, nullptr, 0, PA_SEEK_RELATIVE);
            } else {
                pa_stream_cancel_write(stream_);
            }
            framesWritten_ += done / frame;
            bytes -= std::min(bytes, done);
            if (!more) {
                decodedToEnd_ = true;
                // A song shorter than the buffer must start without filling it.
                if (pa_operation* o = pa_stream_trigger(stream_, nullptr, nullptr)) {
                    pa_operation_unref(o);
                }
                armEnd();
                break;
            }
            if (done == 0) break;
        }
        positionUs(status_);  // keeps the last known position fresh
        // Fresh timing while awake anyway, rather than a timer of the library's own.
        if (pa_operation* o = pa_stream_update_timing_info(stream_, nullptr, nullptr)) {
            pa_operation_unref(o);
        }
    }

    // ---- timers

    void arm(pa_time_event*& event, pa_usec_t inUs, pa_time_event_cb_t callback) {
        if (api_ == nullptr) return;
        struct timeval at {};
        pa_gettimeofday(&at);
        pa_timeval_add(&at, inUs);
        if (event != nullptr) {
            api_->time_restart(event, &at);
        } else {
            event = api_->time_new(api_, &at, callback, this);
        }
    }

    void cancel(pa_time_event*& event) {
        if (event != nullptr && api_ != nullptr) api_->time_free(std::exchange(event, nullptr));
    }

    Mp3Player& owner_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_mainloop_api* api_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_time_event* endTimer_ = nullptr;
    pa_time_event* retryTimer_ = nullptr;

    std::unique_ptr<Mp3Decoder> decoder_;
    State status_ = Stopped;
    bool pauseFlag_ = false;
    long long resumeUs_ = 0;  // where a play from the current position starts when stopped

    Output output_ = Output::None;
    bool corked_ = false;
    bool noDevice_ = false;  // as last told to the window thread
    long long startUs_ = 0;  // the song's position at the stream's first sample
    std::uint64_t framesWritten_ = 0;
    bool decodedToEnd_ = false;
    long long drainedAtUs_ = 0;   // when the server ran out of the last samples
    long long lastCheckUs_ = -1;  // the position at the last look for the end, and when
    long long lastCheckAtUs_ = 0;
    long long lastUs_ = 0;    // the position last read from the stream,
    long long lastAtUs_ = 0;  // and when, on the steady clock
    long long lostFromUs_ = 0;
    long long lostSinceUs_ = 0;
};

// ---------------------------------------------------------------- player

Mp3Player::Mp3Player(AudioSystem& audio)
    : audio_(audio), engine_(std::make_unique<Engine>(*this)) {}

Mp3Player::~Mp3Player() = default;

bool Mp3Player::open(const std::string& path) {
    std::unique_ptr<Mp3Decoder> decoder =
        audio_.ready() ? Mp3Decoder::open(path, lengths_) : nullptr;
    const bool opened = decoder != nullptr;
    std::unique_ptr<Mp3Decoder> closed;  // freed after the lock
    {
        const Engine::Lock lock(*engine_);
        ++play_;
        ++opens_;
        closed = engine_->replace(std::move(decoder));
    }
    problem_ = opened ? Problem::None : Problem::CannotOpen;
    return opened;
}

platform::MediaPlayer::Problem Mp3Player::problem() const { return problem_; }

bool Mp3Player::play(long long fromMs) {
    const Engine::Lock lock(*engine_);
    if (!engine_->hasFile()) return false;
    ++play_;
    engine_->playFrom(fromMs);
    return true;
}

bool Mp3Player::pauseToggle() {
    const Engine::Lock lock(*engine_);
    const bool pausing = engine_->togglePauseFlag();
    if (!engine_->hasFile()) return false;
    const int before = engine_->status();
    ++play_;
    if (pausing) {
        engine_->pause();
    } else {
        engine_->resume();
    }
    return engine_->status() != before;
}

bool Mp3Player::stop() {
    const Engine::Lock lock(*engine_);
    if (!engine_->hasFile()) return false;
    ++play_;
    engine_->stopAndRewind();
    return true;
}

platform::MediaPlayer::State Mp3Player::state() {
    const Engine::Lock lock(*engine_);
    return engine_->hasFile() ? engine_->status() : Other;
}

int Mp3Player::lengthSeconds() {
    const Engine::Lock lock(*engine_);
    return static_cast<int>(engine_->lengthMs() / 1000);
}

std::optional<Mp3Player::Played> Mp3Player::played() const {
    const Engine::Lock lock(*engine_);
    const auto at = engine_->playingPositionUs();
    if (!at) return std::nullopt;
    return Played{play_.load(), *at};
}

void Mp3Player::post(Notice notice, std::uint64_t play, Problem problem) {
    QMetaObject::invokeMethod(
        &receiver_, [this, notice, play, problem] { deliver(notice, play, problem); },
        Qt::QueuedConnection);
}

void Mp3Player::deliver(Notice notice, std::uint64_t play, Problem problem) {
    if (notice == Notice::Ended) {
        if (play == play_.load() && onEnded) onEnded();
        return;
    }
    if (play != opens_.load() || problem_ == problem) return;
    problem_ = problem;
    if (onProblemChanged) onProblemChanged();
}

}  // namespace melodane::linux_backend
