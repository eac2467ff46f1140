// What every backend's controls share: the client area, the progress bar's values, the timer's
// rhythm and rules.
#include <gtest/gtest.h>

#include <vector>

#include "window/layout.h"
#include "window/progress_values.h"
#include "window/tick_schedule.h"
#include "window/tick_timer.h"

namespace melodane {
namespace {

// The client size must be exactly the room the controls take: no control may stick out, and some
// control must touch each far edge. The two upper bounds alone would also pass for a client that
// is too large, so the flags check the other half. With the present table the list sets the width,
// 0 + 360 = 360, and the progress bar the height, 452 + 24 = 476.
TEST(ClientSize, HoldsEveryControlWithNothingToSpare) {
    const ClientSize client = clientSize();
    bool reachesRight = false, reachesBottom = false;
    for (const auto& c : controlLayouts()) {
        EXPECT_LE(c.left + c.width, client.width) << c.id;
        EXPECT_LE(c.top + c.height, client.height) << c.id;
        reachesRight = reachesRight || c.left + c.width == client.width;
        reachesBottom = reachesBottom || c.top + c.height == client.height;
    }
    EXPECT_TRUE(reachesRight);
    EXPECT_TRUE(reachesBottom);
    // The layout gives the outer size, 364 by 505, so it has to exceed the client's 360 by 476
    // both ways to leave room for a frame.
    EXPECT_LT(client.width, mainWindowLayout().width) << "the frame comes on top";
    EXPECT_LT(client.height, mainWindowLayout().height) << "the frame comes on top";
}

// The same values are checked in two views. Reading gives back what was written, with negatives
// raised to 0; the bar shows a maximum of at least 1 and a position between 0 and the written
// maximum. That bound is why 0/1 shows as 1/0: the position is cut to the written 0, not to the
// shown 1, which would be a full bar.
TEST(ProgressValues, ReadBackAsWrittenAndShowWithinTheBar) {
    const ProgressValues fresh(100);
    EXPECT_EQ(fresh.maximum(), 100);
    EXPECT_EQ(fresh.position(), 0);
    struct Case {
        int maximum, position;
        int readMaximum, readPosition, shownMaximum, shownPosition;
    };
    const Case cases[] = {
        {185, 0, 185, 0, 185, 0},
        {185, 185, 185, 185, 185, 185},
        {185, 200, 185, 200, 185, 185},  // past the end: full, and read back as written
        {0, 0, 0, 0, 1, 0},              // empty, never a busy indicator
        {0, 1, 0, 1, 1, 0},
        {-5, -1, 0, 0, 1, 0},
        {40000, 39999, 40000, 39999, 40000, 39999},
    };
    for (const auto& c : cases) {
        // The maximum goes in first, so 185/200 proves that a position past it is kept as written
        // and cut only for showing.
        ProgressValues v;
        v.setMaximum(c.maximum);
        v.setPosition(c.position);
        EXPECT_EQ(v.maximum(), c.readMaximum) << c.maximum << "/" << c.position;
        EXPECT_EQ(v.position(), c.readPosition) << c.maximum << "/" << c.position;
        EXPECT_EQ(v.shownMaximum(), c.shownMaximum) << c.maximum << "/" << c.position;
        EXPECT_EQ(v.shownPosition(), c.shownPosition) << c.maximum << "/" << c.position;
    }
}

TEST(TickSchedule, TicksWholePeriodsAfterArmingWhateverTheWakeUps) {
    TickSchedule s;
    // The arguments are the time now and the period, so the first tick is due at 5'000 + 1'000.
    s.arm(5'000, 1'000);
    EXPECT_EQ(s.dueUs(), 6'000);
    EXPECT_FALSE(s.wake(5'999)) << "early is no tick";
    EXPECT_EQ(s.dueUs(), 6'000);
    EXPECT_TRUE(s.wake(6'000));
    // The tick was due at 7'000 and the next one counts from there, giving 8'000; counting from
    // the wake-up would give 8'400 and let the rhythm drift.
    EXPECT_TRUE(s.wake(7'400)) << "late";
    EXPECT_EQ(s.dueUs(), 8'000) << "a late wake-up does not move the ticks after it";
    // Woken after two periods went by: one tick per wake-up until the schedule has caught up.
    EXPECT_TRUE(s.wake(10'100));
    // The ticks at 10'100 use up the due times 8'000, 9'000 and 10'000 in turn; the fourth call
    // finds 11'000 still ahead.
    EXPECT_TRUE(s.wake(10'100));
    EXPECT_TRUE(s.wake(10'100));
    EXPECT_FALSE(s.wake(10'100));
    EXPECT_EQ(s.dueUs(), 11'000);
    // A shift moves the due time alone, 11'000 to 10'600; the tick then adds the unchanged period
    // of 1'000.
    s.shift(-400);
    EXPECT_EQ(s.dueUs(), 10'600);
    EXPECT_TRUE(s.wake(10'600));
    EXPECT_EQ(s.dueUs(), 11'600) << "the periods after a shift keep their length";
    s.arm(10'500, 2'000);
    EXPECT_EQ(s.dueUs(), 12'500) << "arming again starts a fresh period";
}

// Intervals are in milliseconds and times in microseconds, so 3 written at 1'500 is due at 1'500 +
// 3'000 = 4'500. Writing the interval the timer already has must not restart it: the due time
// stays at 1'000 although that has passed, so the overdue tick is not lost. Zero and negatives
// both stop the timer and read back as 0.
TEST(TickTimer, WritingTheIntervalStartsStopsOrKeepsTheRhythm) {
    struct Case {
        int had, written;
        IntervalChange change;
        int interval;
        long long dueUs;  // armed at 0, written at 1'500 µs; -1: not running
    };
    const Case cases[] = {
        {0, 1, IntervalChange::Started, 1, 2'500},
        {0, 0, IntervalChange::None, 0, -1},
        {0, -5, IntervalChange::None, 0, -1},
        {1, 1, IntervalChange::None, 1, 1'000},  // keeps its rhythm
        {1, 0, IntervalChange::Stopped, 0, -1},
        {1, -1, IntervalChange::Stopped, 0, -1},
        {1, 3, IntervalChange::Started, 3, 4'500},  // a fresh period from now
    };
    for (const Case& c : cases) {
        TickTimer t;
        // Writing 0 to a new timer leaves it stopped, so this one call sets up the stopped and the
        // running starts alike.
        t.setInterval(c.had, 0);
        EXPECT_EQ(t.setInterval(c.written, 1'500), c.change) << c.had << " -> " << c.written;
        EXPECT_EQ(t.interval(), c.interval) << c.had << " -> " << c.written;
        EXPECT_EQ(t.running(), c.dueUs >= 0) << c.had << " -> " << c.written;
        if (c.dueUs >= 0) {
            EXPECT_EQ(t.dueUs(), c.dueUs) << c.had << " -> " << c.written;
        }
    }
}

TEST(TickTimer, TicksWhileRunningAndWaitsNeverLessThanTheTimeLeft) {
    TickTimer t;
    EXPECT_FALSE(t.wake(1'000'000)) << "never started";
    t.setInterval(1, 0);
    EXPECT_FALSE(t.wake(999));
    EXPECT_TRUE(t.wake(1'000));
    // The tick at 1'000 left the next one due at 2'000; stopping has to drop it, or the late
    // wake-up below would tick.
    t.setInterval(0, 1'200);
    EXPECT_FALSE(t.wake(1'000'000)) << "stopped";
    struct Case {
        long long dueUs, nowUs, waitMs;
    };
    // The wait is rounded up to whole milliseconds, as one rounded down would end before the tick
    // is due: 10'000 - 8'999 = 1'001 µs gives 2 ms. At or past the due time it is 0, never
    // negative.
    const Case waits[] = {
        {10'000, 9'000, 1},  {10'000, 8'999, 2},  {10'000, 9'001, 1},        {10'000, 9'999, 1},
        {10'000, 10'000, 0}, {10'000, 15'000, 0}, {10'000, -990'000, 1'000},
    };
    for (const Case& c : waits) {
        EXPECT_EQ(TickTimer::waitUntil(c.dueUs, c.nowUs), c.waitMs) << c.dueUs << " at " << c.nowUs;
    }
}

// The Linux timer while a song may play, 100 ms a period. Each step is a wake-up at a steady
// time with the sound the device reports then; it says whether that wake-up ticks and when, in
// steady time, the next tick is due.
TEST(SoundTickTimer, TicksAsTheSoundPlaysAndOnTheSteadyClockWhereItDoesNot) {
    using Sound = std::optional<AudioPosition>;
    // Takes milliseconds and stores microseconds. The play number tells one playback from another,
    // whose positions cannot be compared.
    const auto sound = [](std::uint64_t play, long long ms) { return Sound{{play, ms * 1000}}; };
    // A held position keeps its distance to the tick instead of handing over to the steady clock.
    // With the tick at sound 5'100, being held at 5'060 leaves 40 ms, so at 100 it is due at 140;
    // the same unmoved position without the flag ticks at 100.
    const auto held = [](std::uint64_t play, long long ms) {
        return Sound{{play, ms * 1000, true}};
    };
    const Sound none;
    struct Step {
        long long atMs;
        Sound sound;
        bool ticks;
        // Read after the wake-up, so a step that ticks gives the time of the following tick.
        long long dueMs;
    };
    struct Case {
        const char* what;
        Sound armedWith;
        std::vector<Step> steps;
    };
    // While the sound moves, the due time is now plus the sound still to play. On the slow device
    // the tick belongs at sound 5'100: at 100 the sound is at 5'080, so 20 ms are left and it is
    // due at 120; at 120 it is at 5'096, which makes 124. When another play begins at 50, the 50
    // ms then left become its position 50, reached at 110.
    const std::vector<Case> cases = {
        {"no sound: the steady schedule", none, {{99, none, false, 100}, {100, none, true, 200}}},
        {"a device 20 % slow",
         sound(7, 5'000),
         {{100, sound(7, 5'080), false, 120},
          {120, sound(7, 5'096), false, 124},
          {125, sound(7, 5'100), true, 225}}},
        {"a device that stalls: the steady schedule",
         sound(7, 5'000),
         {{60, sound(7, 5'060), false, 100}, {100, sound(7, 5'060), true, 200}}},
        {"a position that steps back: the steady schedule",
         sound(7, 5'000),
         {{50, sound(7, 5'050), false, 100},
          {100, sound(7, 4'900), true, 200},
          {150, sound(7, 4'950), false, 200},
          {200, sound(7, 5'000), true, 300}}},
        {"another play: the tick keeps its time, then follows the new sound",
         sound(7, 5'000),
         {{50, sound(8, 0), false, 100},
          {100, sound(8, 40), false, 110},
          {110, sound(8, 50), true, 210}}},
        {"stopped: the ticks go on from where the sound was",
         sound(7, 5'000),
         {{100, sound(7, 5'100), true, 200}, {150, none, false, 200}, {200, none, true, 300}}},
        {"sound after none: the tick keeps its time",
         none,
         {{50, sound(7, 3'000), false, 100}, {100, sound(7, 3'050), true, 200}}},
        {"a device away holds the ticks until its sound goes on, also from further back",
         sound(7, 5'000),
         {{60, sound(7, 5'060), false, 100},
          {100, held(7, 5'060), false, 140},
          {900, held(7, 5'030), false, 970},
          {950, sound(7, 5'050), false, 1'000},
          {1'000, sound(7, 5'100), true, 1'100}}},
        {"the same play again after a gap: the tick keeps its time",
         sound(7, 5'000),
         {{50, none, false, 100},
          {80, sound(7, 5'050), false, 100},
          {100, sound(7, 5'070), true, 200}}},
    };
    for (const Case& c : cases) {
        SoundTickTimer t;
        // The steps mean nothing on a timer that did not start, so a failure here ends the whole
        // test.
        ASSERT_EQ(t.setInterval(100, 0, c.armedWith), IntervalChange::Started) << c.what;
        EXPECT_EQ(t.dueUs(), 100'000) << c.what;
        for (const Step& s : c.steps) {
            EXPECT_EQ(t.wake(s.atMs * 1000, s.sound), s.ticks) << c.what << ", at " << s.atMs;
            EXPECT_EQ(t.dueUs(), s.dueMs * 1000) << c.what << ", at " << s.atMs;
            // All times here are whole milliseconds, so rounding up adds nothing and the wait is
            // the exact difference.
            EXPECT_EQ(t.waitMs(s.atMs * 1000), s.dueMs - s.atMs) << c.what << ", at " << s.atMs;
        }
    }
}

TEST(SoundTickTimer, TheIntervalItHasKeepsTheTieAndAnotherTiesAnew) {
    SoundTickTimer t;
    t.setInterval(100, 0, AudioPosition{7, 5'000'000});
    EXPECT_EQ(t.setInterval(100, 40'000, AudioPosition{7, 9'000'000}), IntervalChange::None);
    EXPECT_EQ(t.dueUs(), 100'000) << "the rhythm and the tie stay";
    // A new interval counts from now on both clocks: 40'000 + 300'000 = 340'000 in steady time,
    // and 9'000'000 + 300'000 = 9'300'000 in the sound. At 340'000 the sound is still 10 ms short,
    // so the tick comes at 350'000.
    EXPECT_EQ(t.setInterval(300, 40'000, AudioPosition{7, 9'000'000}), IntervalChange::Started);
    EXPECT_EQ(t.dueUs(), 340'000);
    EXPECT_FALSE(t.wake(340'000, AudioPosition{7, 9'290'000})) << "tied to the sound at the start";
    EXPECT_TRUE(t.wake(350'000, AudioPosition{7, 9'300'000}));
    EXPECT_EQ(t.setInterval(0, 360'000, std::nullopt), IntervalChange::Stopped);
    EXPECT_FALSE(t.wake(10'000'000, std::nullopt));
    EXPECT_EQ(t.interval(), 0);
}

}  // namespace
}  // namespace melodane
