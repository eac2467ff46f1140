#include "platform/sound/sound_engine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/sound/mp3_file.h"

namespace melodane::sound {

namespace {

constexpr std::uint64_t kNoFade = std::numeric_limits<std::uint64_t>::max();
constexpr std::size_t kChunkFrames = 1152;

// One writer, one reader, no lock: the decoder side writes, the output's thread reads.
class SampleRing {
public:
    explicit SampleRing(std::size_t capacity) : samples_(capacity + 1) {}

    std::size_t size() const {
        const std::size_t head = head_.load(std::memory_order_acquire);
        const std::size_t tail = tail_.load(std::memory_order_acquire);
        return head >= tail ? head - tail : head + samples_.size() - tail;
    }
    std::size_t space() const { return samples_.size() - 1 - size(); }

    std::size_t write(std::span<const std::int16_t> in) {
        const std::size_t n = std::min(in.size(), space());
        const std::size_t head = walk(head_.load(std::memory_order_relaxed), n,
                                      [&](std::size_t i, std::size_t at) { samples_[at] = in[i]; });
        head_.store(head, std::memory_order_release);
        return n;
    }

    std::size_t read(std::span<std::int16_t> out) {
        const std::size_t n = std::min(out.size(), size());
        const std::size_t tail =
            walk(tail_.load(std::memory_order_relaxed), n,
                 [&](std::size_t i, std::size_t at) { out[i] = samples_[at]; });
        tail_.store(tail, std::memory_order_release);
        return n;
    }

private:
    // Visits `n` places of the ring from `at`, past its end to its start; the place after.
    template <typename Visit>
    std::size_t walk(std::size_t at, std::size_t n, Visit visit) {
        for (std::size_t i = 0; i < n; ++i) {
            visit(i, at);
            at = at + 1 == samples_.size() ? 0 : at + 1;
        }
        return at;
    }

    std::vector<std::int16_t> samples_;
    std::atomic<std::size_t> head_{0};
    std::atomic<std::size_t> tail_{0};
};

// The feeder thread's wake-up. MinGW-w64 10's libstdc++ (GCC 12) builds std::binary_semaphore on
// a spinning wait that under Wine 8.0 was seen to miss a release and never return; a condition
// variable behaves the same on every system.
class Signal {
public:
    void release() {
        {
            const std::lock_guard lock(mutex_);
            set_ = true;
        }
        changed_.notify_one();
    }
    void acquire() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return set_; });
        set_ = false;
    }
    bool try_acquire_for(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, timeout, [this] { return set_; })) return false;
        set_ = false;
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool set_ = false;
};

// A level change ramps this long, too short to hear as a fade and long enough not to click.
constexpr long kLevelRampMs = 20;
// The meter's blocks: 5 ms each; the peak is of the last 100 ms, the loudness of the last 3 s.
constexpr long kMeterBlocksPerSecond = 200;
constexpr std::size_t kPeakBlocks = kMeterBlocksPerSecond / 10;
constexpr std::size_t kLoudnessBlocks = kMeterBlocksPerSecond * 3;
constexpr std::size_t kMeterRing = 1024;  // beyond the loudness and what the device holds ahead

double amplitudeOf(double db) { return std::pow(10.0, db / 20.0); }

// The gain the output's thread ramps from where it is to where the window thread wants it.
// The output's thread's alone.
class Ramp {
public:
    explicit Ramp(double db) : fromDb_(db), toDb_(db) {}

    void moveTo(double db, std::uint64_t frames, bool even) {
        fromDb_ = currentDb();
        toDb_ = db;
        length_ = frames;
        done_ = 0;
        even_ = even;
    }
    bool moving() const { return done_ < length_; }
    double targetDb() const { return toDb_; }
    double amplitude() const {
        if (!moving()) return amplitudeOf(toDb_);
        const double t = static_cast<double>(done_) / static_cast<double>(length_);
        if (even_) return amplitudeOf(fromDb_ + (toDb_ - fromDb_) * t);
        const double from = amplitudeOf(fromDb_);
        return from + (amplitudeOf(toDb_) - from) * t;
    }
    void step() {
        if (moving()) ++done_;
    }

private:
    double currentDb() const {
        const double a = amplitude();
        return a > 0.0 ? 20.0 * std::log10(a) : platform::MediaPlayer::kFloorDb;
    }

    double fromDb_;
    double toDb_;
    std::uint64_t length_ = 0;
    std::uint64_t done_ = 0;
    bool even_ = true;
};

