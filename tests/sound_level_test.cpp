// The hall's sound in the operator's hand: the master level, the dip and the fade's curve,
// read from the section, changed by their commands, said and kept.
#include <cmath>
#include <limits>

#include "app/operator_settings.h"
#include "app/remote.h"
#include "tests/test_support.h"

namespace melodane {
namespace {

using platform::MediaPlayer;
using testing_support::AppTest;
using Dip = fake::FakeMediaPlayer::Dip;

// Fixture for the level, dip and fade curve tests. A test hands its settings lines to startWith(),
// drives the application through `b`, and reads the settings file back through file() to see what
// was kept.
class SoundLevelTest : public AppTest {
protected:
    // The lines land under [Melodane] because that header comes last, after an empty [MP3]
    // section. Each line must bring its own \r\n. The two songs last 3:05 and 1:05.
    void startWith(const std::string& section) {
        startWithModes("[MP3]\r\n\r\n[Melodane]\r\n" + section,
                       {{"a.mp3", 185'000}, {"b.mp3", 65'000}});
    }
    std::string file() { return b.files.contents("/music/sysmp3.ini").value_or("<none>"); }
};

TEST(LevelValue, WholeDecibelsFromTheLowestLevelToNought) {
    // Too low a number is clamped, so -61 gives -60, while a form that is not understood gives
    // nullopt: a plus sign, a positive number, a fraction, trailing text, or the typographic minus
    // (U+2212) in place of the ASCII hyphen.
    const struct {
        const char* text;
        std::optional<int> db;
    } cases[] = {
        {"0", 0},
        {"-6", -6},
        {"-60", -60},
        {"-61", -60},
        {"-0", 0},
        {"-99999999", -60},
        {"6", std::nullopt},
        {"+3", std::nullopt},
        {"-", std::nullopt},
        {"-6.5", std::nullopt},
        {"−6", std::nullopt},
        {"", std::nullopt},
        {"-6 dB", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseLevel(c.text), c.db) << c.text;
    // Letter case does not matter when a curve is read.
    EXPECT_EQ(parseFadeCurve("linear"), MediaPlayer::FadeCurve::Linear);
    EXPECT_EQ(parseFadeCurve("EVEN"), MediaPlayer::FadeCurve::Even);
    EXPECT_EQ(parseFadeCurve("log"), std::nullopt);
    // The text shown uses the typographic minus that parseLevel() refuses, so it must not be used
    // as the value written to the file.
    EXPECT_EQ(levelText(-6), "音量 −6 dB");
    EXPECT_EQ(levelText(0), "音量 0 dB");
}

TEST(MediaVolume, AmplitudeToWholeDecibelsAndBack) {
    // The level is 20 * log10(volume), rounded: 0.5 gives -6.02 and so -6, and 0.1 gives -20.
    // Volumes above 1 are held at 0 dB; zero, negative numbers and NaN, which have no usable
    // logarithm, give the lowest level.
    const struct {
        double volume;
        int db;
    } cases[] = {
        {1.0, 0},     {1.5, 0},   {0.5, -6},   {0.1, -20},
        {0.001, -60}, {0.0, -60}, {-1.0, -60}, {std::numeric_limits<double>::quiet_NaN(), -60},
    };
    for (const auto& c : cases) EXPECT_EQ(levelOfMediaVolume(c.volume), c.db) << c.volume;
    // A client that reads the level and writes the same volume back must not shift it, so each
    // whole level has to survive both conversions.
    for (int db = kLowestLevelDb; db <= 0; ++db) {
        ASSERT_EQ(levelOfMediaVolume(mediaVolumeOfLevel(db)), db) << "the round trip of " << db;
    }
}

TEST_F(SoundLevelTest, AFolderWithoutTheEntriesPlaysAtTheFullLevelUndipped) {
    startWithModes("[MP3]\r\n\r\n", {{"a.mp3", 60'000}});
    EXPECT_EQ(b.player.levelDb(), 0);
    EXPECT_EQ(b.player.dip(), Dip{});
    // Starting with defaults must not add entries to the operator's file.
    EXPECT_EQ(b.files.writes(), 0);
    b.app.run(Operation::PlayStop);
    b.display.open();
    b.tick();
    EXPECT_EQ(b.display.shown().level, "");
    EXPECT_EQ(b.display.shown().dip, "");
}

TEST_F(SoundLevelTest, TheSectionsEntriesAreTakenAndWhatIsNotUnderstoodIsSaid) {
    // The text after the semicolon is no part of the value. DipTime is in seconds, so 2.5 reaches
    // the player as 2500 ms.
    startWith("Volume=-6 ; for the hall\r\nDipLevel=-20\r\nDipTime=2.5\r\nFadeCurve=linear\r\n");
    EXPECT_EQ(b.player.levelDb(), -6);
    EXPECT_EQ(b.player.fadeCurve(), MediaPlayer::FadeCurve::Linear);
    EXPECT_EQ(status(), "就绪！");
    b.app.run(Operation::Dip);
    EXPECT_EQ(b.player.dip(), (Dip{true, -20, 2500}));

    // A second backend, because the fixture's own has already started with valid entries. Here all
    // four entries are wrong, and they are reported together as one problem.
    fake::FakeBackend fresh;
    fresh.files.addFile("/music", "sysmp3.ini",
                        "[Melodane]\r\nVolume=+3\r\nDipLevel=x\r\nDipTime=-1\r\nFadeCurve=S\r\n");
    fresh.addSong("a.mp3", 60'000);
    fresh.create();
    EXPECT_EQ(testing_support::startReport(fresh),
              "就绪！ 演出检查：1 个问题 | 设置无效：Volume DipLevel DipTime FadeCurve");
    EXPECT_EQ(fresh.player.levelDb(), 0);
    fresh.app.run(Operation::Dip);
    EXPECT_EQ(fresh.player.dip(), (Dip{true, -15, 1000})) << "each keeps its default";
}

TEST_F(SoundLevelTest, TheLevelStepsByTwoWithinItsRangeIsSaidAndIsWrittenOnceLeftAlone) {
    startWith("KeyVolumeUp=F7\r\nKeyVolumeDown=F6\r\n");
    const std::string before = file();
    const int writes = b.files.writes();
    b.app.run(Operation::PlayStop);
    for (int i = 0; i < 3; ++i) b.pressKey(KeyCode::F6);
    EXPECT_EQ(b.player.levelDb(), -6);
    EXPECT_EQ(status(), "音量 −6 dB");
    // The wait before writing restarts with each change. At the check below, 3.4 s have passed
    // since the F6 presses but only 1.9 s since F7, so nothing is written; 100 ms later the two
    // seconds are full and one write carries the final -4.
    b.clock.advance(1'500);
    b.pressKey(KeyCode::F7);
    EXPECT_EQ(b.player.levelDb(), -4);
    b.clock.advance(1'900);
    b.app.run(Operation::Tick);
    EXPECT_EQ(b.files.writes(), writes) << "pressed 1.9 s ago: not yet";
    b.clock.advance(100);
    b.app.run(Operation::Tick);
    EXPECT_EQ(b.files.writes(), writes + 1) << "once for the lot";
    EXPECT_NE(file().find("Volume=-4\r\n"), std::string::npos) << file();
    // The file had no Volume entry, so the new line must come after the old content, which stays
    // as an unchanged prefix.
    EXPECT_EQ(file().substr(0, before.size()), before) << "the rest of the file kept";
    b.clock.advance(5'000);
    b.app.run(Operation::Tick);
    EXPECT_EQ(b.files.writes(), writes + 1) << "nothing more to write";

    // Forty steps of 2 dB make 80 dB, more than the whole range of 60, so the limit is reached in
    // both directions.
    for (int i = 0; i < 40; ++i) b.app.run(Operation::VolumeDown);
    EXPECT_EQ(b.player.levelDb(), -60) << "no lower than the lowest";
    EXPECT_EQ(status(), "音量 −60 dB");
    for (int i = 0; i < 40; ++i) b.app.run(Operation::VolumeUp);
    EXPECT_EQ(b.player.levelDb(), 0) << "no higher than the decoded level";
    EXPECT_EQ(status(), "音量 0 dB");
}

TEST_F(SoundLevelTest, TheStatusLineSaysTheLevelForTwoSecondsThenTheCountdownAgain) {
    start({{"a.mp3", 185'000}});
    b.app.run(Operation::PlayStop);
    b.tick();
    b.app.run(Operation::VolumeDown);
    EXPECT_EQ(status(), "音量 −2 dB");
    b.tick();
    EXPECT_EQ(status(), "音量 −2 dB") << "a tick within the two seconds";
    b.tick();
    // Three ticks of one second have gone from 3:05, which leaves 3:02. The level's note gives way
    // on the second tick after the change.
    EXPECT_EQ(status(), nowPlayingText("a.mp3", 3, 2));

    b.app.run(Operation::VolumeUp);
    b.app.run(Operation::PauseContinue);
    EXPECT_EQ(status(), "状态:暂停") << "another command is said at once";
    b.app.run(Operation::PauseContinue);
    // No time has passed since the level changed, yet its note does not come back: the pause
    // message replaced it for good.
    EXPECT_EQ(status(), nowPlayingText("a.mp3", 3, 2));
}

TEST_F(SoundLevelTest, TheLevelsNoteNeverTakesAnotherNoteWithItWhenItGoes) {
    // The mark cannot be saved to a read-only file, which is what produces the second note.
    b.files.makeReadOnly("/music/sysmp3.ini");
    start({{"a.mp3", 185'000}, {"b.mp3", 65'000}});
    b.app.run(Operation::PlayStop);
    b.app.run(Operation::VolumeDown);
    b.list.setCurrentRow(1);
    b.app.run(Operation::MarkManual);
    const std::string note = status();
    ASSERT_EQ(note.rfind("模式未保存", 0), 0U) << note;
    // Three ticks outlast the level's two seconds. When that time runs out, only the level's own
    // note may be cleared, not the one that has since replaced it.
    b.tick();
    b.tick();
    b.tick();
    EXPECT_EQ(status(), note) << "the unsaved mark stays said until the next command";
}

TEST_F(SoundLevelTest, ALevelNotYetWrittenIsWrittenWhenTheWindowClosesWithItsComment) {
    startWith("Volume=-10 ; the hall\r\n");
    b.app.run(Operation::VolumeUp);
    // The clock has not moved since the change, so this write comes from closing and not from the
    // two-second wait. Only the number is replaced; the comment on the line stays.
    b.close();
    EXPECT_NE(file().find("Volume=-8 ; the hall\r\n"), std::string::npos) << file();
}

TEST_F(SoundLevelTest, TheDipHoldsThroughStopNextAndPreviousUntilTheOperatorLiftsIt) {
    startWith("Volume=-6\r\n");
    b.display.open();
    b.app.run(Operation::PlayStop);
    b.app.run(Operation::Dip);
    EXPECT_EQ(b.player.dip(), (Dip{true, -15, 1000}));
    EXPECT_EQ(b.display.shown().dip, "压低");
    EXPECT_EQ(b.display.shown().level, "音量 −6 dB");
    b.advance(kDoublePressMs);
    for (const Operation op :
         {Operation::NextSong, Operation::PreviousSong, Operation::Stop, Operation::PlayStop}) {
        b.app.run(op);
        EXPECT_TRUE(b.player.dip().on) << "after " << static_cast<int>(op);
        EXPECT_EQ(b.display.shown().dip, "压低");
    }
    b.app.run(Operation::Dip);
    // Lifting the dip clears only the flag; depth and time stay set, as the player needs the time
    // for the way back up.
    EXPECT_EQ(b.player.dip(), (Dip{false, -15, 1000})) << "back over the same time";
    EXPECT_EQ(b.display.shown().dip, "");
}

TEST_F(SoundLevelTest, AMediaClientReadsAndWritesTheLevel) {
    startWith("Volume=-20\r\n");
    // -20 dB is an amplitude of 10^(-20/20) = 0.1. Writing 0.5 is then rounded to -6 dB and
    // announced in the status line just as a key press is.
    EXPECT_NEAR(b.app.mediaVolume(), 0.1, 1e-9);
    b.app.setMediaVolume(0.5);
    EXPECT_EQ(b.player.levelDb(), -6);
    EXPECT_EQ(status(), "音量 −6 dB");
}

TEST_F(SoundLevelTest, TheDialogsLevelDipAndCurveTakeEffectAtOnce) {
    start({{"a.mp3", 185'000}});
    // The dip is switched on before the dialog, with the default depth of -15 dB, so that
    // accepting the settings has to change a dip already in force without a second Dip command.
    b.app.run(Operation::Dip);
    b.app.onMenuSelected(Name::settingsItem);
    OperatorSettings chosen = b.app.settings();
    chosen.volumeDb = -12;
    chosen.dipLevelDb = -24;
    chosen.dipTimeMs = 500;
    chosen.fadeCurve = MediaPlayer::FadeCurve::Linear;
    b.app.onSettingsAccepted(chosen);
    EXPECT_EQ(b.player.levelDb(), -12);
    EXPECT_EQ(b.player.fadeCurve(), MediaPlayer::FadeCurve::Linear);
    EXPECT_EQ(b.player.dip(), (Dip{true, -24, 500})) << "the dip goes on at its new depth";
    // The time goes back to the file in seconds, 500 ms as 0.5, the same unit in which it is read.
    EXPECT_NE(file().find("DipLevel=-24\r\nDipTime=0.5\r\nFadeCurve=Linear\r\n"), std::string::npos)
        << file();
}

}  // namespace
}  // namespace melodane
