// The engine with its threads running against a device with a thread of its own: what
// ThreadSanitizer checks (make test-sound-tsan), and that the hand-over between the threads
// loses no sample and no notice.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/sound/sound_engine.h"
#include "tests/sound/fake_sound.h"

namespace melodane::sound {
namespace {

using platform::MediaPlayer;
using testing::frameOf;
using testing::MadeUpFiles;
using testing::MadeUpSound;

// Pulls 32 frames every half millisecond of its own clock, on its own thread, and plays them
// after a delay of four blocks; close() waits for the thread's current pull, as the contract
// asks. A wake that comes late (a loaded machine, Wine's coarse sleeps) catches up on the blocks
// due, as a real device's clock runs on however late its thread is woken.
class ThreadedOutput final : public SoundOutput {
public:
    ThreadedOutput() : thread_([this] { loop(); }) {}
    ~ThreadedOutput() override {
        {
            const std::lock_guard lock(mutex_);
            quit_ = true;
        }
        thread_.join();
    }
    ThreadedOutput(const ThreadedOutput&) = delete;
    ThreadedOutput& operator=(const ThreadedOutput&) = delete;

    std::vector<std::string> devices() override { return {}; }
    bool open(const std::string& /*device*/, SampleFormat format, Listener& listener,
              bool paused) override {
        close();
        const std::lock_guard lock(mutex_);
        listener_ = &listener;
        channels_ = static_cast<std::size_t>(format.channels);
        paused_ = paused;
        lost_ = false;
        return true;
    }
    void pause(bool paused) override {
        const std::lock_guard lock(mutex_);
        paused_ = paused;
    }
    void close() override {
        const std::lock_guard lock(mutex_);
        listener_ = nullptr;
        pulled_.clear();
        played_ = 0;
        ended_ = false;
    }
    std::uint64_t framesPlayed() const override { return played_.load(); }