// A fade's gain a fraction `t` of the way through it.
double fadeGain(double t, bool even) {
    if (t >= 1.0) return 0.0;
    if (!even) return 1.0 - t;
    return amplitudeOf(platform::MediaPlayer::kFloorDb * t);
}

}  // namespace

// What the window thread wants of the gain; the output's thread ramps to it.
struct GainTargets {
    std::atomic<double> levelDb{0.0};
    std::atomic<double> dipDb{0.0};  // 0 while not dipped
    std::atomic<int> dipMs{0};
    std::atomic<bool> even{true};
    std::atomic<std::uint32_t> version{0};  // written last

    void changed() { version.fetch_add(1, std::memory_order_release); }
};

// What the device was given, block by block, for the meter: written by the output's thread,
// read by the window thread for the blocks the device has played.
struct MeterBlock {
    std::atomic<std::uint64_t> stamp{0};  // the block's number + 1, once it is whole
    std::atomic<int> peak{0};
    std::atomic<double> power{0.0};  // the sum over its frames of the mean square, full scale 1
};

// One open file: the decoder, and the walk for its exact length beside it.
struct Track {
    std::unique_ptr<SoundFile> file;
    SampleFormat format;
    long long estimateMs = 0;
    float songGain = 1.0F;        // the levelling of this song, fixed at its open
    std::mutex decoding;          // the decoder is read by one side at a time
    std::uint64_t nextFrame = 0;  // where the decoder reads next; under `decoding`
    std::atomic<long long> exactMs{-1};
    std::atomic<bool> cancel{false};
    std::atomic<bool> walked{false};
    std::thread walker;

    Track() = default;
    Track(const Track&) = delete;
    Track& operator=(const Track&) = delete;
    ~Track() {
        cancel = true;
        if (walker.joinable()) walker.join();
    }

    void walk() {
        if (const auto ms = file->exactLengthMs(cancel)) exactMs = *ms;
        walked = true;
    }
};

// One run of the output: from a play (or a reopen after a lost device) to the stop, the end,
// or the next command. The output's thread sees only this.
struct Session final : SoundOutput::Listener {
    Session(SoundEngine::Impl& owner, std::shared_ptr<Track> file, std::uint64_t from,
            std::size_t ringSamples, const GainTargets& targets)
        : engine(owner),
          track(std::move(file)),
          startFrame(from),
          ring(ringSamples),
          gains(targets),
          seenGains(targets.version.load(std::memory_order_acquire)),
          level(targets.levelDb.load()),
          dip(targets.dipDb.load()),
          meterBlockFrames(
              static_cast<std::uint64_t>(std::max(1L, track->format.rate / kMeterBlocksPerSecond))),
          meterBlocks(kMeterRing) {}

    std::size_t pull(std::span<std::int16_t> out) override;
    void drained() override;
    void lost() override;
    void defaultChanged() override;

    SoundEngine::Impl& engine;
    std::shared_ptr<Track> track;
    const std::uint64_t startFrame;  // the song's frame at the output's first
    bool afterLoss = false;          // opened again once a lost device was back
    SampleRing ring;

    // Written by whoever decodes, read by the output's thread.
    std::atomic<bool> sourceEnded{false};
    std::atomic<bool> sourceFailed{false};
    bool seeked = false;  // under the track's `decoding`

    // The output's thread's counts, in the output's frames.
    std::atomic<std::uint64_t> handed{0};   // every frame given, silence too
    std::atomic<std::uint64_t> silent{0};   // frames of silence where the decoder fell behind
    std::atomic<std::uint64_t> decoded{0};  // frames of the song given

    // The fade: set by the window thread (length first), read by the output's thread.
    std::atomic<std::uint64_t> fadeFrames{0};
    std::atomic<std::uint64_t> fadeStart{kNoFade};
    std::atomic<bool> fadeEven{true};

    // The level and the dip, as the output's thread has them; a new session starts where the
    // window thread wants them, so that a dip holds into the next song.
    const GainTargets& gains;
    std::uint32_t seenGains;
    Ramp level;
    Ramp dip;

    // The meter: the block being summed is the output's thread's.
    const std::uint64_t meterBlockFrames;
    std::vector<MeterBlock> meterBlocks;
    std::uint64_t meterBlock = 0;
    std::uint64_t meterFrames = 0;
    int meterPeak = 0;
    double meterPower = 0.0;

