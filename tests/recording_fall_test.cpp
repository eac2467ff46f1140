// The measure both end-to-end probes judge a recorded fade by: what it must see through, and
// what it must not.
#include "tests/recording_fall.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace melodane::recording {
namespace {

constexpr double kLevel = 16'000;

// A 440 Hz tone: 500 ms steady, then a fall over `fallMs` shaped by `gain` (of the time along
// it, 0 to 1), then 500 ms of silence; `silent` (from, to, in ms from the fall's start) cut out.
template <typename Gain>
std::vector<std::int16_t> recording(int fallMs, Gain gain, int silentFrom = -1, int silentTo = -1) {
    std::vector<std::int16_t> s;
    const int steady = 500 * kMsSamples;
    const int fall = fallMs * kMsSamples;
    for (int i = 0; i < steady + fall + 500 * kMsSamples; ++i) {
        double g = 1.0;
        if (i >= steady) {
            const int inFall = i - steady;
            g = inFall < fall ? gain(static_cast<double>(inFall) / fall) : 0.0;
            const int ms = inFall / kMsSamples;
            if (ms >= silentFrom && ms < silentTo) g = 0.0;
        }
        const double wave = std::sin(2 * std::numbers::pi * 440 * i / kRate);
        s.push_back(static_cast<std::int16_t>(std::lround(kLevel * g * wave)));
    }
    return s;
}

double straight(double along) { return 1.0 - along; }

TEST(RecordingFall, SeesTheRampThroughAShortDropoutButNotThroughAStepOrAGap) {
    const struct {
        const char* what;
        std::vector<std::int16_t> sound;
        bool steady;  // a fall that keeps to its line
    } cases[] = {
        {"a straight fall", recording(2000, straight), true},
        {"a 20-ms dropout of the path within it", recording(2000, straight, 700, 720), true},
        {"a 30-ms dropout across four windows", recording(2000, straight, 1205, 1235), true},
        {"a 50-ms dropout of a loaded server", recording(2000, straight, 1000, 1050), true},
        {"a 200-ms gap within it", recording(2000, straight, 700, 900), false},
        {"a step to half, then silence", recording(2000, [](double) { return 0.5; }), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto fall = measureFall(c.sound);
        ASSERT_TRUE(fall.has_value());
        if (c.steady) {
            EXPECT_NEAR(fall->ms, 2000, 30);
            EXPECT_LE(fall->worstPercent, 5);
            EXPECT_NEAR(fall->fromMs, 500, 20);
        } else {
            EXPECT_GT(fall->worstPercent, 20);
        }
    }
}

double even(double along) { return std::pow(10.0, -3.0 * along); }

TEST(RecordingFallDb, AFallEvenInLoudnessKeepsToItsLineInDbAndALinearOneDoesNot) {
    const struct {
        const char* what;
        std::vector<std::int16_t> sound;
        bool steady;
        double worstDb = 1.0;  // for a steady one
    } cases[] = {
        {"even in dB to -60, then silence", recording(2000, even), true},
        {"a 20-ms dropout of the path within it", recording(2000, even, 700, 720), true},
        // The median moves by the windows the dropout empties: within the end-to-end tests' 2 dB.
        {"a 50-ms dropout of a loaded server", recording(2000, even, 1000, 1050), true, 2.0},
        {"linear in amplitude", recording(2000, straight), false},
        {"a 200-ms gap within it", recording(2000, even, 700, 900), false},
        {"a step to -20 dB, then silence", recording(2000, [](double) { return 0.1; }), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto fall = measureFallDb(c.sound);
        if (!c.steady) {
            EXPECT_TRUE(!fall || fall->worstDb > 2.0) << (fall ? fall->worstDb : -1.0);
            continue;
        }
        ASSERT_TRUE(fall.has_value());
        EXPECT_NEAR(fall->ms, 2000, 30);
        EXPECT_LE(fall->worstDb, c.worstDb);
        EXPECT_NEAR(fall->fromMs, 500, 20);
    }
}

TEST(RecordingRamps, EachChangeOfASteadyLevelWithItsLengthInOrder) {
    // 500 ms at 0 dB, a 20-ms step to -6 dB, then a dip to -18 dB over a second, back the same;
    // the silence at the end is no level.
    const auto shape = [](double t) {
        const double ms = t * 4500;
        double db = 0;
        if (ms >= 500) db = -6.0 * std::min(1.0, (ms - 500) / 20);
        if (ms >= 1500) db = -6.0 - 12.0 * std::min(1.0, (ms - 1500) / 1000);
        if (ms >= 3000) db = -18.0 + 12.0 * std::min(1.0, (ms - 3000) / 1000);
        return std::pow(10.0, db / 20);
    };
    const auto ramps = measureRamps(recording(4500, shape));
    ASSERT_EQ(ramps.size(), 3U);
    const struct {
        double from, to, ms, at;
    } expected[] = {{0, -6, 20, 500}, {-6, -18, 1000, 1500}, {-18, -6, 1000, 3000}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(ramps[i].fromDb, expected[i].from, 0.2);
        EXPECT_NEAR(ramps[i].toDb, expected[i].to, 0.2);
        EXPECT_NEAR(ramps[i].ms, expected[i].ms, 30);
        // The recording's steady half second comes first.
        EXPECT_NEAR(ramps[i].atMs, 500 + expected[i].at, 30);
    }
}

}  // namespace
}  // namespace melodane::recording
