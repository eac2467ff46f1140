// The WASAPI output's count of what its device played, fed made-up readings of the device's
// clock: the position an open reports, its drain, and the wait until its drain.
#include "platform/sound/device_frames.h"

#include <gtest/gtest.h>

namespace melodane::sound {
namespace {

constexpr unsigned kRate = 48'000;

TEST(DeviceFrames, AnOpenCountsFromItsOwnFirstFrameInTheListenersRate) {
    DeviceFrames frames(kRate);
    frames.begin();
    frames.wrote(4'800, 4'800, true);
    // 44.1 kHz to 48 kHz: a device frame is 0.91875 of the listener's.
    const double step = 44'100.0 / kRate;
    EXPECT_EQ(frames.openPlayed(0, false, 4'410, step), 0U);
    EXPECT_EQ(frames.openPlayed(960, false, 4'410, step), 882U);
    // Never past what was pulled, however far the clock runs.
    EXPECT_EQ(frames.openPlayed(4'800, false, 4'000, step), 4'000U);

    // The next open on the running device: its count starts where its frames do.
    frames.wrote(480, 0, false);  // silence after the first open's end
    frames.begin();
    frames.wrote(4'800, 4'800, true);
    EXPECT_EQ(frames.openPlayed(5'280, false, 4'800, 1.0), 0U);
    EXPECT_EQ(frames.openPlayed(5'280 + 100, false, 4'800, 1.0), 100U);
}

TEST(DeviceFrames, AReadingThatStepsBackDoesNotTakeBackWhatWasPlayed) {
    DeviceFrames frames(kRate);
    frames.begin();
    frames.wrote(9'600, 9'600, true);
    EXPECT_EQ(frames.openPlayed(2'000, false, 9'600, 1.0), 2'000U);
    EXPECT_EQ(frames.openPlayed(1'900, false, 9'600, 1.0), 2'000U);
    EXPECT_EQ(frames.openPlayed(2'100, false, 9'600, 1.0), 2'100U);
}

// A device stopped and emptied whose clock keeps its reading (Wine's does not go back to 0 on
// every Reset): the count starts again from the reading at the restart.
TEST(DeviceFrames, ARestartCountsFromTheClocksReadingThen) {
    DeviceFrames frames(kRate);
    frames.begin();
    frames.wrote(4'800, 4'800, true);
    EXPECT_EQ(frames.openPlayed(3'000, false, 4'800, 1.0), 3'000U);
    frames.restart(3'000);
    frames.wrote(4'800, 4'800, true);
    EXPECT_EQ(frames.openPlayed(3'000, false, 4'800, 1.0), 0U);
    EXPECT_EQ(frames.openPlayed(3'500, false, 4'800, 1.0), 500U);
    EXPECT_FALSE(frames.drained(3'000 + 4'799, true, 0));
    EXPECT_TRUE(frames.drained(3'000 + 4'800, true, 0));
}

TEST(DeviceFrames, TheDrainComesWithTheLastFrameOfSoundNotWithTheSilenceAfterIt) {
    struct Case {
        const char* what;
        std::uint64_t reading;
        bool dry;
        bool drained;
        long long msToDrain;
    };
    // 1000 frames of sound, then 480 of silence: the sound ends at device frame 1000.
    const Case cases[] = {
        {"the listener has not ended", 1'480, false, false, -1},
        {"ended, 1000 frames to go", 0, true, false, 21},  // 20.83 ms, rounded up
        {"ended, 48 frames to go", 952, true, false, 1},
        {"ended, 1 frame to go", 999, true, false, 1},
        {"the last frame played", 1'000, true, true, -1},
        {"into the silence", 1'200, true, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceFrames frames(kRate);
        frames.begin();
        frames.wrote(960, 960, true);
        frames.wrote(480, 40, true);  // the listener's short pull
        frames.wrote(40, 0, false);   // the tail of silence kept queued after it
        EXPECT_EQ(frames.msToDrain(c.reading, c.dry, 0), c.msToDrain);
        EXPECT_EQ(frames.drained(c.reading, c.dry, 0), c.drained);
        // All it gave once the device is past its end, and not before.
        EXPECT_EQ(frames.openPlayed(c.reading, c.dry, 1'000, 1.0),
                  c.drained ? 1'000U : std::min<std::uint64_t>(c.reading, 1'000));
    }
}

TEST(DeviceFrames, TheDrainSticksUntilTheNextOpen) {
    DeviceFrames frames(kRate);
    frames.begin();
    frames.wrote(480, 100, true);
    EXPECT_TRUE(frames.drained(100, true, 0));
    EXPECT_TRUE(frames.drained(50, true, 0)) << "a clock stepping back takes no drain back";
    frames.begin();
    EXPECT_FALSE(frames.drained(100, false, 0));
    frames.wrote(480, 480, true);
    EXPECT_FALSE(frames.drained(480 + 479, true, 0));
    EXPECT_TRUE(frames.drained(480 + 480, true, 0));
}

// Wine's reading moves in steps and passed the end some 20 ms after it was due: from the moment
// the end was pulled, the frames ahead of it are played out in their time.
TEST(DeviceFrames, TheDrainIsDueWhenTheFramesAheadOfTheEndHavePlayedOut) {
    struct Case {
        const char* what;
        long long atMs;         // the clock's time of the look
        std::uint64_t reading;  // and the device's reading then
        bool drained;
        long long msToDrain;
    };
    // The end pulled at 1000 ms with the reading at 0: 4800 frames ahead, due at 1100 ms.
    const Case cases[] = {
        {"the reading stands, not yet due", 1'050, 0, false, 50},
        {"the reading moved, due sooner by it", 1'050, 4'320, false, 10},
        {"due by the clock, the reading behind", 1'100, 2'400, true, -1},
        {"long after, the reading never moved", 5'000, 0, true, -1},
        {"the reading is past it before the time", 1'010, 4'800, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceFrames frames(kRate);
        frames.begin();
        frames.wrote(4'800, 4'800, true);
        frames.wrote(480, 0, false);
        frames.ended(0, 1'000);
        EXPECT_EQ(frames.msToDrain(c.reading, true, c.atMs), c.msToDrain);
        EXPECT_EQ(frames.drained(c.reading, true, c.atMs), c.drained);
        EXPECT_EQ(frames.openPlayed(c.reading, true, 4'800, 1.0), c.drained ? 4'800U : c.reading);
    }
}

TEST(DeviceFrames, TheTimeTheDeviceIsHeldPlaysNothingOut) {
    DeviceFrames frames(kRate);
    frames.begin();
    frames.wrote(4'800, 4'800, true);
    frames.ended(0, 1'000);
    frames.held();  // paused at once, for ten seconds
    EXPECT_FALSE(frames.drained(0, true, 11'000));
    EXPECT_EQ(frames.msToDrain(0, true, 11'000), 100) << "by the reading alone";
    frames.ended(2'400, 11'000);  // going on: half of it ahead
    EXPECT_FALSE(frames.drained(2'400, true, 11'049));
    EXPECT_TRUE(frames.drained(2'400, true, 11'050));

    // A next open knows nothing of the last one's time.
    frames.begin();
    frames.wrote(4'800, 4'800, true);
    EXPECT_FALSE(frames.drained(4'800, true, 99'999));
}

// What the device still holds of an ended open's sound decides when the next open can join it.
TEST(DeviceFrames, TheSoundStillQueuedIsWhatThePaddingHoldsOfIt) {
    struct Case {
        const char* what;
        std::uint64_t padding;
        std::uint64_t queued;
    };
    // 9600 frames given before: 4800 of an earlier open, then this open's 4800 of sound, the
    // last 1000 of them in the buffer's last fill, and 480 of silence once it had gone.
    const Case cases[] = {
        {"all of its sound still there", 4'800 + 480, 4'800},
        {"its last 1000 frames there", 1'000 + 480, 1'000},
        {"one frame of it left", 1 + 480, 1},
        {"only the silence after it", 480, 0},
        {"nothing held", 0, 0},
        {"a padding larger than all that was given", 20'000, 4'800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceFrames frames(kRate);
        frames.begin();
        frames.wrote(4'800, 4'800, true);
        frames.begin();
        frames.wrote(3'800, 3'800, true);
        frames.wrote(1'000, 1'000, true);
        frames.wrote(480, 0, false);
        EXPECT_EQ(frames.soundQueued(c.padding), c.queued);
    }
}

}  // namespace
}  // namespace melodane::sound