    // Flags for the window thread.
    std::atomic<bool> isDrained{false};
    std::atomic<bool> isLost{false};
    std::atomic<bool> defaultMoved{false};
    std::atomic<bool> fadeDone{false};

    double fadeAt(std::uint64_t frame) const {
        const std::uint64_t start = fadeStart.load(std::memory_order_acquire);
        if (start == kNoFade || frame < start) return 1.0;
        const std::uint64_t length = fadeFrames.load(std::memory_order_relaxed);
        if (frame - start >= length) return 0.0;
        return fadeGain(static_cast<double>(frame - start) / static_cast<double>(length),
                        fadeEven.load(std::memory_order_relaxed));
    }

    // The output's thread: the ramps set out for the window thread's latest wish.
    void followGains() {
        const std::uint32_t version = gains.version.load(std::memory_order_acquire);
        if (version == seenGains) return;
        seenGains = version;
        const bool even = gains.even.load();
        const auto rate = static_cast<std::uint64_t>(track->format.rate);
        if (const double db = gains.levelDb.load(); db != level.targetDb()) {
            level.moveTo(db, rate * kLevelRampMs / 1000, false);
        }
        if (const double db = gains.dipDb.load(); db != dip.targetDb()) {
            const auto ms = static_cast<std::uint64_t>(std::max(0, gains.dipMs.load()));
            dip.moveTo(db, rate * ms / 1000, even);
        }
    }

    void applyGain(std::span<std::int16_t> out, std::size_t frames, std::uint64_t first);
    void measure(std::span<const std::int16_t> out, std::size_t frames);
};

class SoundEngine::Impl {
public:
    Impl(SoundOutput& output, std::function<void()> wake, Options options,
         std::unique_ptr<SoundFiles> files)
        : output_(output),
          wake_(std::move(wake)),
          options_(options),
          files_(files ? std::move(files) : std::make_unique<Mp3Files>()) {
        if (options_.threads) feeder_ = std::thread([this] { feed(); });
    }

    ~Impl() {
        closeSession();
        quit_ = true;
        requestFeed();
        if (feeder_.joinable()) feeder_.join();
        track_.reset();
    }

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    SoundEngine* owner = nullptr;

    // ---- any thread

    void wake() {
        if (!wakePending_.exchange(true)) wake_();
    }

    void requestFeed() {
        if (!feedRequested_.exchange(true)) feedNeeded_.release();
    }

    bool threads() const { return options_.threads; }

    // Decodes ahead into the session's ring until it is full or the sound has ended.
    void fill(Session& s) {
        Track& t = *s.track;
        const std::lock_guard lock(t.decoding);
        if (!s.seeked) {
            if (t.nextFrame != s.startFrame) t.file->seekFrame(s.startFrame);
            t.nextFrame = s.startFrame;
            s.seeked = true;
        }
        const auto channels = static_cast<std::size_t>(t.format.channels);
        std::array<std::int16_t, kChunkFrames * 2> chunk{};
        while (!s.sourceEnded.load() && s.ring.space() >= kChunkFrames * channels &&
               !quit_.load()) {
            const auto got =
                t.file->read(std::span<std::int16_t>(chunk.data(), kChunkFrames * channels));
            t.nextFrame += got.frames;
            s.ring.write(std::span<const std::int16_t>(chunk.data(), got.frames * channels));
            if (got.status == SoundFile::Status::Failed) s.sourceFailed = true;
            if (got.status != SoundFile::Status::More) s.sourceEnded = true;
            // Someone else's turn if a newer play has come meanwhile.
            if (options_.threads && !isCurrent(s)) break;
        }
    }

    // ---- the window thread

    bool open(const std::string& path) {
        ++play_;
        closeSession();
        track_.reset();  // the old walk is cancelled and waited for
        status_ = Stopped;
        pauseFlag_ = false;
        resumeFrame_ = 0;
        lost_ = false;
        lengthAnnounced_ = false;
        // The device's side of a start begins while the file is opened and decoded.
        output_.prepare(deviceToOpen());
        std::unique_ptr<SoundFile> file = files_->open(path);
        problem_ = file ? Problem::None : Problem::CannotOpen;
        failureReason_ = file ? std::string() : files_->failureReason();
        if (!file) return false;
        auto track = std::make_shared<Track>();
        track->format = file->format();
        track->estimateMs = file->estimatedLengthMs();
        track->songGain = songGain_;
        track->file = std::move(file);
        track_ = std::move(track);
        // The walk starts with the play, or on the window thread's next pass if none comes.
        if (options_.threads) wake();
        return true;
    }

