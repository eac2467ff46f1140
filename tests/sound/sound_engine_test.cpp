// The engine's rules in virtual time: a made-up device whose clock is the frames it has
// played, a made-up decoder at 1000 frames a second (a frame is a millisecond).
#include "platform/sound/sound_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/sound/fake_sound.h"

namespace melodane::sound {
namespace {

using platform::MediaPlayer;
using testing::FakeOutput;
using testing::frameOf;
using testing::MadeUpFiles;
using testing::MadeUpSound;

// The fixture drives the engine by hand: run() moves the device's clock, settle() delivers what
// the engine woke the window thread for, and runPendingWork(), called by a test itself, stands in
// for the threads that are switched off. So a test can stop between the device's event and its
// delivery. GoogleTest builds a fresh fixture for each test, but the cases of a table inside one
// test share the engine, the heard samples and the counters, which is why those loops reset what
// they count.
class SoundEngineTest : public ::testing::Test {
protected:
    SoundEngineTest() {
        // The callbacks only count, so a test can tell one notice from two and from none. They are
        // set in the constructor's body, when the counters declared after the engine have their
        // zeros.
        engine.onEnded = [this] { ++ended; };
        engine.onProblemChanged = [this] { ++problems; };
        engine.onFadeEnded = [this] { ++fades; };
        engine.onLengthKnown = [this] { ++lengths; };
    }

    // The device plays on, and the window thread delivers what the wake-ups brought.
    void run(std::size_t frames) {
        // The device runs first and the delivery follows in one go, so an event from the middle of
        // a long run reaches the callbacks after all its frames were played. Where the exact frame
        // matters, tests split the run, as 49 and then 1.
        device.run(frames);
        settle();
    }
    void settle() {
        // The count is cleared before deliver(), not after it: a wake-up raised by the delivery
        // itself then survives and gets another round. Several wake-ups before one look cost a
        // single delivery.
        while (wakes > 0) {
            wakes = 0;
            engine.deliver();
        }
    }
    // A failed ASSERT leaves this helper and not the test that called it. The -1 asks for no
    // position of its own: a fresh or stopped song starts at frame 0.
    void openAndPlay(const std::string& path) {
        ASSERT_TRUE(engine.open(path));
        ASSERT_TRUE(engine.play(-1));
    }
    // Gives -1 when the engine reports no position, as while paused, so that a missing position
    // cannot pass for the start of the song. At 1000 frames a second the result is also a frame
    // number.
    long long positionMs() const {
        const auto p = engine.played();
        return p ? p->positionUs / 1000 : -1;
    }
    // True when the heard samples from `from` on are the song's frames from `frame` on, one
    // after the other.
    ::testing::AssertionResult heardInOrder(std::size_t from, std::uint64_t frame) const {
        // Works for songs without a constant sample and below 30000 frames, where the made-up
        // samples start to repeat. Silence fails it too: frameOf(0) wraps round to the largest
        // 64-bit number. From an index at or past the end of the heard samples nothing is compared
        // and the answer is success, so run the device first.
        for (std::size_t i = from; i < device.heard.size(); ++i) {
            const std::uint64_t expected = frame + (i - from);
            if (frameOf(device.heard[i]) != expected) {
                return ::testing::AssertionFailure() << "heard frame " << frameOf(device.heard[i])
                                                     << " at " << i << ", expected " << expected;
            }
        }
        return ::testing::AssertionSuccess();
    }

