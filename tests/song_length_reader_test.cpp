// The read-ahead of the songs' lengths: on its own thread, each path once, the window thread
// woken once results wait.
#include "platform/lengths/song_length_reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace melodane {
namespace {

using namespace std::chrono_literals;

// What a backend's window thread sees: wake-ups posted from the worker.
struct WindowThread {
    std::mutex mutex;
    std::condition_variable posted;
    int wakes = 0;
    void wake() {
        const std::lock_guard lock(mutex);
        ++wakes;
        posted.notify_all();
    }
    bool waitForWake(int count) {
        std::unique_lock lock(mutex);
        return posted.wait_for(lock, 5s, [&] { return wakes >= count; });
    }
};

TEST(SongLengthReader, ReadsOffTheCallersThreadOncePerPathAndWakesTheWindow) {
    WindowThread window;
    std::atomic<int> measured{0};
    std::mutex gate;
    std::unique_lock held(gate);  // the first measure waits until the test lets it go
    const auto callerThread = std::this_thread::get_id();
    std::atomic<bool> onCallersThread{false};
    lengths::SongLengthReader reader(
        [&](const std::string& path) {
            if (std::this_thread::get_id() == callerThread) onCallersThread = true;
            const std::lock_guard wait(gate);
            ++measured;
            return path == "/a.mp3" ? 185'400LL : 0LL;
        },
        [&] { window.wake(); });

    EXPECT_EQ(reader.lengthMs("/a.mp3"), std::nullopt) << "asking never waits for the disk";
    EXPECT_EQ(reader.lengthMs("/a.mp3"), std::nullopt);
    EXPECT_EQ(reader.lengthMs("/broken.mp3"), std::nullopt);
    EXPECT_FALSE(reader.collect()) << "nothing is read while the disk is held";
    held.unlock();
    ASSERT_TRUE(window.waitForWake(1));
    // The second result may come after the first wake: taken in until both are, with a time-out.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    for (reader.collect(); (!reader.lengthMs("/a.mp3") || !reader.lengthMs("/broken.mp3")) &&
                           std::chrono::steady_clock::now() < deadline;
         reader.collect()) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(reader.lengthMs("/a.mp3"), 185'400);
    EXPECT_EQ(reader.lengthMs("/broken.mp3"), 0) << "a file without frames is known, as 0";
    EXPECT_EQ(measured, 2) << "a path asked for twice is read once";
    EXPECT_FALSE(onCallersThread);
}

TEST(SongLengthReader, GoesAwayWhileFilesWaitWithoutWakingAnyone) {
    std::atomic<int> wakes{0};
    {
        lengths::SongLengthReader reader(
            [](const std::string&) {
                std::this_thread::sleep_for(20ms);  // a slow disk, not a wait of the test
                return 1'000LL;
            },
            [&] { ++wakes; });
        for (int i = 0; i < 50; ++i) reader.lengthMs("/song" + std::to_string(i) + ".mp3");
    }
    EXPECT_LE(wakes, 1) << "the queue is dropped; at most the file in hand reported";
}

}  // namespace
}  // namespace melodane