    void setSongGainDb(double db) { songGain_ = static_cast<float>(std::pow(10.0, db / 20.0)); }

    bool play(long long fromMs) {
        if (!track_) return false;
        ++play_;
        pauseFlag_ = false;
        endFade();
        if (fromMs < 0) {
            if (status_ == Paused) {
                resume();
                return true;
            }
            if (status_ == Playing) return true;
            return start(resumeFrame_);
        }
        const auto frame = static_cast<std::uint64_t>(fromMs) *
                           static_cast<std::uint64_t>(track_->format.rate) / 1000;
        return start(frame);
    }

    // A fade holds with the sound: the pause keeps the level it reached, the continue goes on
    // with the fade to its end.
    bool pauseToggle() {
        pauseFlag_ = !pauseFlag_;
        if (!track_) return false;
        ++play_;
        if (pauseFlag_) {
            if (status_ != Playing) return true;
            status_ = Paused;
            if (session_ && !lost_) output_.pause(true);
        } else if (status_ == Paused) {
            resume();
        }
        return true;
    }

    bool stop() {
        if (!track_) return false;
        ++play_;
        endFade();
        closeSession();
        lost_ = false;
        status_ = Stopped;
        resumeFrame_ = 0;
        return true;
    }

    State state() const { return track_ ? status_ : Other; }

    // The walked length only once the window thread has taken its notice, so that the logic
    // never sees the length change between two of its own reads.
    long long lengthMs() const {
        if (!track_) return 0;
        const long long exact = lengthAnnounced_ ? track_->exactMs.load() : -1;
        return exact >= 0 ? exact : track_->estimateMs;
    }

    Problem problem() const { return problem_; }
    const std::string& failureReason() const { return failureReason_; }

    bool fadeOut(int ms) {
        if (!track_ || status_ != Playing || !session_ || lost_) return false;
        const auto frames = static_cast<std::uint64_t>(std::max(0, ms)) *
                            static_cast<std::uint64_t>(track_->format.rate) / 1000;
        session_->fadeFrames.store(frames, std::memory_order_relaxed);
        session_->fadeEven.store(gains_.even.load(), std::memory_order_relaxed);
        session_->fadeStart.store(session_->handed.load(), std::memory_order_release);
        fading_ = true;
        return true;
    }

    void setFadeCurve(FadeCurve curve) {
        gains_.even = curve == FadeCurve::Even;
        gains_.changed();
    }
    void setLevel(double db) {
        gains_.levelDb = std::clamp(db, kFloorDb, 0.0);
        gains_.changed();
    }
    void setDip(bool on, double db, int ms) {
        gains_.dipMs = std::max(0, ms);
        gains_.dipDb = on ? std::clamp(db, kFloorDb, 0.0) : 0.0;
        gains_.changed();
    }

    std::optional<Meter> meter() const {
        if (!track_ || status_ != Playing || !session_ || lost_) return std::nullopt;
        const Session& s = *session_;
        const std::uint64_t whole = output_.framesPlayed() / s.meterBlockFrames;
        int peak = 0;
        double power = 0.0;
        std::uint64_t blocks = 0;
        for (std::uint64_t b = whole - std::min<std::uint64_t>(whole, kLoudnessBlocks); b < whole;
             ++b) {
            const MeterBlock& m = s.meterBlocks[b % kMeterRing];
            if (m.stamp.load(std::memory_order_acquire) != b + 1) continue;
            if (whole - b <= kPeakBlocks) peak = std::max(peak, m.peak.load());
            power += m.power.load();
            ++blocks;
        }
        Meter reading;
        if (peak > 0) reading.peakDb = std::max(kFloorDb, 20.0 * std::log10(peak / 32768.0));
        if (blocks > 0 && power > 0.0) {
            const double mean = power / static_cast<double>(blocks * s.meterBlockFrames);
            reading.loudnessDb = std::max(kFloorDb, 10.0 * std::log10(mean));
        }
        return reading;
    }

    std::vector<std::string> outputs() { return output_.devices(); }
    void setOutput(const std::string& name) { device_ = name; }
    std::string shownAs(const std::string& name) {
        const std::vector<std::string> shown = output_.devices();  // before the ids it lists
        return platform::findOutput(name, shown, output_.deviceIds());
    }
    // The device to open: the chosen one by the name the output knows it by; a name that
    // stands for no device present goes to the output as it is, which plays on the default.
    std::string deviceToOpen() {
        if (device_.empty()) return device_;
        std::string shown = shownAs(device_);
        return shown.empty() ? device_ : shown;
    }