    std::vector<std::int16_t> heard() {
        const std::lock_guard lock(mutex_);
        return heard_;
    }
    // The device goes away, as seen from its own thread.
    void loseSoon() { loseSoon_ = true; }

private:
    void loop() {
        constexpr std::chrono::microseconds kPeriod{500};
        // A stall longer than this is an underrun: the clock plays on from where it is.
        constexpr std::int64_t kMostBlocksAtOnce = 64;
        auto clock = std::chrono::steady_clock::now();
        for (;;) {
            {
                const auto now = std::chrono::steady_clock::now();
                const std::lock_guard lock(mutex_);
                if (quit_) return;
                if (listener_ == nullptr || paused_) {
                    clock = now;  // a device's clock stands while it is closed or paused
                } else {
                    const std::int64_t due = (now - clock) / kPeriod;
                    const std::int64_t dueNow = std::min(due, kMostBlocksAtOnce);
                    clock = due > kMostBlocksAtOnce ? now : clock + dueNow * kPeriod;
                    for (std::int64_t i = 0; i < dueNow && listener_ != nullptr; ++i) step();
                }
            }
            // Not kPeriod: under Wine a sleep shorter than a millisecond returns at once, and
            // the thread would spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // With the lock held: no close() can come in between.
    void step() {
        constexpr std::size_t kBlock = 32;
        if (lost_) return;
        if (loseSoon_.exchange(false)) {
            lost_ = true;
            listener_->lost();
            return;
        }
        if (!ended_) {
            std::vector<std::int16_t> buffer(kBlock * channels_);
            const std::size_t got = listener_->pull(buffer);
            pulled_.insert(pulled_.end(), buffer.begin(),
                           buffer.begin() + static_cast<std::ptrdiff_t>(got * channels_));
            ended_ = got < kBlock;
        }
        const std::uint64_t queued = pulled_.size() / channels_ - played_;
        const std::uint64_t now = ended_ ? queued : (queued > 4 * kBlock ? kBlock : 0);
        for (std::uint64_t i = 0; i < now; ++i) {
            heard_.push_back(pulled_[(played_ + i) * channels_]);
        }
        played_ += now;
        if (ended_ && now > 0) listener_->drained();
    }

    std::mutex mutex_;
    Listener* listener_ = nullptr;
    std::size_t channels_ = 1;
    bool paused_ = false;
    bool quit_ = false;
    bool ended_ = false;
    bool lost_ = false;
    std::atomic<bool> loseSoon_{false};
    std::vector<std::int16_t> pulled_;
    std::vector<std::int16_t> heard_;
    std::atomic<std::uint64_t> played_{0};
    std::thread thread_;  // last: it starts once the rest is there
};

// The window thread: wake() posts, and the test's loop delivers.
class WindowThread {
public:
    void post() {
        {
            const std::lock_guard lock(mutex_);
            posted_ = true;
        }
        cv_.notify_one();
    }
    // Delivers what comes until `done` holds, giving up after `timeout`; `done` is looked at
    // every few milliseconds too, for what changes without a notice (the position).
    template <typename Done>
    bool runUntil(SoundEngine& engine, Done done, std::chrono::milliseconds timeout) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::unique_lock lock(mutex_);
            if (!cv_.wait_for(lock, std::chrono::milliseconds(5), [this] { return posted_; })) {
                continue;
            }
            posted_ = false;
            lock.unlock();
            engine.deliver();
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool posted_ = false;
};

TEST(SoundEngineThreadsTest, SongsPlayWholeThroughPausesStopsAndNewOpens) {
    std::map<std::string, MadeUpSound> sounds{
        {"a", {.frames = 24'000, .rate = 48'000}},  // half a second
        {"b", {.frames = 12'000, .rate = 48'000}},
    };
    ThreadedOutput device;
    WindowThread window;
    SoundEngine engine(
        device, [&window] { window.post(); }, SoundEngine::Options{},
        std::make_unique<MadeUpFiles>(sounds));
    int ended = 0;
    engine.onEnded = [&ended] { ++ended; };
    const auto played = [&engine] {
        const auto p = engine.played();
        return p ? p->positionUs : 0;
    };

    ASSERT_TRUE(engine.open("a"));
    ASSERT_TRUE(engine.play(-1));
    ASSERT_TRUE(window.runUntil(
        engine, [&] { return played() > 100'000; }, std::chrono::seconds(10)));
    ASSERT_TRUE(engine.pauseToggle());
    ASSERT_TRUE(engine.pauseToggle());
    ASSERT_TRUE(window.runUntil(
        engine, [&] { return ended == 1; }, std::chrono::seconds(10)));
    // Silence where the decoder fell behind (a slow sanitized build) is no part of the song.
    std::vector<std::int16_t> heard = device.heard();
    std::erase(heard, std::int16_t{0});
    ASSERT_EQ(heard.size(), 24'000u);
    for (std::size_t i = 0; i < heard.size(); ++i) {
        ASSERT_EQ(frameOf(heard[i]), i % 30'000) << "every frame once, in order";
    }

    // Commands while the threads run: none of them may leave a notice for the next song.
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(engine.open(round % 2 == 0 ? "b" : "a"));
        ASSERT_TRUE(engine.play(-1));
        ASSERT_TRUE(engine.play(100));
        engine.stop();
    }
    ended = 0;
    ASSERT_TRUE(engine.open("b"));
    ASSERT_TRUE(engine.play(-1));
    ASSERT_TRUE(window.runUntil(
        engine, [&] { return ended == 1; }, std::chrono::seconds(10)));
    EXPECT_EQ(engine.state(), MediaPlayer::Stopped);
}

TEST(SoundEngineThreadsTest, ADeviceLostOnItsThreadIsRetriedOnTheEnginesAndTheSongEnds) {
    std::map<std::string, MadeUpSound> sounds{{"a", {.frames = 24'000, .rate = 48'000}}};
    ThreadedOutput device;
    WindowThread window;
    SoundEngine engine(
        device, [&window] { window.post(); }, SoundEngine::Options{.retryMs = 20},
        std::make_unique<MadeUpFiles>(sounds));
    int ended = 0;
    std::vector<MediaPlayer::Problem> problems;
    engine.onEnded = [&ended] { ++ended; };
    engine.onProblemChanged = [&] { problems.push_back(engine.problem()); };
    ASSERT_TRUE(engine.open("a"));
    ASSERT_TRUE(engine.play(-1));
    ASSERT_TRUE(window.runUntil(
        engine, [&] { return engine.played() && engine.played()->positionUs > 100'000; },
        std::chrono::seconds(10)));
    device.loseSoon();
    ASSERT_TRUE(window.runUntil(
        engine, [&] { return ended == 1; }, std::chrono::seconds(10)));
    EXPECT_EQ(problems, (std::vector{MediaPlayer::Problem::NoDevice, MediaPlayer::Problem::None}));
}

}  // namespace
}  // namespace melodane::sound
