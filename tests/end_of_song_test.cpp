// When a song ends: with its sound, the count made full if it was short by less than a tick.
#include "tests/test_support.h"

namespace melodane {
namespace {

using platform::MediaPlayer;
using testing_support::AppTest;

// AppTest supplies the backend b and the helpers start(), play() and status(); tests that loop
// over cases build a fake::FakeBackend of their own instead, so that no timer, label or player
// state runs over from one case into the next.
class EndOfSongTest : public AppTest {
protected:
    // Searches each text the label has ever shown, not just the last, so a "-1" that flashed up
    // for one tick is found too. The check is for a bare hyphen, so it works only while the song
    // names in the test contain none.
    bool noNegativeTimeShown() const {
        for (const auto& text : b.label.history()) {
            if (text.find('-') != std::string::npos) return false;
        }
        return true;
    }
};

TEST_F(EndOfSongTest, TheNextSongStartsTheMomentTheLastOnesSoundEnds) {
    // The lengths lie past a whole second, exactly on one, almost a second past one, and one
    // millisecond past a minute. With 3'000 the end of the sound and the third tick fall on the
    // same instant, and the tick must not be charged to the next song.
    for (long long ms : {3'300LL, 3'000LL, 6'900LL, 60'001LL}) {
        fake::FakeBackend fresh;
        fresh.addSong("a.mp3", ms);
        fresh.addSong("b.mp3", 5'000);
        fresh.create();
        fresh.list.setCurrentRow(0);
        fresh.app.onClicked(Name::playStopButton);
        // One millisecond short of the end: for 3'300 the three counted seconds are over at 3'000,
        // yet the song must stay open through the last 300 ms.
        fresh.advance(ms - 1);
        EXPECT_EQ(fresh.player.openPath(), "/music/a.mp3") << ms << ": nothing of it is cut";
        EXPECT_EQ(fresh.player.state(), MediaPlayer::Playing) << ms;
        fresh.advance(1);
        EXPECT_EQ(fresh.player.openPath(), "/music/b.mp3") << ms << ": no gap after it";
        EXPECT_EQ(fresh.player.state(), MediaPlayer::Playing) << ms;
        // The label reads "now playing", the name and the time left. It must show b's full five
        // seconds in the same instant, which proves that no tick of a was taken off b's count.
        EXPECT_EQ(fresh.label.text(), "正在播放：b.mp3   00:05") << ms;
        EXPECT_EQ(fresh.progressBar.position(), 0) << ms;
        EXPECT_EQ(fresh.progressBar.maximum(), 5) << ms;
        // The new song's ticks count from its own start.
        fresh.advance(999);
        EXPECT_EQ(fresh.label.text(), "正在播放：b.mp3   00:05") << ms;
        fresh.advance(1);
        EXPECT_EQ(fresh.label.text(), "正在播放：b.mp3   00:04") << ms;
    }
}

TEST_F(EndOfSongTest, ASongAroundOrBelowOneTickEndsWithItsSound) {
    // Lengths on both sides of a tick: the sound's end, not the next tick, ends the song,
    // whichever way the next row is marked.
    struct Case {
        long long ms;
        // The mode written for b.mp3 in the ini file: "0" lets b follow by itself, "1" only
        // selects its row and stops. The mode belongs to the song that comes next, not to the one
        // that ends.
        const char* bMode;
    };
    const Case cases[] = {
        {1, "1"},     {300, "1"},   {300, "0"},   {800, "1"},   {999, "0"},
        {1'000, "1"}, {1'001, "1"}, {1'300, "0"}, {1'999, "1"}, {2'000, "0"},
    };
    for (const auto& c : cases) {
        // Compared as string_view because bMode is a char pointer, and == on two pointers would
        // compare addresses.
        const bool automatic = std::string_view(c.bMode) == "0";
        const std::string what = std::to_string(c.ms) + " ms, mode " + c.bMode;
        fake::FakeBackend fresh;
        // The ini file has to exist before create(), so that the modes are there when the
        // application starts.
        fresh.files.addFile("/music", "sysmp3.ini", std::string("[MP3]\r\nb.mp3=") + c.bMode);
        fresh.addSong("a.mp3", c.ms);
        fresh.addSong("b.mp3", 5'000);
        fresh.create();
        fresh.list.setCurrentRow(0);
        fresh.app.onClicked(Name::playStopButton);
        // For the 1 ms song this is advance(0), which does nothing: the song must be open and
        // playing right after the click.
        fresh.advance(c.ms - 1);
        EXPECT_EQ(fresh.player.openPath(), "/music/a.mp3") << what;
        // The button names what a click would do: "停止" (stop) while a song plays, "播放" (play) once
        // it has stopped.
        EXPECT_EQ(fresh.playStopButton.caption(), "停止") << what;
        fresh.advance(1);
        // The selection moves to b in both modes; the mode decides only whether b is also opened
        // and played.
        EXPECT_EQ(fresh.list.currentRow(), 1) << what;
        EXPECT_EQ(fresh.progressBar.position(), 0) << what;
        if (automatic) {
            EXPECT_EQ(fresh.player.openPath(), "/music/b.mp3") << what;
            EXPECT_EQ(fresh.player.state(), MediaPlayer::Playing) << what;
            EXPECT_EQ(fresh.label.text(), "正在播放：b.mp3   00:05") << what;
            // The next song's count starts with its sound, a whole second to its first tick.
            fresh.advance(999);
            EXPECT_EQ(fresh.label.text(), "正在播放：b.mp3   00:05") << what;
            fresh.advance(1);
            EXPECT_EQ(fresh.label.text(), "正在播放：b.mp3   00:04") << what;
        } else {
            // "状态:停止" is the stopped display. It has to come at the end of the sound even for a
            // 300 ms song, where no tick has ever come.
            EXPECT_EQ(fresh.label.text(), "状态:停止") << what;
            EXPECT_EQ(fresh.playStopButton.caption(), "播放") << what;
            EXPECT_FALSE(fresh.tickTimer.running()) << what;
            // The countdown is where the last tick would have left it.
            EXPECT_EQ(fresh.app.playback().countdown().minutesLeft, 0) << what;
            // For 1'999 ms the count was one second and its tick has come; for 300 ms it was zero
            // from the start. Both must end at zero, not below it.
            EXPECT_EQ(fresh.app.playback().countdown().secondsLeft, 0) << what;
            // Three more seconds would let a timer that was left running tick and write over the
            // stopped display.
            fresh.advance(3'000);
            EXPECT_EQ(fresh.label.text(), "状态:停止") << what << ": no late tick comes";
        }
    }
}

TEST_F(EndOfSongTest, AChainOfStingsPlaysBackToBack) {
    // Five 0.3-s songs, each following by itself: each starts where the last one's sound ends.
    std::string ini = "[MP3]\r\n";
    // s0 needs no entry, since it is started by hand; the modes of s1 to s4 decide whether each of
    // them follows the song before it.
    for (int i = 1; i < 5; ++i) ini += "s" + std::to_string(i) + ".mp3=0\r\n";
    fake::FakeBackend fresh;
    fresh.files.addFile("/music", "sysmp3.ini", ini);
    for (int i = 0; i < 5; ++i) fresh.addSong("s" + std::to_string(i) + ".mp3", 300);
    fresh.create();
    fresh.list.setCurrentRow(0);
    fresh.app.onClicked(Name::playStopButton);
    for (int i = 1; i < 5; ++i) {
        // Each step is exactly one song long, so the ends fall at 300, 600, 900 and 1'200 ms. A
        // handover that waited for the first tick at 1'000 ms would fail at i = 1.
        fresh.advance(300);
        EXPECT_EQ(fresh.player.openPath(), "/music/s" + std::to_string(i) + ".mp3") << i;
        // Position 0 right after the handover shows that the new song was not charged with any of
        // the time that ended the last one.
        EXPECT_EQ(fresh.player.positionMs(), 0) << i;
    }
    // The end of s4 has no row after it, so the chain stops instead of starting again at the first
    // row.
    fresh.advance(300);
    EXPECT_EQ(fresh.label.text(), "状态:停止");
    EXPECT_EQ(fresh.list.currentRow(), 4) << "the last row stays selected";
}

TEST_F(EndOfSongTest, WhileTheTailPlaysTheCountdownStaysAtZeroAndTheTimerTicks) {
    // 2'900 ms counts as two seconds and leaves a tail of 900 ms, in which the count has nothing
    // left to take off.
    startWithModes("[MP3]\r\nb.mp3=1\r\n", {{"a.mp3", 2'900}, {"b.mp3", 5'000}});
    play(0);
    // advance() returns the ticks delivered, here those at 1'000 and 2'000 ms; after the second
    // one the count is at zero while the sound goes on.
    EXPECT_EQ(b.advance(2'000), 2);
    EXPECT_EQ(status(), "正在播放：a.mp3   00:00");
    EXPECT_EQ(b.progressBar.position(), 2) << "the bar is full and stays full";
    EXPECT_EQ(b.playStopButton.caption(), "停止");
    EXPECT_EQ(b.list.currentRow(), 0);
    // Brings the song to 2'899 ms. The timer must still run here, because a tick is what notices a
    // player that stops without reporting its end.
    b.advance(899);
    EXPECT_TRUE(b.tickTimer.running());
    b.advance(1);
    // A manual next row: the stopped display comes when the sound ends.
    EXPECT_EQ(status(), "状态:停止");
    EXPECT_EQ(b.playStopButton.caption(), "播放");
    EXPECT_EQ(b.list.currentRow(), 1);
    EXPECT_EQ(b.progressBar.position(), 0);
    EXPECT_FALSE(b.tickTimer.running());
    // Looks back over the whole run, so a count that dipped below zero for a moment in the tail
    // fails here too.
    EXPECT_TRUE(noNegativeTimeShown());
}

TEST_F(EndOfSongTest, ASoundThatEndsBeforeTheCountEndsThere) {
    struct Case {
        // trueMs is how long the fake really plays, countedMs the length it reports to the
        // application; the two differ as they do when a length is estimated from the bit rate.
        long long trueMs;
        long long countedMs;
        long long handedOverAtMs;
    };
    const Case cases[] = {
        {3'000, 5'000, 3'000},  // cut short or guessed too long: no countdown over silence
        {4'500, 5'000, 4'500},  // within the last tick: its tick comes with the end
        {5'400, 5'000, 5'400},  // the usual fraction past the count
    };
    for (const auto& c : cases) {
        fake::FakeBackend fresh;
        fresh.addSong("a.mp3", c.trueMs);
        fresh.addSong("b.mp3", 5'000);
        // Only the reported length changes. The end of the sound still comes from the length given
        // to addSong(), which is why handedOverAtMs equals trueMs in each case.
        fresh.player.misreadLength("/music/a.mp3", c.countedMs);
        fresh.create();
        fresh.list.setCurrentRow(0);
        fresh.app.onClicked(Name::playStopButton);
        // In the first case two of the five counted seconds are still left at this point; in the
        // last one the count has been at zero for almost 400 ms.
        fresh.advance(c.handedOverAtMs - 1);
        EXPECT_EQ(fresh.player.openPath(), "/music/a.mp3") << c.trueMs;
        fresh.advance(1);
        EXPECT_EQ(fresh.player.openPath(), "/music/b.mp3") << c.trueMs;
        EXPECT_EQ(fresh.label.text(), "正在播放：b.mp3   00:05") << c.trueMs;
    }
}

TEST_F(EndOfSongTest, TheWalkedLengthSetsTheBarAndTheCountdownRight) {
    start({{"a.mp3", 200'000}, {"b.mp3", 5'000}});
    b.player.misreadLength("/music/a.mp3", 100'000);  // the bit rate's guess
    play(0);
    // ASSERT, because the rest means nothing unless the count began with the misread 100 seconds.
    ASSERT_EQ(b.progressBar.maximum(), 100);
    b.advance(10'000);
    EXPECT_EQ(status(), "正在播放：a.mp3   01:30");
    // Drops the misread length, so the player reports 200 seconds. The ten seconds already played
    // are kept: the bar stays at 10 and the time left becomes 200 - 10 = 190 seconds, which is
    // 03:10.
    b.findLength();
    EXPECT_EQ(b.progressBar.maximum(), 200);
    EXPECT_EQ(b.progressBar.position(), 10);
    EXPECT_EQ(status(), "正在播放：a.mp3   03:10") << "at once, not at the next tick";
    b.advance(1'000);
    EXPECT_EQ(status(), "正在播放：a.mp3   03:09");
    // 10 + 1 + 189 seconds make exactly the true 200, so the handover is due on this very
    // millisecond.
    b.advance(189'000);
    EXPECT_EQ(b.player.openPath(), "/music/b.mp3") << "the song was heard whole";
}

TEST_F(EndOfSongTest, ALongerWalkedLengthLetsACountThatWasFullGoOn) {
    start({{"a.mp3", 8'000}, {"b.mp3", 5'000}});
    b.player.misreadLength("/music/a.mp3", 3'000);
    play(0);
    // Three ticks have used up the guessed three seconds, and the song is half a second into what
    // looks like its tail.
    b.advance(3'500);  // in the tail of the guessed count
    b.findLength();
    // The true eight seconds less the three counted ones; the half second since the last tick is
    // not taken off.
    EXPECT_EQ(status(), "正在播放：a.mp3   00:05");
    // Now at 7'500 ms. Counted from the guess, the limit of three ticks past the count would have
    // been reached at 6'000 ms.
    b.advance(4'000);  // the guessed count's tail would have cut it here
    EXPECT_EQ(b.player.openPath(), "/music/a.mp3");
    b.advance(500);
    EXPECT_EQ(b.player.openPath(), "/music/b.mp3");
}

TEST_F(EndOfSongTest, AFileThatFailsWhilePlayingIsSaidAndTheChainGoesOnAtTheNextTick) {
    start({{"a.mp3", 60'000}, {"b.mp3", 5'000}});
    play(0);
    b.advance(10'300);
    // The player loses its file at 10.3 s. The label says so at once ("无法播放", cannot play), but
    // the row stays until the running tick period is over.
    b.failPlayingFile();
    EXPECT_EQ(status(), "无法播放：a.mp3");
    // 10'300 + 699 = 10'999 ms, one millisecond before the eleventh tick, which hands over to b.
    b.advance(699);
    EXPECT_EQ(status(), "无法播放：a.mp3");
    EXPECT_EQ(b.list.currentRow(), 0);
    b.advance(1);
    EXPECT_EQ(b.player.openPath(), "/music/b.mp3");
    EXPECT_EQ(status(), "正在播放：b.mp3   00:05");
}

TEST_F(EndOfSongTest, APlayerThatOnlyStopsIsNoticedAtTheNextTick) {
    start({{"a.mp3", 3'300}, {"b.mp3", 5'000}});
    // From here the backend keeps the end of the sound to itself, so the application can learn of
    // it only by looking at the player's state on a tick.
    b.reportsSongEnd = false;
    play(0);
    // The sound ended at 3'300 ms, but the next tick is due at 4'000; until then a is still shown,
    // with its count at zero.
    b.advance(3'999);
    EXPECT_EQ(b.player.openPath(), "/music/a.mp3");
    EXPECT_EQ(status(), "正在播放：a.mp3   00:00");
    b.advance(1);
    EXPECT_EQ(b.player.openPath(), "/music/b.mp3");
    // One period for a and a new one for b, so b's first tick comes a whole second after its own
    // start.
    EXPECT_EQ(b.tickTimer.periodsStarted(), 2);
}

TEST_F(EndOfSongTest, APlayerStillPlayingThreeTicksAfterTheCountIsEndedAnyway) {
    struct Case {
        const char* bMode;
        const char* next;  // the file open afterwards
        int state;
    };
    const Case cases[] = {{"0", "/music/b.mp3", MediaPlayer::Playing},
                          {"1", "/music/a.mp3", MediaPlayer::Stopped}};
    for (const auto& c : cases) {
        fake::FakeBackend fresh;
        fresh.files.addFile("/music", "sysmp3.ini", std::string("[MP3]\r\nb.mp3=") + c.bMode);
        fresh.addSong("a.mp3", 10'000);
        fresh.addSong("b.mp3", 5'000);
        // The player goes on for ten seconds while the application counts five, so no end is
        // reported anywhere near the end of the count.
        fresh.player.misreadLength("/music/a.mp3", 5'000);
        fresh.create();
        fresh.list.setCurrentRow(0);
        fresh.app.onClicked(Name::playStopButton);
        // Five ticks use up the count and two more are waited out. The third one past it, at 8'000
        // ms, ends the song although the player is still playing.
        EXPECT_EQ(fresh.advance(7'999), 7) << c.bMode;
        EXPECT_EQ(fresh.player.openPath(), "/music/a.mp3") << c.bMode;
        EXPECT_EQ(fresh.label.text(), "正在播放：a.mp3   00:00") << c.bMode;
        fresh.advance(1);
        EXPECT_EQ(fresh.player.openPath(), c.next) << c.bMode;
        // In mode "1" nothing new is opened, so the application has to stop the player itself;
        // otherwise sound would go on under a stopped display.
        EXPECT_EQ(fresh.player.state(), c.state) << c.bMode << ": the display and the player agree";
        EXPECT_EQ(fresh.list.currentRow(), 1) << c.bMode;
        EXPECT_EQ(fresh.playStopButton.caption(),
                  c.state == MediaPlayer::Playing ? "停止" : "播放");
    }
}

TEST_F(EndOfSongTest, ALateEndOfTheLastSongDoesNotEndTheNextOne) {
    struct Case {
        const char* what;
        bool pausedMeanwhile;  // b is paused when the notice comes, and continued after it
    };
    const Case cases[] = {{"while b plays", false}, {"while b is paused", true}};
    for (const auto& c : cases) {
        fake::FakeBackend fresh;
        fresh.addSong("a.mp3", 3'300);
        fresh.addSong("b.mp3", 3'500);
        fresh.addSong("c.mp3", 5'000);
        fresh.create();
        fresh.reportsSongEnd = false;
        fresh.list.setCurrentRow(0);
        fresh.app.onClicked(Name::playStopButton);
        fresh.advance(4'000);  // a stopped at 3.3 s, the tick at 4 s handed over
        ASSERT_EQ(fresh.player.openPath(), "/music/b.mp3") << c.what;
        // b has only just started, so it pauses at position 0 and continues from there; the times
        // below hold for both cases.
        if (c.pausedMeanwhile) fresh.app.onClicked(Name::pauseButton);
        fresh.app.onSongEnded();  // a's end, delivered only now
        if (c.pausedMeanwhile) fresh.app.onClicked(Name::pauseButton);
        ASSERT_EQ(fresh.player.state(), MediaPlayer::Playing) << c.what;
        fresh.reportsSongEnd = true;
        // b's three counted seconds are over now. Had the late notice been kept as b's own end, b
        // would not get its last 500 ms.
        fresh.advance(3'000);
        EXPECT_EQ(fresh.player.openPath(), "/music/b.mp3")
            << c.what << ": b's last half second still plays";
        EXPECT_EQ(fresh.label.text(), "正在播放：b.mp3   00:00") << c.what;
        fresh.advance(500);
        EXPECT_EQ(fresh.player.openPath(), "/music/c.mp3") << c.what;
    }
}

TEST_F(EndOfSongTest, StopNextAndPreviousStillCutTheTailAtOnce) {
    for (Name command : {Name::playStopButton, Name::nextButton, Name::previousButton}) {
        fake::FakeBackend fresh;
        fresh.addSong("a.mp3", 2'600);
        fresh.addSong("b.mp3", 5'000);
        fresh.addSong("c.mp3", 5'000);
        fresh.create();
        fresh.list.setCurrentRow(0);
        fresh.app.onClicked(Name::playStopButton);
        // Two counted seconds plus 300 ms: the count is at zero and 300 ms of sound are left.
        fresh.advance(2'300);  // in the tail
        fresh.app.onClicked(command);
        if (command == Name::playStopButton) {
            EXPECT_EQ(fresh.player.state(), MediaPlayer::Stopped);
            EXPECT_EQ(fresh.label.text(), "状态:停止");
            EXPECT_EQ(fresh.player.positionMs(), 0);
        } else {
            // Previous on the first row wraps round to the last one, hence c.
            EXPECT_EQ(fresh.player.openPath(),
                      command == Name::nextButton ? "/music/b.mp3" : "/music/c.mp3");
            // The new song gets its whole count: the tail of the last one is forgotten.
            fresh.advance(4'999);
            EXPECT_EQ(fresh.label.text(), fresh.list.cell(fresh.list.currentRow(), 0) == "b.mp3"
                                              ? "正在播放：b.mp3   00:01"
                                              : "正在播放：c.mp3   00:01");
        }
    }
}

TEST_F(EndOfSongTest, PauseInTheTailThenContinuePlaysTheRestAndEnds) {
    start({{"a.mp3", 2'600}, {"b.mp3", 5'000}});
    play(0);
    // Two ticks have come, and the sound is 300 ms past the second one.
    b.advance(2'300);
    b.app.onClicked(Name::pauseButton);
    ASSERT_EQ(playerState(), MediaPlayer::Paused);
    // Longer than the rest of the song and than the three ticks allowed past the count: neither
    // may run on while the song is paused.
    b.advance(5'000);
    EXPECT_EQ(b.player.openPath(), "/music/a.mp3") << "a paused song does not end";
    b.app.onClicked(Name::pauseButton);
    EXPECT_EQ(status(), "正在播放：a.mp3   00:00");
    EXPECT_EQ(b.player.positionMs(), 2'000) << "from the counted second";
    // Continuing went back from 2'300 to 2'000 ms, so 600 ms are left to play and not 300.
    b.advance(600);
    EXPECT_EQ(b.player.openPath(), "/music/b.mp3");
}

TEST_F(EndOfSongTest, ASongThatCannotOpenStillEndsAtTheFirstTickAndHandsOver) {
    b.files.addFile("/music", "b.mp3");  // listed, but the player cannot open it
    start({{"a.mp3", 5'000}, {"c.mp3", 5'000}});
    // The rows are sorted by name, so b.mp3 stands between the two songs that can be played, in
    // row 1.
    play(1);
    EXPECT_EQ(status(), "无法播放：b.mp3");
    // The timer runs although nothing plays. Without it a file that cannot be opened would hold up
    // the chain for good.
    EXPECT_EQ(b.advance(999), 0);
    b.advance(1);
    EXPECT_EQ(b.player.openPath(), "/music/c.mp3");
    EXPECT_EQ(status(), "正在播放：c.mp3   00:05");
    EXPECT_TRUE(noNegativeTimeShown());
}

}  // namespace
}  // namespace melodane