    std::optional<Played> played() const {
        if (!track_ || status_ != Playing) return std::nullopt;
        // Back, but nothing heard of it yet (a device under Wine may take seconds to start, or
        // fail again): still held.
        const bool held = lost_ || (session_ && session_->afterLoss && output_.framesPlayed() == 0);
        return Played{play_, framesToUs(positionFrame()), held};
    }

    void deliver() {
        wakePending_ = false;
        startWalk();
        const std::uint64_t play = play_;
        if (track_ && track_->walked.load() && !lengthAnnounced_) {
            lengthAnnounced_ = true;
            const long long exact = track_->exactMs.load();
            if (exact >= 0 && exact / 1000 != track_->estimateMs / 1000) {
                if (owner->onLengthKnown) owner->onLengthKnown();
            }
        }
        if (play != play_) return;  // a handler replaced the sound: the rest is of the old one
        if (session_ && session_->isLost.load() && !lost_) {
            if (fading_) {
                endFadeNow();
                return;
            }
            loseDevice();
        }
        if (session_ && session_->defaultMoved.exchange(false) && device_.empty()) {
            if (fading_) {
                endFadeNow();
                return;
            }
            reopen();
        }
        if (session_ && fading_ && session_->fadeDone.load()) {
            fading_ = false;
            if (owner->onFadeEnded) owner->onFadeEnded();
            if (play != play_) return;
        }
        if (session_ && status_ == Playing && session_->isDrained.load()) finish();
        if (lost_ && retryDue_.exchange(false) && status_ == Playing) retry();
    }

    void runPendingWork() {
        if (track_ && !track_->walked.load()) {
            track_->walk();
            wake();
        }
        if (lost_) {
            retryDue_ = true;
            wake();
        }
    }

    SoundOutput& output() { return output_; }

private:
    bool isCurrent(const Session& s) {
        const std::lock_guard lock(current_);
        return published_.get() == &s;
    }

    long long framesToUs(std::uint64_t frames) const {
        return static_cast<long long>(frames * 1'000'000 /
                                      static_cast<std::uint64_t>(track_->format.rate));
    }

    // Where the listener is in the song, in frames.
    std::uint64_t positionFrame() const {
        if (lost_ || !session_) return resumeFrame_;
        const std::uint64_t playedFrames = output_.framesPlayed();
        const std::uint64_t gaps = std::min(playedFrames, session_->silent.load());
        return session_->startFrame + playedFrames - gaps;
    }

    std::size_t ringSamples() const {
        const auto frames = static_cast<std::size_t>(track_->format.rate) *
                            static_cast<std::size_t>(std::max(options_.bufferMs, 50)) / 1000;
        return std::max(frames, kChunkFrames * 2) *
               static_cast<std::size_t>(track_->format.channels);
    }

    // A session from this frame on, with the output opened for it; false without a device.
    bool openSession(std::uint64_t frame, bool paused) {
        auto session = std::make_shared<Session>(*this, track_, frame, ringSamples(), gains_);
        prefill(*session);
        publish(session);
        if (options_.threads) requestFeed();
        const bool opened = output_.open(deviceToOpen(), track_->format, *session, paused);
        startWalk();
        if (!opened) {
            publish(nullptr);
            return false;
        }
        session_ = std::move(session);
        // After every play the output holds no stream but this one: any other would be a
        // stream lost on the system's side.
        if (output_.spareStreams() > 0) output_.dropSpareStreams();
        return true;
    }

    // The walk for the exact length, begun once the output has been asked to play (or after
    // an open that no play followed): a new thread costs a start a moment it need not wait for.
    void startWalk() {
        if (!options_.threads || !track_ || track_->walker.joinable()) return;
        Track* raw = track_.get();
        track_->walker = std::thread([this, raw] {
            raw->walk();
            wake();
        });
    }

