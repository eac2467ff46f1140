// What every backend's controls share: the client area, the progress bar's values, the timer's
// rhythm.
#include <gtest/gtest.h>

#include "window/layout.h"
#include "window/progress_values.h"
#include "window/tick_schedule.h"

namespace melodane {
namespace {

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
    EXPECT_LT(client.width, mainWindowLayout().width) << "the frame comes on top";
    EXPECT_LT(client.height, mainWindowLayout().height) << "the frame comes on top";
}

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
    s.arm(5'000, 1'000);
    EXPECT_EQ(s.dueUs(), 6'000);
    EXPECT_FALSE(s.wake(5'999)) << "early is no tick";
    EXPECT_EQ(s.dueUs(), 6'000);
    EXPECT_TRUE(s.wake(6'000));
    EXPECT_TRUE(s.wake(7'400)) << "late";
    EXPECT_EQ(s.dueUs(), 8'000) << "a late wake-up does not move the ticks after it";
    // Woken after two periods went by: one tick per wake-up until the schedule has caught up.
    EXPECT_TRUE(s.wake(10'100));
    EXPECT_TRUE(s.wake(10'100));
    EXPECT_TRUE(s.wake(10'100));
    EXPECT_FALSE(s.wake(10'100));
    EXPECT_EQ(s.dueUs(), 11'000);
    s.shift(-400);
    EXPECT_EQ(s.dueUs(), 10'600);
    EXPECT_TRUE(s.wake(10'600));
    EXPECT_EQ(s.dueUs(), 11'600) << "the periods after a shift keep their length";
    s.arm(10'500, 2'000);
    EXPECT_EQ(s.dueUs(), 12'500) << "arming again starts a fresh period";
}

}  // namespace
}  // namespace melodane
