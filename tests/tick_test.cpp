/*
 * Checks what the ticks do while a song plays: they move the countdown and the bar, and the end of
 * the song leads to the next row. The mode stored for that row decides whether it starts or is
 * only selected with playback stopped. That row is counted from the selection at that moment, not
 * from the song that plays. tickWhileRunning gives the number of ticks until the timer stops or
 * its limit is reached.
 */
#include "tests/test_support.h"

namespace melodane {
namespace {

using platform::MediaPlayer;
using testing_support::AppTest;

class TickTest : public AppTest {};

TEST_F(TickTest, TheCountdownRunsWithTheBarAndEndsTheSongAtZero) {
    start({{"a.mp3", 185'000}});
    play(0);
    b.tick();
    EXPECT_EQ(status(), "正在播放：a.mp3   03:04");
    EXPECT_EQ(b.progressBar.position(), 1);
    for (int i = 2; i <= 5; ++i) b.tick();
    EXPECT_EQ(status(), "正在播放：a.mp3   03:00");
    b.tick();
    EXPECT_EQ(status(), "正在播放：a.mp3   02:59");
    EXPECT_EQ(b.tickWhileRunning(1000), 185 - 6);
    // The last tick showed 00:00 and ended the song in the same tick.
    EXPECT_EQ(b.label.history()[b.label.history().size() - 2], "正在播放：a.mp3   00:00");
    EXPECT_EQ(status(), "状态:停止");
    EXPECT_EQ(b.progressBar.position(), 0);
    EXPECT_EQ(b.playStopButton.caption(), "播放");
    EXPECT_EQ(b.list.currentRow(), 0) << "the last row stays selected";
    EXPECT_EQ(b.tickTimer.interval(), 0);
}

TEST_F(TickTest, AnAutomaticNextSongStartsWhenTheSoundOfTheLastOneEnds) {
    start({{"a.mp3", 2'600}, {"b.mp3", 65'000}});
    play(0);
    const int periods = b.tickTimer.periodsStarted();
    b.tick();
    b.tick();  // the bar is full at 2 s while 0.6 s of the file are still to play
    EXPECT_EQ(b.player.openPath(), "/music/a.mp3");
    EXPECT_EQ(status(), "正在播放：a.mp3   00:00");
    EXPECT_TRUE(b.tickTimer.running());
    // 2 s and 599 ms are 1 ms short of the 2.6 s file, so these two steps pin the change to the
    // very end of the sound.
    b.advance(599);
    EXPECT_EQ(b.player.openPath(), "/music/a.mp3");
    b.advance(1);
    ASSERT_EQ(b.player.openPath(), "/music/b.mp3");
    EXPECT_EQ(playerState(), MediaPlayer::Playing);
    EXPECT_EQ(b.list.currentRow(), 1);
    EXPECT_EQ(b.list.lastEnsuredVisible(), 1);
    EXPECT_EQ(status(), "正在播放：b.mp3   01:05");
    EXPECT_EQ(b.playStopButton.caption(), "停止");
    EXPECT_EQ(b.progressBar.maximum(), 65);
    EXPECT_EQ(b.progressBar.position(), 0);
    // In the old period the first tick of b.mp3 would come at 3 s, only 0.4 s after its start, and
    // take a second off too early.
    EXPECT_EQ(b.tickTimer.periodsStarted(), periods + 1) << "a fresh period for the new song";
    EXPECT_FALSE(b.app.forcesStart());
}

TEST_F(TickTest, AnyOtherModeOfTheNextRowStopsAndSelectsIt) {
    // 1.5 counts as mode 1, and 2 and -1 as no known mode; whatever is not automatic play must
    // stop the chain.
    for (const char* value : {"1", "1.5", "2", "-1"}) {
        fake::FakeBackend fresh;
        fresh.files.addFile("/music", "sysmp3.ini", std::string("[MP3]\r\nb.mp3=") + value);
        fresh.addSong("a.mp3", 2'000);
        fresh.addSong("b.mp3", 2'000);
        fresh.create();
        fresh.list.setCurrentRow(0);
        fresh.app.onClicked(Name::playStopButton);
        EXPECT_EQ(fresh.tickWhileRunning(10), 2) << value;
        EXPECT_EQ(fresh.player.openPath(), "/music/a.mp3") << value;
        EXPECT_EQ(fresh.label.text(), "状态:停止");
        EXPECT_EQ(fresh.playStopButton.caption(), "播放");
        EXPECT_EQ(fresh.list.currentRow(), 1);
        EXPECT_EQ(fresh.list.lastEnsuredVisible(), 1);
        // Play then starts the selected song.
        fresh.app.onClicked(Name::playStopButton);
        EXPECT_EQ(fresh.player.openPath(), "/music/b.mp3");
    }
}

TEST_F(TickTest, ARowNotYetLoadedDoesNotFollowOn) {
    b.addSong("a.mp3", 1'000);
    b.addSong("b.mp3", 1'000);
    b.list.insertRow(0, "a.mp3");
    b.list.insertRow(0, "b.mp3");
    // Row 0 gets its path in column 1, row 1 only its column 2, so the row that would follow has
    // no path to play.
    b.list.setCell(0, 1, b.pathOf("a.mp3"));
    b.list.setCell(1, 2, "0");
    b.list.setCurrentRow(0);
    b.app.onClicked(Name::playStopButton);
    b.tick();
    EXPECT_EQ(status(), "状态:停止");
    EXPECT_EQ(b.list.currentRow(), 1);
}

TEST_F(TickTest, ThePlayingSongKeepsItsNameAndTheRowSelectedNowDecidesWhatFollows) {
    startWithModes("[MP3]\r\nc.mp3=1\r\n", {{"a.mp3", 3'000}, {"b.mp3", 3'000}, {"c.mp3", 3'000}});
    play(0);
    // The row after a.mp3 is b.mp3, which has no stored mode and would start. With row 1 selected,
    // row 2 decides instead, and its mode of 1 brings the stop.
    b.list.setCurrentRow(1);
    b.tick();
    EXPECT_EQ(status(), "正在播放：a.mp3   00:02") << "the song that plays";
    b.tickWhileRunning(10);
    EXPECT_EQ(b.list.currentRow(), 2) << "the row after the newly selected one";
    EXPECT_EQ(status(), "状态:停止");
}

TEST_F(TickTest, WithTheSelectionClearedRowZeroDecides) {
    startWithModes("[MP3]\r\na.mp3=1\r\n", {{"a.mp3", 3'000}, {"b.mp3", 3'000}});
    play(1);
    // No selection is -1, and the row after it is 0. a.mp3 has mode 1 there, so it is selected but
    // not started.
    b.list.setCurrentRow(-1);
    b.tick();
    EXPECT_EQ(status(), "正在播放：b.mp3   00:02");
    b.tickWhileRunning(10);
    EXPECT_EQ(b.list.currentRow(), 0);
    EXPECT_EQ(status(), "状态:停止");
}

TEST_F(TickTest, ASongLongerThan32767SecondsIsNotEndedEarly) {
    start({{"a.mp3", 40'000'000}});
    play(0);
    EXPECT_EQ(b.tickWhileRunning(32'767), 32'767);
    EXPECT_TRUE(b.tickTimer.running());
    // Minutes are not carried into hours: 7233 s are 120 minutes and 33 seconds.
    EXPECT_EQ(status(), "正在播放：a.mp3   120:33");  // 7233 s left
    EXPECT_EQ(b.tickWhileRunning(10'000), 40'000 - 32'767);
}

TEST_F(TickTest, NoTickComesWhileTheTimerIsStopped) {
    start({{"a.mp3", 10'000}});
    EXPECT_FALSE(b.tick());
    play(0);
    b.advance(kDoublePressMs);
    b.app.onClicked(Name::playStopButton);
    EXPECT_FALSE(b.tick());
}

}  // namespace
}  // namespace melodane