    // The first frames at once, so that the device's first pull finds sound rather than
    // the silence of a decoder not yet woken. Not ahead of what was decoded (a seek there may
    // read far into the file), and only when the decoder thread is not reading.
    void prefill(Session& s) {
        if (!options_.threads) return;
        Track& t = *s.track;
        std::unique_lock lock(t.decoding, std::try_to_lock);
        if (!lock.owns_lock() || s.startFrame > t.nextFrame) return;
        // Back into what was decoded (a continue, a replay) the decoder's index has the place,
        // and the seek reads no more than the frame there.
        if (s.startFrame != t.nextFrame) {
            t.file->seekFrame(s.startFrame);
            t.nextFrame = s.startFrame;
        }
        s.seeked = true;
        const auto channels = static_cast<std::size_t>(t.format.channels);
        // As much as an output asks for at first (a sound server, its whole target buffer),
        // within the ring: a millisecond of decoding.
        const std::size_t frames =
            std::min(static_cast<std::size_t>(t.format.rate) / 4, s.ring.space() / channels);
        std::vector<std::int16_t> chunk(frames * channels);
        const auto got = t.file->read(chunk);
        t.nextFrame += got.frames;
        s.ring.write(std::span<const std::int16_t>(chunk.data(), got.frames * channels));
        if (got.status == SoundFile::Status::Failed) s.sourceFailed = true;
        if (got.status != SoundFile::Status::More) s.sourceEnded = true;
    }

    bool start(std::uint64_t frame) {
        closeSession();
        lost_ = false;
        const long long exact = track_->exactMs.load();
        if (exact >= 0 &&
            framesToUs(frame) >= exact * 1000) {  // nothing left to play: at the end already
            status_ = Stopped;
            resumeFrame_ = frame;
            return true;
        }
        if (!openSession(frame, false)) {
            status_ = Stopped;
            resumeFrame_ = frame;
            setProblem(Problem::NoDevice, false, deviceFailure());
            return false;
        }
        status_ = Playing;
        setProblem(Problem::None, false);
        return true;
    }

    void resume() {
        status_ = Playing;
        if (lost_) {
            retryDue_ = true;
            wake();
            return;
        }
        if (!session_) return;
        output_.pause(false);
        // The device played its last sample before the pause: the end is due now.
        if (session_->isDrained.load()) wake();
    }

    void closeSession() {
        if (session_) output_.close();
        session_.reset();
        publish(nullptr);
    }

    void publish(std::shared_ptr<Session> s) {
        const std::lock_guard lock(current_);
        published_ = std::move(s);
    }

    // The device went or changed while the song faded out: the operator asked for the stop,
    // so it comes now, rather than the song coming back at full level when a device answers.
    void endFadeNow() {
        fading_ = false;
        if (owner->onFadeEnded) {
            owner->onFadeEnded();
        } else {
            stop();
        }
    }

    void endFade() {
        fading_ = false;
        if (session_) session_->fadeStart.store(kNoFade, std::memory_order_release);
    }

    // `reason`: the system's words for it, for the log.
    void setProblem(Problem p, bool announce, std::string reason = {}) {
        if (problem_ == p) return;
        problem_ = p;
        failureReason_ = std::move(reason);
        if (announce && owner->onProblemChanged) owner->onProblemChanged();
    }

    void finish() {
        const bool failed = session_->sourceFailed.load();
        const std::uint64_t end = session_->startFrame + session_->decoded.load();
        closeSession();
        fading_ = false;
        status_ = Stopped;
        resumeFrame_ = end;
        if (failed) {
            // Said as a file that does not open is; the chain goes on at the next tick.
            track_.reset();
            setProblem(Problem::CannotOpen, true);
            return;
        }
        if (owner->onEnded) owner->onEnded();
    }

    // The output and the system's words for its failure, asked before the output is closed.
    std::string deviceFailure() const {
        std::string words = device_.empty() ? "the default output" : "output " + device_;
        if (const std::string reason = output_.failureReason(); !reason.empty()) {
            words += ": " + reason;
        }
        return words;
    }

    void loseDevice() {
        resumeFrame_ = positionFrame();
        std::string reason = deviceFailure();
        // Frames the device never played are decoded again from here.
        closeSession();
        lost_ = true;
        setProblem(Problem::NoDevice, true, std::move(reason));
        if (status_ == Playing) armRetry();
    }

    void armRetry() {
        retryArmed_ = true;
        if (options_.threads) requestFeed();  // the decoder thread times the retry
    }

    void retry() {
        if (openSession(resumeFrame_, false)) {
            session_->afterLoss = true;
            lost_ = false;
            retryArmed_ = false;
            setProblem(Problem::None, true);
        } else {
            armRetry();
        }
    }