    // The sounds, the device and the wake count stand before the engine because it is built with
    // references to them: members are made in this order and destroyed in reverse, so these three
    // outlive it. The file opener looks in this map at every open, so a test may change a sound
    // between two opens.
    std::map<std::string, MadeUpSound> sounds;
    FakeOutput device;
    int wakes = 0;
    // Without threads the retry for a lost device and the walk for the length wait until a test
    // calls runPendingWork(), which makes their moment part of the test.
    SoundEngine engine{device, [this] { ++wakes; }, SoundEngine::Options{.threads = false},
                       std::make_unique<MadeUpFiles>(sounds)};
    int ended = 0;
    int problems = 0;
    int fades = 0;
    int lengths = 0;
};

// Four ways of starting are checked against one growing list of heard samples. It has 1500 after
// the two runs around the pause, and 1510 after the play from 2000, hence the offsets given to
// heardInOrder().
TEST_F(SoundEngineTest, ThePositionIsWhatTheDeviceHasPlayedNotWhatWasDecoded) {
    sounds["a"] = {.frames = 5'000};
    openAndPlay("a");
    run(1'000);
    EXPECT_EQ(positionMs(), 1'000) << "the device holds 100 ms more than it has played";

    ASSERT_TRUE(engine.pauseToggle());
    EXPECT_EQ(engine.state(), MediaPlayer::Paused);
    EXPECT_TRUE(device.isPaused());
    // A paused fake device returns from run() at once, so these 500 frames do not pass: the next
    // 500 bring the position to 1500, not 2000.
    run(500);
    EXPECT_FALSE(engine.played().has_value());
    ASSERT_TRUE(engine.pauseToggle());
    run(500);
    EXPECT_EQ(positionMs(), 1'500);
    EXPECT_TRUE(heardInOrder(0, 0)) << "nothing dropped or heard twice over the pause";

    ASSERT_TRUE(engine.play(2'000));
    run(10);
    EXPECT_EQ(positionMs(), 2'010);
    EXPECT_TRUE(heardInOrder(1'500, 2'000)) << "a play from a position starts right there";

    ASSERT_TRUE(engine.stop());
    EXPECT_FALSE(device.isOpen()) << "a stopped song holds no device";
    ASSERT_TRUE(engine.play(-1));
    run(10);
    EXPECT_TRUE(heardInOrder(1'510, 0)) << "a stop rewinds";
}

// The decoder is done well before the listener: after 950 frames the last 50 are queued and the
// device has already had its short pull. Frame 999 leaves the queue in the run of 1, and the drain
// that follows is what ends the song.
TEST_F(SoundEngineTest, TheEndComesWhenTheLastSampleHasBeenPlayed) {
    sounds["a"] = {.frames = 1'000};
    openAndPlay("a");
    run(950);
    EXPECT_EQ(engine.state(), MediaPlayer::Playing) << "decoded to the end, not yet heard";
    run(49);
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(engine.state(), MediaPlayer::Playing);
    run(1);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(engine.state(), MediaPlayer::Stopped);
    EXPECT_FALSE(device.isOpen());
    EXPECT_EQ(device.heard.size(), 1'000u);
    EXPECT_TRUE(heardInOrder(0, 0));
    // The engine closed the device at the end, so the fake has no listener and these frames pass
    // without a pull or a second drain.
    run(1'000);
    EXPECT_EQ(ended, 1) << "once per play";
}

// The drain is reported from the device's side and acted on at delivery, so a command can come in
// between. Such an end belongs to a play the user has already left; raised late, it would be taken
// for the end of what the command started.
TEST_F(SoundEngineTest, AnEndThatACommandOvertookIsNeverRaised) {
    struct Case {
        const char* command;
        std::function<void(SoundEngine&)> run;
    };
    const Case cases[] = {
        {"stop", [](SoundEngine& e) { e.stop(); }},
        {"play from a position", [](SoundEngine& e) { e.play(100); }},
        {"pause", [](SoundEngine& e) { e.pauseToggle(); }},
        {"pause and continue", [](SoundEngine& e) { e.pauseToggle(), e.play(200); }},
        {"open", [](SoundEngine& e) { e.open("b"); }},
    };
    for (const auto& c : cases) {
        sounds["a"] = {.frames = 300};
        sounds["b"] = {.frames = 300};
        ended = 0;
        openAndPlay("a");
        // The device is run directly here, not through the fixture's run(), which would deliver
        // the end before the command could overtake it.
        device.run(300);  // the device has drained, the window thread has not looked yet
        c.run(engine);
        settle();
        EXPECT_EQ(ended, 0) << c.command;
    }
}

// The counterpart of the overtaken end: a pause that is simply taken back must not lose it. The
// drain was already sent and the device sends it once per open, so without the engine remembering
// it the song would stay Playing for ever.
TEST_F(SoundEngineTest, AnEndThatCameDuringAPauseIsRaisedOnTheContinue) {
    sounds["a"] = {.frames = 300};
    openAndPlay("a");
    device.run(300);
    ASSERT_TRUE(engine.pauseToggle());
    settle();
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(engine.state(), MediaPlayer::Paused);
    ASSERT_TRUE(engine.pauseToggle());
    settle();
    EXPECT_EQ(ended, 1) << "the device has nothing more to play";
    EXPECT_EQ(engine.state(), MediaPlayer::Stopped);
}

// The gain of a heard sample of a constant sound, in dB.
double dbOf(std::int16_t sample, std::int16_t level) {
    // The ratio is one of amplitudes, hence the factor 20: 10000 of 20000 gives -6.02 dB. The cast
    // keeps the division out of whole numbers. The sample has to be above 0, as a logarithm of 0
    // is minus infinity.
    return 20.0 * std::log10(static_cast<double>(sample) / level);
}

// The gains of the table are the whole expected curve for t from 0 to 1. Half way the even one
// stands at 10^-1.5, that is -30 dB or about 632 of 20000, and the linear one at 10000.
TEST_F(SoundEngineTest, AFadeFallsSampleBySampleOnItsCurveAndEndsWhenItsLastSampleIsHeard) {
    constexpr std::int16_t kLevel = 20'000;
    const struct {
        const char* what;
        MediaPlayer::FadeCurve curve;
        double (*gain)(double t);
    } cases[] = {
        {"evenly in dB, down to -60 dB", MediaPlayer::FadeCurve::Even,
         [](double t) { return std::pow(10.0, -3.0 * t); }},
        {"linear in amplitude", MediaPlayer::FadeCurve::Linear, [](double t) { return 1.0 - t; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fades = 0;
        device.heard.clear();
        engine.setFadeCurve(c.curve);
        sounds["a"] = {.frames = 10'000, .constant = kLevel};
        openAndPlay("a");
        run(1'000);
        // The fade begins with the first frame not yet handed to the device.
        const std::size_t begin = 1'000 + device.queued();
        // The fake fills its queue to 100 before it plays a block of 10, so 90 frames are left
        // queued after a run and the fade starts at heard index 1090. Those 90 keep the full
        // level.
        ASSERT_TRUE(engine.fadeOut(1'000));
        // 1089 more frames bring the count to 2089, which leaves exactly the fade's last frame,
        // index 2089, unheard.
        run(begin - 1'000 + 999);
        EXPECT_EQ(fades, 0) << "its last frame is still to be heard";
        EXPECT_EQ(engine.state(), MediaPlayer::Playing);
        // Two blocks, because the fake pulls before it plays: the first block's pull still finds
        // the last frame unheard, and the second's is the first to come after it.
        run(2 * device.block);  // the next pull sees it
        EXPECT_EQ(fades, 1);
        EXPECT_EQ(engine.state(), MediaPlayer::Playing) << "the caller stops it";
        for (std::size_t k = 0; k < 1'000; ++k) {
            const double expected = kLevel * c.gain(static_cast<double>(k) / 1'000);
            // The tolerance of 1 leaves room for rounding to whole samples and for nothing else: a
            // gain that moved in steps of a block would miss it.
            ASSERT_NEAR(device.heard[begin + k], expected, 1.0) << "frame " << k << " of the fade";
        }
        run(500);
        for (std::size_t i = begin + 1'000; i < device.heard.size(); ++i) {
            ASSERT_EQ(device.heard[i], 0) << "silence after the fade, at " << i;
        }
        EXPECT_EQ(fades, 1) << "once";
        ASSERT_TRUE(engine.stop());
    }
}

// The fake adds nothing to the heard samples while paused, so one index runs through the fade
// across the pause: it starts at 590, is held after 300 frames at 890 and goes on with frame 300
// at index 890.
TEST_F(SoundEngineTest, APauseHoldsAFadeWhereItIsAndTheContinueGoesOnWithItToItsEnd) {
    constexpr std::int16_t kLevel = 20'000;
    engine.setFadeCurve(MediaPlayer::FadeCurve::Linear);
    sounds["a"] = {.frames = 10'000, .constant = kLevel};
    openAndPlay("a");
    run(500);
    const std::size_t begin = 500 + device.queued();
    ASSERT_TRUE(engine.fadeOut(1'000));
    run(begin - 500 + 300);
    ASSERT_TRUE(engine.pauseToggle());
    EXPECT_EQ(engine.state(), MediaPlayer::Paused);
    // Twice the fade's length goes by here; a fade timed by anything but played frames would have
    // run out.
    run(2'000);
    EXPECT_EQ(fades, 0) << "a held fade does not end";
    ASSERT_TRUE(engine.pauseToggle());
    EXPECT_EQ(engine.state(), MediaPlayer::Playing);
    // The 700 frames the pause left over, then two blocks so that a pull comes after the last of
    // them.
    run(700 + 2 * device.block);
    EXPECT_EQ(fades, 1) << "the fade ends where it would have without the pause";
    for (std::size_t k = 0; k < 1'000; ++k) {
        ASSERT_NEAR(device.heard[begin + k], kLevel * (1.0 - static_cast<double>(k) / 1'000), 1.0)
            << "frame " << k << " of the fade, the pause at 300";
    }
}

// The gain is taken over by the open, and a later change is for the song after it. The factors are
// the dB as amplitudes: -6 dB is 0.501187, so 10000 is heard as 5012, and +6 dB is 1.995262, so it
// is heard as 19953.
TEST_F(SoundEngineTest, ASongPlaysAtTheGainSetBeforeItsOpenAndKeepsItThroughAFade) {
    constexpr std::int16_t kLevel = 10'000;
    sounds["a"] = {.frames = 10'000, .constant = kLevel};
    sounds["b"] = {.frames = 10'000, .constant = 30'000};
    const struct {
        const char* path;
        double db;
        double heard;
    } cases[] = {
        {"a", -6.0, kLevel * 0.501187},
        {"a", 6.0, kLevel * 1.995262},
        {"a", 0.0, kLevel},
        {"b", 6.0, 32'767},  // beyond full scale: held there, not wrapped round
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.path << " " << c.db);
        engine.setSongGainDb(c.db);
        const std::size_t from = device.heard.size();
        openAndPlay(c.path);
        // Set while the song plays, so a gain that was read again at every pull would show: the
        // sample checked below would be a hundredth of the song's level.
        engine.setSongGainDb(-40.0);  // for the next open only
        run(500);
        ASSERT_GT(device.heard.size(), from + 400);
        EXPECT_NEAR(device.heard[from + 400], c.heard, 1.0);
    }
    // A fade falls from the song's own level (on the curve linear in amplitude, whose half way
    // is half the level).
    engine.setFadeCurve(MediaPlayer::FadeCurve::Linear);
    // The earlier cases' samples are still in the list, so the fade's first index is counted from
    // the list's size and not from this song's position.
    const std::size_t begin = device.heard.size() + device.queued();
    ASSERT_TRUE(engine.fadeOut(1'000));
    run(device.queued() + 600);
    // The fade and the gain are multiplied before the result is held to 16 bits: 30000 * 1.995262
    // * 0.5 is about 29929. Held first and halved after, it would be heard as 16384.
    EXPECT_NEAR(device.heard[begin + 500], 30'000 * 1.995262 * 0.5, 2.0);
    engine.setSongGainDb(0.0);
}

// A play drops the fade, while the pause toggle taken back goes on with it; the second half
// differs from the pause test in just that call.
TEST_F(SoundEngineTest, AnyOtherCommandEndsAFadeWithNoNotice) {
    constexpr std::int16_t kLevel = 20'000;
    sounds["a"] = {.frames = 10'000, .constant = kLevel};
    openAndPlay("a");
    run(500);
    ASSERT_TRUE(engine.fadeOut(300));
    // 90 of these 200 frames were queued before the fade, so the play comes 110 frames into it.
    // The 1000 frames after are more than the rest of the fade, and a notice still pending would
    // show.
    run(200);
    ASSERT_TRUE(engine.play(5'000));
    run(1'000);
    EXPECT_EQ(fades, 0);
    EXPECT_EQ(device.heard.back(), kLevel) << "the new play is at full level";

    ASSERT_TRUE(engine.fadeOut(300));
    ASSERT_TRUE(engine.pauseToggle());
    ASSERT_TRUE(engine.play(-1));
    run(1'000);
    EXPECT_EQ(fades, 0);
    EXPECT_EQ(device.heard.back(), kLevel) << "a play after the pause is at full level";

    ASSERT_TRUE(engine.pauseToggle());
    EXPECT_FALSE(engine.fadeOut(300)) << "only a playing song fades";
}

// Twenty milliseconds are 20 frames here. The steps go down, up and below the floor, and each
// starts from the level the one before left.
TEST_F(SoundEngineTest, ALevelChangeRampsOverTwentyMillisecondsAndHoldsForEverySong) {
    constexpr std::int16_t kLevel = 20'000;
    sounds["a"] = {.frames = 20'000, .constant = kLevel};
    sounds["b"] = {.frames = 20'000, .constant = kLevel};
    openAndPlay("a");
    run(500);
    const struct { double db; } steps[] = {{-6.0}, {-60.0}, {-2.0}, {0.0}, {-80.0}};
    double before = 0.0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.db);
        const std::size_t begin = device.heard.size() + device.queued();
        engine.setLevel(step.db);
        run(device.queued() + 200);
        // A level under the floor is held at the floor, so the expected end of the -80 dB step is
        // kFloorDb and not -80.
        const double target = std::max(step.db, MediaPlayer::kFloorDb);
        const double from = kLevel * std::pow(10.0, before / 20.0);
        const double to = kLevel * std::pow(10.0, target / 20.0);
        // No step larger than the ramp's: no click.
        const double largest = std::abs(to - from) / 20.0 + 1.0;
        EXPECT_NEAR(device.heard[begin - 1], from, 1.0) << "the frames queued before keep theirs";
        for (std::size_t i = begin; i < begin + 20; ++i) {
            ASSERT_LE(std::abs(device.heard[i] - device.heard[i - 1]), largest) << "at " << i;
        }
        for (std::size_t i = begin + 20; i < device.heard.size(); ++i) {
            ASSERT_NEAR(device.heard[i], to, 1.0) << "at " << i;
        }
        before = target;
    }
    engine.setLevel(-6.0);
    run(500);
    ASSERT_TRUE(engine.open("b"));
    ASSERT_TRUE(engine.play(-1));
    run(300);
    EXPECT_NEAR(dbOf(device.heard.back(), kLevel), -6.0, 0.05) << "the next song at the level";
}

// The dip is a gain of its own that outlives the song, unlike a fade, and a fade multiplies with
// it. No curve is set at first, so the default is what falls evenly in dB here.
TEST_F(SoundEngineTest, ADipFallsOnTheCurveHoldsIntoTheNextSongAndComesBackOverItsTime) {
    constexpr std::int16_t kLevel = 20'000;
    sounds["a"] = {.frames = 20'000, .constant = kLevel};
    sounds["b"] = {.frames = 20'000, .constant = kLevel};
    openAndPlay("a");
    run(500);
    std::size_t begin = device.heard.size() + device.queued();
    engine.setDip(true, -15.0, 1'000);
    run(device.queued() + 1'500);
    EXPECT_NEAR(dbOf(device.heard[begin + 500], kLevel), -7.5, 0.1) << "halfway, half the dB";
    EXPECT_NEAR(dbOf(device.heard[begin + 1'000], kLevel), -15.0, 0.1);
    EXPECT_NEAR(dbOf(device.heard.back(), kLevel), -15.0, 0.1) << "and stays there";

    // A fade from the dip falls from its level.
    ASSERT_TRUE(engine.stop());
    ASSERT_TRUE(engine.open("b"));
    ASSERT_TRUE(engine.play(-1));
    run(300);
    EXPECT_NEAR(dbOf(device.heard.back(), kLevel), -15.0, 0.1) << "the next song is dipped";
    begin = device.heard.size() + device.queued();
    ASSERT_TRUE(engine.fadeOut(1'000));
    run(device.queued() + 600);
    // A quarter of the fade is a quarter of its 60 dB, so -15 dB on top of the dip's -15.
    EXPECT_NEAR(dbOf(device.heard[begin + 250], kLevel), -15.0 - 15.0, 0.2);
    // The play ends the fade and leaves the dip, so the way back that is measured next starts at
    // -15 dB.
    ASSERT_TRUE(engine.play(0));
    run(300);

    begin = device.heard.size() + device.queued();
    engine.setDip(false, -15.0, 1'000);
    run(device.queued() + 1'500);
    EXPECT_NEAR(dbOf(device.heard[begin + 500], kLevel), -7.5, 0.1);
    EXPECT_EQ(device.heard.back(), kLevel) << "back at the full level";

    engine.setFadeCurve(MediaPlayer::FadeCurve::Linear);
    begin = device.heard.size() + device.queued();
    engine.setDip(true, -15.0, 1'000);
    run(device.queued() + 1'500);
    // -15 dB is an amplitude of 0.1778, so the linear curve passes 20000 * 1.1778 / 2, about
    // 11778, half way, where the even one would be at about 8434.
    const double amplitude = std::pow(10.0, -15.0 / 20.0);
    EXPECT_NEAR(device.heard[begin + 500], kLevel * (1.0 + amplitude) / 2, 1.0)
        << "the linear curve, halfway in amplitude";
}

// The checks need runs long enough for both windows of the meter, the peak's tenth of a second and
// the loudness's three seconds, with the 990 frames the device still holds counted in.
TEST_F(SoundEngineTest, TheMeterReadsWhatTheDeviceHasPlayedAndFallsToNothingInSilence) {
    // The device holds a second ahead of what it has played: a meter of what was decoded
    // would read that second.
    device.latency = 1'000;
    sounds["ramp"] = {.frames = 20'000};  // frame f reads f + 1
    openAndPlay("ramp");
    EXPECT_EQ(engine.meter(), (MediaPlayer::Meter{})) << "nothing played yet";
    run(2'000);
    auto m = engine.meter();
    ASSERT_TRUE(m.has_value());
    // The last frame played reads 2000, which is -24.29 dB. The last one handed to the device
    // reads 2990 and would give -20.80, far outside the tolerance.
    EXPECT_NEAR(m->peakDb, 20.0 * std::log10(2'000.0 / 32'768), 0.05);

    constexpr std::int16_t kLevel = 16'384;  // -6.02 dBFS, its mean power the same
    sounds["a"] = {.frames = 20'000, .constant = kLevel};
    openAndPlay("a");
    run(3'500);
    m = engine.meter();
    ASSERT_TRUE(m.has_value());
    EXPECT_NEAR(m->peakDb, -6.02, 0.05);
    EXPECT_NEAR(m->loudnessDb, -6.02, 0.05);
    engine.setLevel(-20.0);
    // 990 of these frames were queued at the old level, which leaves 310 at the new one: enough to
    // fill the peak's window, while the loudness still has about 2.7 of its 3 seconds at the old
    // level.
    run(1'300);
    m = engine.meter();
    EXPECT_NEAR(m->peakDb, -26.02, 0.05) << "the peak follows within a tenth of a second";
    EXPECT_GT(m->loudnessDb, -26.02 + 1.0) << "the loudness is of three seconds";
    run(3'100);
    EXPECT_NEAR(engine.meter()->loudnessDb, -26.02, 0.05);

    ASSERT_TRUE(engine.fadeOut(100));
    // After 990 queued frames and the fade's 100, some 3100 of silence are heard, more than the
    // loudness looks back on; anything shorter would leave it above the floor.
    run(device.latency + 3'200);
    m = engine.meter();
    ASSERT_TRUE(m.has_value()) << "the song plays on silently until the caller stops it";
    EXPECT_EQ(m->peakDb, MediaPlayer::kFloorDb);
    EXPECT_EQ(m->loudnessDb, MediaPlayer::kFloorDb);
    ASSERT_TRUE(engine.play(0));
    run(500);
    ASSERT_TRUE(engine.pauseToggle());
    EXPECT_FALSE(engine.meter().has_value()) << "paused";
    ASSERT_TRUE(engine.stop());
    EXPECT_FALSE(engine.meter().has_value()) << "stopped";
}

// A fade is timed by the frames the device plays, so with the device gone it could not reach its
// end and the caller would wait for its notice. The engine gives the notice at once instead, about
// 410 frames into the 2000.
TEST_F(SoundEngineTest, ADeviceThatGoesOrChangesWhileTheSongFadesEndsTheFadeAtOnce) {
    const struct {
        const char* what;
        void (FakeOutput::*change)();
    } cases[] = {{"the device lost", &FakeOutput::lose},
                 {"the default device moved", &FakeOutput::moveDefault}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fades = 0;
        problems = 0;
        // The count grows by one for openAndPlay() alone. The pending work is run after the stop
        // so that a retry left waiting would open the device and be counted.
        const int opens = device.opens;
        sounds["a"] = {.frames = 10'000, .constant = 20'000};
        openAndPlay("a");
        run(1'000);
        ASSERT_TRUE(engine.fadeOut(2'000));
        run(500);
        (device.*c.change)();
        settle();
        EXPECT_EQ(fades, 1) << "the stop the fade was for comes now";
        EXPECT_EQ(problems, 0) << "a stopped song has no device to miss";
        ASSERT_TRUE(engine.stop());  // what the caller does at the fade's end
        engine.runPendingWork();
        settle();
        EXPECT_EQ(device.opens, opens + 1) << "no retry and no new device for a stopped song";
        EXPECT_EQ(engine.state(), MediaPlayer::Stopped);
    }
}

// Closing the fake sets its played count back to 0, so the 3000 ms after the loss can come only
// from what the engine kept. The held mark stays until the new stream has played something, not
// merely until it is open.
TEST_F(SoundEngineTest, ALostDeviceIsSaidAndTheSongGoesOnWhereItWasOnceItIsBack) {
    sounds["a"] = {.frames = 10'000};
    openAndPlay("a");
    run(3'000);
    device.lose();
    settle();
    EXPECT_EQ(engine.problem(), MediaPlayer::Problem::NoDevice);
    EXPECT_EQ(problems, 1);
    EXPECT_EQ(engine.state(), MediaPlayer::Playing) << "the song is still on";
    EXPECT_FALSE(device.isOpen());
    EXPECT_EQ(positionMs(), 3'000);
    ASSERT_TRUE(engine.played());
    EXPECT_TRUE(engine.played()->held) << "nothing is heard: what counts with the sound waits";

    // A refused open fails without a notice of its own, as the problem is the same as before; the
    // notices tell of changes, so the return makes the second one.
    device.available = false;
    engine.runPendingWork();  // the retry is due
    settle();
    EXPECT_EQ(engine.problem(), MediaPlayer::Problem::NoDevice);
    EXPECT_EQ(problems, 1) << "a failed retry changes nothing";

    device.available = true;
    engine.runPendingWork();
    settle();
    EXPECT_EQ(engine.problem(), MediaPlayer::Problem::None);
    EXPECT_EQ(problems, 2);
    EXPECT_TRUE(engine.played()->held) << "back, but nothing of it heard yet";
    run(100);
    EXPECT_EQ(positionMs(), 3'100);
    EXPECT_FALSE(engine.played()->held);
    EXPECT_TRUE(heardInOrder(3'000, 3'000)) << "no restart, no frame lost";
}

// A device queues ahead of what it has played; what was queued when it went is heard after
// its return, and the position stands at what was played meanwhile, whatever was queued.
TEST_F(SoundEngineTest, WhatTheLostDeviceHadQueuedIsPlayedAgainOnItsReturn) {
    // The loss at 4500 finds 90, 750 and 9 frames queued. An engine that went on from what it had
    // decoded would skip that many, and one that went back by a fixed time would repeat some.
    const struct {
        std::size_t latency;
        std::size_t block;
    } cases[] = {{100, 10}, {1'000, 250}, {10, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.latency);
        device.latency = c.latency;
        device.block = c.block;
        device.heard.clear();
        sounds["a"] = {.frames = 10'000};
        openAndPlay("a");
        run(4'500);
        ASSERT_GT(device.queued(), 0U) << "queued ahead when the device went";
        device.lose();
        settle();
        EXPECT_EQ(positionMs(), 4'500);
        engine.runPendingWork();
        settle();
        // More than the 5500 frames left, so the song comes to its end and the total can be
        // checked.
        run(10'000);
        EXPECT_EQ(ended, 1);
        ended = 0;
        EXPECT_EQ(device.heard.size(), 10'000U) << "each frame once, to the last";
        EXPECT_TRUE(heardInOrder(0, 0));
    }
}

// After every play that opens the device, the device holds no stream that play does not use:
// one left over on a sound server is never given back otherwise.
TEST_F(SoundEngineTest, EveryPlayLeavesTheDeviceNoSpareStream) {
    sounds["a"] = {.frames = 10'000};
    sounds["b"] = {.frames = 10'000};
    const struct {
        const char* what;
        std::function<void()> play;
    } cases[] = {
        {"a first play", [&] { openAndPlay("a"); }},
        {"a play from elsewhere", [&] { ASSERT_TRUE(engine.play(2'000)); }},
        {"the next song", [&] { openAndPlay("b"); }},
        {"a continue after a stop",
         [&] {
             ASSERT_TRUE(engine.stop());
             ASSERT_TRUE(engine.play(-1));
         }},
        {"the default moved",
         [&] {
             device.moveDefault();
             settle();
         }},
        {"a retry after a lost device",
         [&] {
             device.lose();
             settle();
             engine.runPendingWork();
             settle();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int opens = device.opens;
        // Put back before each case, so that a zero afterwards comes from this play and not from
        // an earlier one. The check that the opens grew shows the case really went through an
        // open.
        device.spare = 2;
        c.play();
        EXPECT_GT(device.opens, opens);
        EXPECT_EQ(device.spare, 0U);
        run(100);
    }
}

// The failed play stays a stopped song, so no retry is set up; the one open counted is the play's
// own, as the fake counts an attempt before it refuses.
TEST_F(SoundEngineTest, WithNoDeviceAPlayFailsAndSaysSoAndTheNextPlayTriesAgain) {
    sounds["a"] = {.frames = 1'000};
    device.available = false;
    ASSERT_TRUE(engine.open("a")) << "opening a file needs no device";
    EXPECT_FALSE(engine.play(-1));
    EXPECT_EQ(engine.problem(), MediaPlayer::Problem::NoDevice);
    EXPECT_EQ(engine.state(), MediaPlayer::Stopped);
    engine.runPendingWork();
    settle();
    EXPECT_EQ(device.opens, 1) << "no retries while nothing plays";

    device.available = true;
    EXPECT_TRUE(engine.play(-1));
    EXPECT_EQ(engine.problem(), MediaPlayer::Problem::None);
    EXPECT_EQ(engine.state(), MediaPlayer::Playing);
}

// Both halves run the pending work, so the pause is the one difference between a device left alone
// and one opened again. The position is the 1000 frames heard before the loss.
TEST_F(SoundEngineTest, WhileLostAPauseHoldsTheRetriesAndAContinueResumesThem) {
    sounds["a"] = {.frames = 10'000};
    openAndPlay("a");
    run(1'000);
    device.lose();
    settle();
    ASSERT_TRUE(engine.pauseToggle());
    engine.runPendingWork();
    settle();
    EXPECT_FALSE(device.isOpen()) << "paused: nothing to play to";
    ASSERT_TRUE(engine.pauseToggle());
    engine.runPendingWork();
    settle();
    EXPECT_TRUE(device.isOpen());
    EXPECT_EQ(engine.problem(), MediaPlayer::Problem::None);
    run(10);
    EXPECT_TRUE(heardInOrder(1'000, 1'000));
}

TEST_F(SoundEngineTest, AFileThatFailsOrEndsEarlyWhilePlaying) {
    struct Case {
        const char* what;
        MadeUpSound sound;
        int ended;
        MediaPlayer::State state;
        MediaPlayer::Problem problem;
    };
    // The decoder reaches frame 2000 while the last 100 frames or so are still queued, so it meets
    // the error or the end early. Neither may show before the last good frame is heard, hence the
    // looks at 1999 and at 2000. A read error is not an end: it raises no end notice and leaves no
    // song.
    const Case cases[] = {
        {"a read error: said as a failed open",
         {.frames = 10'000, .failAt = 2'000},
         0,
         MediaPlayer::Other,
         MediaPlayer::Problem::CannotOpen},
        {"decoded to its end before its counted length: ends there",
         {.frames = 2'000, .estimateMs = 10'000},
         1,
         MediaPlayer::Stopped,
         MediaPlayer::Problem::None},
    };
    for (const auto& c : cases) {
        sounds["a"] = c.sound;
        ended = problems = 0;
        openAndPlay("a");
        run(1'999);
        EXPECT_EQ(engine.state(), MediaPlayer::Playing) << c.what;
        run(1);
        EXPECT_EQ(ended, c.ended) << c.what;
        EXPECT_EQ(engine.state(), c.state) << c.what;
        EXPECT_EQ(engine.problem(), c.problem) << c.what;
        EXPECT_EQ(problems, c.problem == MediaPlayer::Problem::None ? 0 : 1) << c.what;
        EXPECT_EQ(device.heard.size() % 2'000, 0u) << c.what << ": every decoded frame heard";
        device.heard.clear();
    }
}

TEST_F(SoundEngineTest, TheLengthStartsAsTheEstimateAndTheWalkSetsItRight) {
    struct Case {
        long long estimateMs;
        long long walkedMs;
        int before;
        int after;
        int notices;
    };
    // Lengths are cut to whole seconds: 4500 ms is 4, and so is 4900, which is why the second walk
    // changes the length in milliseconds and raises no notice.
    const Case cases[] = {
        {10'000, 4'500, 10, 4, 1},
        {4'000, 4'900, 4, 4, 0},  // the same whole seconds: nothing to correct
    };
    for (const auto& c : cases) {
        sounds["a"] = {.frames = 4'500, .estimateMs = c.estimateMs, .walkedMs = c.walkedMs};
        lengths = 0;
        openAndPlay("a");
        EXPECT_EQ(engine.lengthSeconds(), c.before);
        engine.runPendingWork();
        settle();
        EXPECT_EQ(engine.lengthSeconds(), c.after);
        EXPECT_EQ(lengths, c.notices);
        EXPECT_EQ(engine.state(), MediaPlayer::Playing) << "the walk does not touch the sound";
    }
}

// The opens are counted through: one for the first play, none for the default moving under a
// chosen device, one for the play from 2000, one for the default moving once it is followed.
// Setting the output opens nothing by itself.
TEST_F(SoundEngineTest, DevicesByNameAndTheDefaultFollowed) {
    sounds["a"] = {.frames = 10'000};
    device.names = {"Speakers", "Headphones"};
    EXPECT_EQ(engine.outputs(), device.names);
    engine.setOutput("Headphones");
    openAndPlay("a");
    EXPECT_EQ(device.device(), "Headphones");
    // The device is told at the file's open, so that it gets ready while the file is decoded.
    const std::vector<std::pair<std::string, int>> hints = {{"Headphones", 0}};
    EXPECT_EQ(device.prepared, hints);
    run(1'000);
    device.moveDefault();
    settle();
    EXPECT_EQ(device.opens, 1) << "a chosen device is not the default";

    engine.setOutput("");
    ASSERT_TRUE(engine.play(2'000));
    EXPECT_EQ(device.device(), "");
    run(500);
    device.moveDefault();
    settle();
    EXPECT_EQ(device.opens, 3) << "the default moved: opened again";
    run(10);
    EXPECT_TRUE(heardInOrder(1'000, 2'000)) << "and the song goes on where it was";
    EXPECT_EQ(positionMs(), 2'510);
}

// The name in the settings file may be typed in another case, or be the system's own name of
// the device: the device is found all the same.
TEST_F(SoundEngineTest, AnOutputIsFoundByItsShownNameInAnyCaseOrByTheSystemsName) {
    struct Case {
        const char* wanted;
        const char* opened;
    };
    // A system's name is matched by its place in the list: "hallsink" is the second id, so the
    // second shown name is what gets opened. An unknown name is passed on as typed, but has no
    // shown name, so outputShownAs() gives an empty one.
    const Case cases[] = {
        {"Hall speakers", "Hall speakers"},
        {"hall SPEAKERS", "Hall speakers"},
        {"hallsink", "Hall speakers"},
        {"HALLSINK", "Hall speakers"},
        {"usb", "USB"},
        {"Gone", "Gone"},  // the output plays on the default
        {"", ""},
    };
    sounds["a"] = {.frames = 10'000};
    device.names = {"USB", "Hall speakers"};
    device.ids = {"usb-1", "hallsink"};
    for (const auto& c : cases) {
        engine.setOutput(c.wanted);
        openAndPlay("a");
        EXPECT_EQ(device.device(), c.opened) << c.wanted;
        EXPECT_EQ(engine.outputShownAs(c.wanted), std::string(c.opened) == "Gone" ? "" : c.opened)
            << c.wanted;
        engine.stop();
    }
}

// A decoder's failure gives its words alone. A device's starts with the output's name and has the
// output's words after a colon, if it has some.
TEST_F(SoundEngineTest, TheReasonOfAFailureIsTheDecodersOrTheOutputsAsItSaidIt) {
    sounds["a"] = {.frames = 10'000};
    EXPECT_FALSE(engine.open("missing"));
    EXPECT_EQ(engine.failureReason(), "no such sound");
    openAndPlay("a");
    EXPECT_EQ(engine.failureReason(), "") << "an open that works clears it";

    // The output forgets its error once it is closed: the engine asks before it closes it.
    run(100);
    device.reason = "Connection terminated";
    device.lose();
    settle();
    EXPECT_EQ(engine.failureReason(), "the default output: Connection terminated");
    device.available = true;
    engine.runPendingWork();
    settle();
    EXPECT_EQ(engine.failureReason(), "") << "back: no problem, no reason";

    engine.setOutput("USB");
    device.available = false;
    engine.stop();
    EXPECT_FALSE(engine.play(-1));
    // No colon and no words here: the fake's open closes first, which clears its reason, and then
    // refuses.
    EXPECT_EQ(engine.failureReason(), "output USB");
}

// The song that was playing is given up even though the new one cannot take its place: the device
// is closed, the length is 0, and play and stop have nothing to act on.
TEST_F(SoundEngineTest, OpenFailsForWhatDoesNotDecodeAndLeavesNoFile) {
    sounds["a"] = {.frames = 1'000};
    openAndPlay("a");
    EXPECT_FALSE(engine.open("missing"));
    EXPECT_EQ(engine.problem(), MediaPlayer::Problem::CannotOpen);
    EXPECT_EQ(engine.state(), MediaPlayer::Other);
    EXPECT_EQ(engine.lengthSeconds(), 0);
    EXPECT_FALSE(device.isOpen());
    EXPECT_FALSE(engine.play(-1));
    EXPECT_FALSE(engine.stop());
}

}  // namespace
}  // namespace melodane::sound
