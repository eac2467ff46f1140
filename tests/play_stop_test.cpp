/*
 * Drives the application through a fake backend's buttons, menu and keys, then checks what play
 * and stop leave behind in the player, the list, the captions, the status line, the progress bar
 * and the tick timer. Most tests fill the fixture's backend `b` with `start` and press buttons on
 * it; the table-driven ones build a fresh backend for each case, so that no earlier start can
 * influence the next. Tests move the time themselves by ticking or advancing, which lets them hit
 * the half-second limit on stopping to the millisecond. The last test calls the formatting of the
 * status line directly.
 */
#include "tests/test_support.h"

namespace melodane {
namespace {

using platform::MediaPlayer;
using testing_support::AppTest;

class PlayStopTest : public AppTest {};

TEST_F(PlayStopTest, PlaysTheSelectedSongAndShowsItsLength) {
    start({{"a.mp3", 185'000}, {"b.mp3", 59'999}});
    b.list.setCurrentRow(0);
    // The focus is taken away first, so that the check at the end passes only if play gives it
    // back to the list.
    b.list.clearFocus();
    b.app.onClicked(Name::playStopButton);
    EXPECT_EQ(b.player.openPath(), "/music/a.mp3");
    EXPECT_EQ(playerState(), MediaPlayer::Playing);
    EXPECT_EQ(b.progressBar.maximum(), 185);
    EXPECT_EQ(b.progressBar.position(), 0);
    EXPECT_EQ(b.tickTimer.interval(), 1000);
    EXPECT_EQ(status(), "正在播放：a.mp3   03:05");
    EXPECT_EQ(b.playStopButton.caption(), "停止");
    EXPECT_EQ(b.pauseButton.caption(), "暂停(←)");
    EXPECT_EQ(b.app.countdown().minutesLeft, 3);
    EXPECT_EQ(b.app.countdown().secondsLeft, 5);
    EXPECT_TRUE(b.list.focused());
    EXPECT_EQ(b.list.lastEnsuredVisible(), 0);
}

TEST_F(PlayStopTest, TheLengthDropsTheFractionOfASecond) {
    struct Case {
        long long ms;
        int maximum;
        const char* shown;
    };
    // Milliseconds are cut to whole seconds, not rounded: 59'999 gives 59, and 999 gives 0. The
    // minutes are not split into hours: 40'000'000 ms are 40000 s, which is 666 * 60 + 40, shown
    // as 666:40.
    const Case cases[] = {
        {59'999, 59, "00:59"},       {0, 0, "00:00"},
        {999, 0, "00:00"},           {600'000, 600, "10:00"},
        {7'500'000, 7500, "125:00"}, {40'000'000, 40000, "666:40"},
        {6'149'000, 6149, "102:29"}, {5'999'000, 5999, "99:59"},
    };
    for (const auto& c : cases) {
        fake::FakeBackend fresh;
        fresh.addSong("a.mp3", c.ms);
        fresh.create();
        // No row is selected here; play picks the first row by itself, which is the only song.
        fresh.app.onClicked(Name::playStopButton);
        EXPECT_EQ(fresh.progressBar.maximum(), c.maximum) << c.ms;
        EXPECT_EQ(fresh.label.text(), std::string("正在播放：a.mp3   ") + c.shown) << c.ms;
    }
}

TEST_F(PlayStopTest, WithoutASelectionTheFirstRowIsSelectedAndPlayed) {
    // Given in the order b, a, yet row 0 plays a.mp3: the list is sorted by name, so a row number
    // is no index into this argument.
    start({{"b.mp3", 10'000}, {"a.mp3", 10'000}});
    b.app.onMenuSelected(Name::playItem);
    EXPECT_EQ(b.list.currentRow(), 0);
    EXPECT_EQ(b.list.lastEnsuredVisible(), 0);
    EXPECT_EQ(b.player.openPath(), "/music/a.mp3");
    EXPECT_EQ(playerState(), MediaPlayer::Playing);
}

TEST_F(PlayStopTest, StoppingKeepsTheCountdownAndResetsTheBar) {
    start({{"a.mp3", 185'000}});
    b.app.onClicked(Name::playStopButton);
    // Ten ticks take the countdown from 185 s to 175 s, which is 2:55. The stop leaves it there,
    // while the bar and the player go back to 0.
    b.tickWhileRunning(10);
    b.app.onClicked(Name::playStopButton);
    EXPECT_EQ(playerState(), MediaPlayer::Stopped);
    EXPECT_EQ(b.player.positionMs(), 0) << "stop rewinds";
    EXPECT_EQ(b.tickTimer.interval(), 0);
    EXPECT_EQ(status(), "状态:停止");
    EXPECT_EQ(b.playStopButton.caption(), "播放");
    EXPECT_EQ(b.pauseButton.caption(), "暂停(←)");
    EXPECT_EQ(b.progressBar.position(), 0);
    EXPECT_EQ(b.app.countdown().minutesLeft, 2);
    EXPECT_EQ(b.app.countdown().secondsLeft, 55);
}

TEST_F(PlayStopTest, PlayWhilePausedStartsTheSelectedSongAnew) {
    start({{"a.mp3", 185'000}, {"b.mp3", 65'000}});
    b.list.setCurrentRow(0);
    b.app.onClicked(Name::playStopButton);
    b.tickWhileRunning(5);
    b.app.onClicked(Name::pauseButton);
    ASSERT_EQ(playerState(), MediaPlayer::Paused);
    // The selection moves while a.mp3 is paused, so the press must follow the selected row and not
    // the song on hold.
    b.list.setCurrentRow(1);
    // Counted after the pause: exactly one open more shows that the file was loaded again and not
    // resumed.
    const int opens = b.player.opens();
    b.app.onClicked(Name::playStopButton);
    EXPECT_EQ(b.player.opens(), opens + 1);
    EXPECT_EQ(b.player.openPath(), "/music/b.mp3");
    EXPECT_EQ(b.player.positionMs(), 0);
    EXPECT_EQ(playerState(), MediaPlayer::Playing);
    EXPECT_EQ(b.progressBar.position(), 0);
    EXPECT_EQ(status(), "正在播放：b.mp3   01:05");
    EXPECT_EQ(b.pauseButton.caption(), "继续");
}

TEST_F(PlayStopTest, AnEmptyListPlaysNothingButArmsTheTimer) {
    start({});
    b.app.onClicked(Name::playStopButton);
    // There is no first row to fall back on, so the selection stays at -1 and no file reaches the
    // player; its state is then neither Playing nor Stopped.
    EXPECT_EQ(b.list.currentRow(), -1);
    EXPECT_EQ(playerState(), MediaPlayer::Other);
    EXPECT_EQ(b.progressBar.maximum(), 0);
    EXPECT_EQ(status(), "正在播放：   00:00") << "no song, so none failed";
    EXPECT_EQ(b.playStopButton.caption(), "播放") << "nothing plays";
    EXPECT_EQ(b.tickTimer.interval(), 1000);
}

TEST_F(PlayStopTest, ASongThatDoesNotOpenEndsAtTheFirstTick) {
    // Added before `start`, so that the list has it when it is built. It sorts after a.mp3 and so
    // becomes row 1, where the next button arrives from row 0.
    b.files.addFile("/music", "gone.mp3");  // listed, but the player cannot open it
    start({{"a.mp3", 10'000}});
    b.list.setCurrentRow(0);
    b.app.onClicked(Name::playStopButton);
    // A song has to be playing before the broken one is tried, or the state Other below would not
    // show that the previous file was closed.
    ASSERT_EQ(playerState(), MediaPlayer::Playing);
    b.app.onClicked(Name::nextButton);  // next: the broken row
    EXPECT_EQ(b.list.currentRow(), 1);
    EXPECT_EQ(playerState(), MediaPlayer::Other) << "the previous file is closed";
    EXPECT_EQ(status(), "无法播放：gone.mp3");
    EXPECT_EQ(b.progressBar.maximum(), 0);
    EXPECT_EQ(b.playStopButton.caption(), "播放") << "nothing plays";
    // The timer is still armed after the failed open. Its first tick finds no song playing, ends
    // the run and replaces the message about the failure with the stopped status.
    EXPECT_TRUE(b.tick());
    EXPECT_EQ(b.tickTimer.interval(), 0);
    EXPECT_EQ(status(), "状态:停止");
    EXPECT_EQ(b.playStopButton.caption(), "播放");
}

TEST_F(PlayStopTest, AStopWithinHalfASecondOfTheStartIsIgnoredFromEverySource) {
    struct Case {
        const char* source;
        long long afterMs;
        bool stops;
    };
    // The limit lies between 499 ms, still ignored, and 500 ms, obeyed: the guard is over once the
    // full half second has passed.
    const Case cases[] = {{"button", 0, false},   {"menu", 0, false},  {"key", 0, false},
                          {"button", 499, false}, {"key", 499, false}, {"button", 500, true},
                          {"menu", 500, true},    {"key", 1'200, true}};
    for (const auto& c : cases) {
        fake::FakeBackend fresh;
        fresh.addSong("a.mp3", 60'000);
        fresh.create();
        // The start comes from the key in each case, whatever the source of the second press, so
        // the guard has to be common to all three sources and not kept by each one.
        fresh.pressKey(KeyCode::Right);
        fresh.advance(c.afterMs);
        const std::string source = c.source;
        if (source == "button") fresh.app.onClicked(Name::playStopButton);
        if (source == "menu") fresh.app.onMenuSelected(Name::playItem);
        if (source == "key") fresh.pressKey(KeyCode::Right);
        const auto label = source + " after " + std::to_string(c.afterMs) + " ms";
        EXPECT_EQ(fresh.player.state(), c.stops ? MediaPlayer::Stopped : MediaPlayer::Playing)
            << label;
        EXPECT_EQ(fresh.label.text(), c.stops ? "状态:停止" : "正在播放：a.mp3   01:00") << label;
        EXPECT_EQ(fresh.playStopButton.caption(), c.stops ? "播放" : "停止") << label;
        // An ignored stop leaves the timer running as well; otherwise the song would play on with
        // a frozen countdown.
        EXPECT_EQ(fresh.tickTimer.running(), !c.stops) << label;
    }
}

TEST_F(PlayStopTest, TheGuardHoldsOnlyForTheStopOfTheSongJustStarted) {
    start({{"a.mp3", 60'000}, {"b.mp3", 60'000}});
    b.list.setCurrentRow(0);
    // The test moves no time until the advance further down, so these presses all fall within half
    // a second of this start.
    b.app.onClicked(Name::playStopButton);
    b.app.onClicked(Name::nextButton);  // next is not guarded
    EXPECT_EQ(b.player.openPath(), "/music/b.mp3");
    b.app.onClicked(Name::previousButton);  // nor is previous
    EXPECT_EQ(b.player.openPath(), "/music/a.mp3");
    b.app.onClicked(Name::pauseButton);  // nor pause
    EXPECT_EQ(playerState(), MediaPlayer::Paused);
    b.app.onClicked(Name::playStopButton);  // play from paused starts the song anew
    b.app.onClicked(Name::playStopButton);  // and a stop right after it is a bounce
    EXPECT_EQ(playerState(), MediaPlayer::Playing);
    // Exactly the guard's length after the latest start is enough for the stop to count.
    b.advance(kDoublePressMs);
    b.app.onClicked(Name::playStopButton);
    ASSERT_EQ(playerState(), MediaPlayer::Stopped);
    b.app.onClicked(Name::playStopButton);  // a start right after a stop is not guarded
    EXPECT_EQ(playerState(), MediaPlayer::Playing);
}

// About 300 ms is how fast an operator reacts to the wrong song starting; only a start by the
// play/stop command itself makes a second press a bounce.
TEST_F(PlayStopTest, AStopRightAfterAStartByAnotherCommandIsObeyed) {
    struct Case {
        const char* start;
        long long afterMs;
    };
    const Case cases[] = {{"chain", 0},  {"chain", 60},     {"chain", 300},  {"next", 0},
                          {"next", 300}, {"previous", 300}, {"continue", 0}, {"continue", 300}};
    for (const auto& c : cases) {
        fake::FakeBackend fresh;
        fresh.addSong("a.mp3", 2'000);
        fresh.addSong("b.mp3", 60'000);
        fresh.create();
        fresh.list.setCurrentRow(0);
        const std::string how = c.start;
        fresh.app.onClicked(Name::playStopButton);
        // The guard of this first press has to run out before the other command starts a song, or
        // it could be what swallows the stop below.
        fresh.advance(kDoublePressMs);
        // a.mp3 lasts 2'000 ms, so this advances to exactly its end, where b.mp3 starts by itself.
        // With an `afterMs` of 0 the stop then comes at the very moment of the handover.
        if (how == "chain") fresh.advance(2'000 - kDoublePressMs);
        if (how == "next") fresh.app.onClicked(Name::nextButton);
        if (how == "previous") fresh.app.onClicked(Name::previousButton);
        if (how == "continue") {
            // The first press pauses, the second continues.
            fresh.app.onClicked(Name::pauseButton);
            fresh.app.onClicked(Name::pauseButton);
        }
        const auto label = how + ", stop after " + std::to_string(c.afterMs) + " ms";
        ASSERT_EQ(fresh.player.state(), MediaPlayer::Playing) << label;
        fresh.advance(c.afterMs);
        fresh.pressKey(KeyCode::Right);
        EXPECT_EQ(fresh.player.state(), MediaPlayer::Stopped) << label;
        EXPECT_EQ(fresh.label.text(), "状态:停止") << label;
        EXPECT_EQ(fresh.playStopButton.caption(), "播放") << label;
    }
}

TEST_F(PlayStopTest, APlayStopAfterTheChainStillGuardsItsOwnStart) {
    start({{"a.mp3", 2'000}, {"b.mp3", 60'000}});
    b.list.setCurrentRow(0);
    b.app.onClicked(Name::playStopButton);
    b.advance(2'000);
    ASSERT_EQ(b.player.openPath(), "/music/b.mp3");
    b.pressKey(KeyCode::Right);
    ASSERT_EQ(playerState(), MediaPlayer::Stopped);
    // The press before this one stopped b.mp3 at once, as the chain had started it. This one
    // starts it by the command itself, which sets the guard for the next.
    b.pressKey(KeyCode::Right);
    b.pressKey(KeyCode::Right);  // the bounce of the press that started b again
    EXPECT_EQ(playerState(), MediaPlayer::Playing);
}

// Two digits each as the status line always showed them; a song of 100 minutes or more shows all
// its minutes rather than the last two.
TEST(NowPlayingText, ShowsTwoDigitsAndEveryMinuteFromAHundredOn) {
    struct Case {
        int minutes, seconds;
        const char* shown;
    };
    // Below 100 the minutes keep the last two characters of the padded number: 3 becomes 03, -1
    // stays -1, and -12 is shown as 12. From 100 on no digit is dropped, so 609 stays 609.
    const Case cases[] = {
        {3, 5, "03:05"},   {12, 40, "12:40"},  {0, 0, "00:00"},     {125, 7, "125:07"},
        {-1, 59, "-1:59"}, {-9, 0, "-9:00"},   {-12, 30, "12:30"},  {100, 0, "100:00"},
        {99, 59, "99:59"}, {609, 6, "609:06"}, {102, 29, "102:29"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nowPlayingText("x.mp3", c.minutes, c.seconds),
                  std::string("正在播放：x.mp3   ") + c.shown);
    }
}

}  // namespace
}  // namespace melodane