    void reopen() {
        const std::uint64_t at = positionFrame();
        const bool paused = status_ == Paused;
        closeSession();
        fading_ = false;
        if (!openSession(at, paused)) {
            resumeFrame_ = at;
            lost_ = true;
            setProblem(Problem::NoDevice, true, deviceFailure());
            if (status_ == Playing) armRetry();
        }
    }

    // The feeder thread: decodes ahead of the output, and times the retries of a lost device.
    void feed() {
        while (!quit_.load()) {
            if (retryArmed_.load()) {
                const bool woken =
                    feedNeeded_.try_acquire_for(std::chrono::milliseconds(options_.retryMs));
                if (!woken && retryArmed_.exchange(false)) {
                    retryDue_ = true;
                    wake();
                    continue;
                }
            } else {
                feedNeeded_.acquire();
            }
            feedRequested_ = false;
            std::shared_ptr<Session> s;
            {
                const std::lock_guard lock(current_);
                s = published_;
            }
            if (s) fill(*s);
        }
    }

    SoundOutput& output_;
    std::function<void()> wake_;
    Options options_;
    std::unique_ptr<SoundFiles> files_;

    // The window thread's.
    std::shared_ptr<Track> track_;
    std::shared_ptr<Session> session_;
    State status_ = Stopped;
    bool pauseFlag_ = false;
    std::uint64_t resumeFrame_ = 0;  // where a play from the current position starts
    bool lost_ = false;              // the device went away while a song was on
    bool fading_ = false;
    bool lengthAnnounced_ = false;
    Problem problem_ = Problem::None;
    std::string failureReason_;  // the system's words for problem_
    std::string device_;
    std::uint64_t play_ = 0;
    GainTargets gains_;

    // Shared with the feeder.
    std::mutex current_;
    std::shared_ptr<Session> published_;
    Signal feedNeeded_;
    std::atomic<bool> feedRequested_{false};
    std::atomic<bool> retryArmed_{false};
    std::atomic<bool> retryDue_{false};
    std::atomic<bool> quit_{false};
    std::atomic<bool> wakePending_{false};
    std::thread feeder_;
    float songGain_ = 1.0F;  // for the next open
};

// ---------------------------------------------------------------- the output's thread

std::size_t Session::pull(std::span<std::int16_t> out) {
    const auto channels = static_cast<std::size_t>(track->format.channels);
    const std::size_t want = out.size() / channels;
    if (!engine.threads() && ring.size() < want * channels) engine.fill(*this);
    std::size_t got = ring.read(out.subspan(0, want * channels)) / channels;
    const bool ended = got < want && sourceEnded.load() && ring.size() == 0;
    std::size_t given = got;
    if (got < want && !ended) {
        // The decoder fell behind (a slow disk, or a first pull larger than what was ready):
        // silence, which the position leaves out. At the start it goes before the sound, so
        // that the song begins a moment later rather than with a break.
        const auto have = static_cast<std::ptrdiff_t>(got * channels);
        const auto all = static_cast<std::ptrdiff_t>(want * channels);
        if (handed.load(std::memory_order_relaxed) == 0) {
            std::copy_backward(out.begin(), out.begin() + have, out.begin() + all);
            std::fill(out.begin(), out.begin() + (all - have), std::int16_t{0});
        } else {
            std::fill(out.begin() + have, out.begin() + all, std::int16_t{0});
        }
        silent += want - got;
        given = want;
    }
    const std::uint64_t first = handed.load(std::memory_order_relaxed);
    applyGain(out, given, first);
    measure(out, given);
    if (fadeStart.load(std::memory_order_acquire) != kNoFade) {
        const std::uint64_t end = fadeStart.load() + fadeFrames.load();
        if (end != kNoFade && engine.output().framesPlayed() >= end && !fadeDone.exchange(true)) {
            engine.wake();
        }
    }
    handed.store(first + given, std::memory_order_relaxed);
    decoded += got;
    if (engine.threads() && ring.size() < ring.space()) engine.requestFeed();
    return given;
}

