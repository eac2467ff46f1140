/*
 * Drives the pause button, its menu item and the play/stop button against the fake backend, and
 * checks what continuing does from the states a song can be left in: paused, stopped, ended, not
 * opened or failed to open. The tests bring the player into such a state, press pause, and compare
 * player, tick timer, captions and status line, which have to change together. A paused song
 * resumes at the second the countdown had reached, while a stopped or ended one starts again from
 * 0.
 */
#include "tests/test_support.h"

namespace melodane {
namespace {

using platform::MediaPlayer;
using testing_support::AppTest;

using PauseContinueTest = AppTest;

TEST_F(PauseContinueTest, PauseFreezesAndContinueGoesOnFromTheCountedSecond) {
    playFirstFor(10);
    // The player now stands at 10,400 ms while the countdown has seen ten ticks. Continuing has to
    // go back to 10,000, or song and bar would stay 400 ms apart.
    b.player.advance(400);  // a fraction of a second after the last tick
    b.app.onClicked(Name::pauseButton);
    EXPECT_EQ(playerState(), MediaPlayer::Paused);
    EXPECT_EQ(b.tickTimer.interval(), 0);
    EXPECT_EQ(status(), "状态:暂停");
    EXPECT_EQ(b.pauseButton.caption(), "继续");
    EXPECT_EQ(b.playStopButton.caption(), "播放") << "play would start the selected song anew";

    b.app.onMenuSelected(Name::pauseItem);
    EXPECT_EQ(playerState(), MediaPlayer::Playing);
    EXPECT_EQ(b.player.positionMs(), 10'000) << "from the second the bar counted";
    EXPECT_EQ(b.tickTimer.interval(), 1000);
    EXPECT_EQ(b.pauseButton.caption(), "暂停");
    EXPECT_EQ(b.playStopButton.caption(), "停止");
    // 185 s less the ten counted leaves 175 s, which is 02:55.
    EXPECT_EQ(status(), "正在播放：a.mp3   02:55");
    EXPECT_FALSE(b.player.pauseFlag()) << "the next pause pauses again";
    b.app.onClicked(Name::pauseButton);
    EXPECT_EQ(playerState(), MediaPlayer::Paused);
}

TEST_F(PauseContinueTest, ContinueNamesThePausedSongWhateverIsSelectedMeanwhile) {
    playFirstFor(3);
    b.app.onClicked(Name::pauseButton);
    b.list.setCurrentRow(1);
    b.app.onClicked(Name::pauseButton);
    EXPECT_EQ(b.player.openPath(), "/music/a.mp3") << "the paused song goes on";
    EXPECT_EQ(status(), "正在播放：a.mp3   03:02");
    EXPECT_EQ(b.list.currentRow(), 1) << "the selection stays the operator's";
}

TEST_F(PauseContinueTest, ContinueAfterAStopPlaysTheSongAgainWithItsWholeLength) {
    // With b.mp3 marked manual, the end of a.mp3 leaves the player stopped instead of going on to
    // the next song, so the loop below ends.
    b.files.addFile("/music", "sysmp3.ini", "[MP3]\r\nb.mp3=1\r\n");
    playFirstFor(10);
    b.app.onClicked(Name::playStopButton);
    ASSERT_EQ(playerState(), MediaPlayer::Stopped);
    b.app.onClicked(Name::pauseButton);
    EXPECT_EQ(playerState(), MediaPlayer::Playing);
    EXPECT_EQ(b.player.positionMs(), 0);
    EXPECT_EQ(status(), "正在播放：a.mp3   03:05");
    EXPECT_EQ(b.playStopButton.caption(), "停止") << "the button says what pressing it does";

    // The countdown and the bar now agree: the song ends at 00:00, not below it.
    int ticks = 0;
    // The bound of 400 ends the loop if the countdown should run past zero; a right one takes 185
    // ticks for the 185 s.
    while (b.tickTimer.running() && ticks < 400) {
        b.tick();
        ++ticks;
        EXPECT_EQ(status().find('-'), std::string::npos) << status();
    }
    EXPECT_EQ(ticks, 185);

    EXPECT_EQ(b.playStopButton.caption(), "播放");
    b.app.onClicked(Name::playStopButton);
    EXPECT_EQ(playerState(), MediaPlayer::Playing) << "the song ended, so play starts again";
}

TEST_F(PauseContinueTest, ThePlayButtonStopsASongThatContinueStarted) {
    playFirstFor(10);
    b.app.onClicked(Name::playStopButton);
    b.app.onClicked(Name::pauseButton);
    ASSERT_EQ(b.playStopButton.caption(), "停止");
    b.app.onClicked(Name::playStopButton);  // continue is no start: no double-press guard either
    EXPECT_EQ(playerState(), MediaPlayer::Stopped);
    EXPECT_EQ(b.playStopButton.caption(), "播放");
    EXPECT_EQ(status(), "状态:停止");
}

TEST_F(PauseContinueTest, ContinueAfterAManualEndPlaysTheEndedSongUnderItsOwnName) {
    b.files.addFile("/music", "sysmp3.ini", "[MP3]\r\nb.mp3=1\r\n");
    playFirstFor(185);
    ASSERT_EQ(b.list.currentRow(), 1);
    ASSERT_EQ(playerState(), MediaPlayer::Stopped);
    // The selection has moved on to b.mp3, but the player still has a.mp3 open, and continue goes
    // by the open file.
    b.app.onClicked(Name::pauseButton);
    EXPECT_EQ(b.player.openPath(), "/music/a.mp3");
    EXPECT_EQ(b.player.positionMs(), 0);
    EXPECT_EQ(status(), "正在播放：a.mp3   03:05");
}

TEST_F(PauseContinueTest, ContinueWithNoFileOpenDoesNothing) {
    start({{"a.mp3", 185'000}});
    b.list.setCurrentRow(0);
    // The focus is taken away first, so that a continue that focused the list or scrolled to a row
    // would show.
    b.list.clearFocus();
    b.app.onClicked(Name::pauseButton);
    EXPECT_FALSE(b.list.focused());
    EXPECT_FALSE(b.list.lastEnsuredVisible().has_value());
    EXPECT_EQ(b.tickTimer.interval(), 0) << "no countdown ends a song that never played";
    EXPECT_EQ(status(), "就绪！");
    EXPECT_EQ(b.pauseButton.caption(), "暂停(←)");
    EXPECT_FALSE(b.tick());
}

TEST_F(PauseContinueTest, ContinueAfterAFailedOpenDoesNothing) {
    // A bare file with no song length set up for it: the list has a row to play, but opening it
    // leaves the player in Other.
    b.files.addFile("/music", "broken.mp3");
    start({});
    b.app.onClicked(Name::playStopButton);
    ASSERT_EQ(playerState(), MediaPlayer::Other);
    b.tick();  // the empty song ends
    b.app.onClicked(Name::pauseButton);
    EXPECT_EQ(b.tickTimer.interval(), 0);
    EXPECT_EQ(status(), "状态:停止");
}

}  // namespace
}  // namespace melodane