void Session::applyGain(std::span<std::int16_t> out, std::size_t frames, std::uint64_t first) {
    followGains();
    const auto channels = static_cast<std::size_t>(track->format.channels);
    const bool fading = fadeStart.load(std::memory_order_acquire) != kNoFade;
    // The levelling may raise a quiet song, so a sample can pass full scale: it is clipped.
    const double song = track->songGain;
    const auto scaled = [](std::int16_t sample, double g) {
        return static_cast<std::int16_t>(std::clamp(std::lround(sample * g), -32768L, 32767L));
    };
    if (!fading && !level.moving() && !dip.moving()) {
        // Today's path, sample for sample, at the full level.
        if (level.targetDb() == 0.0 && dip.targetDb() == 0.0 && song == 1.0) return;
        const double g = level.amplitude() * dip.amplitude() * song;
        for (std::size_t i = 0; i < frames * channels; ++i) out[i] = scaled(out[i], g);
        return;
    }
    for (std::size_t f = 0; f < frames; ++f) {
        const double g = level.amplitude() * dip.amplitude() * fadeAt(first + f) * song;
        level.step();
        dip.step();
        for (std::size_t c = 0; c < channels; ++c) {
            auto& sample = out[f * channels + c];
            sample = scaled(sample, g);
        }
    }
}

void Session::measure(std::span<const std::int16_t> out, std::size_t frames) {
    const auto channels = static_cast<std::size_t>(track->format.channels);
    for (std::size_t f = 0; f < frames; ++f) {
        double square = 0.0;
        for (std::size_t c = 0; c < channels; ++c) {
            const int sample = out[f * channels + c];
            meterPeak = std::max(meterPeak, sample < 0 ? -sample : sample);
            const double x = sample / 32768.0;
            square += x * x;
        }
        meterPower += square / static_cast<double>(channels);
        if (++meterFrames < meterBlockFrames) continue;
        MeterBlock& m = meterBlocks[meterBlock % kMeterRing];
        m.stamp.store(0, std::memory_order_release);
        m.peak.store(meterPeak, std::memory_order_relaxed);
        m.power.store(meterPower, std::memory_order_relaxed);
        m.stamp.store(meterBlock + 1, std::memory_order_release);
        ++meterBlock;
        meterFrames = 0;
        meterPeak = 0;
        meterPower = 0.0;
    }
}

void Session::drained() {
    isDrained = true;
    engine.wake();
}

void Session::lost() {
    isLost = true;
    engine.wake();
}

void Session::defaultChanged() {
    defaultMoved = true;
    engine.wake();
}

// ---------------------------------------------------------------- the player

SoundEngine::SoundEngine(SoundOutput& output, std::function<void()> wake, Options options,
                         std::unique_ptr<SoundFiles> files)
    : impl_(std::make_unique<Impl>(output, std::move(wake), options, std::move(files))) {
    impl_->owner = this;
}

SoundEngine::SoundEngine(SoundOutput& output, std::function<void()> wake)
    : SoundEngine(output, std::move(wake), Options{}) {}

SoundEngine::~SoundEngine() = default;

bool SoundEngine::open(const std::string& path) { return impl_->open(path); }
bool SoundEngine::play(long long fromMs) { return impl_->play(fromMs); }
bool SoundEngine::pauseToggle() { return impl_->pauseToggle(); }
bool SoundEngine::stop() { return impl_->stop(); }
platform::MediaPlayer::State SoundEngine::state() { return impl_->state(); }
int SoundEngine::lengthSeconds() { return static_cast<int>(impl_->lengthMs() / 1000); }
platform::MediaPlayer::Problem SoundEngine::problem() const { return impl_->problem(); }
std::string SoundEngine::failureReason() const { return impl_->failureReason(); }
bool SoundEngine::fadeOut(int ms) { return impl_->fadeOut(ms); }
void SoundEngine::setSongGainDb(double db) { impl_->setSongGainDb(db); }
std::vector<std::string> SoundEngine::outputs() { return impl_->outputs(); }
void SoundEngine::setFadeCurve(FadeCurve curve) { impl_->setFadeCurve(curve); }
void SoundEngine::setLevel(double db) { impl_->setLevel(db); }
void SoundEngine::setDip(bool on, double db, int ms) { impl_->setDip(on, db, ms); }
std::optional<platform::MediaPlayer::Meter> SoundEngine::meter() const { return impl_->meter(); }
void SoundEngine::setOutput(const std::string& name) { impl_->setOutput(name); }
std::string SoundEngine::outputShownAs(const std::string& name) { return impl_->shownAs(name); }
void SoundEngine::deliver() { impl_->deliver(); }
std::optional<SoundEngine::Played> SoundEngine::played() const { return impl_->played(); }
void SoundEngine::runPendingWork() { impl_->runPendingWork(); }

}  // namespace melodane::sound
