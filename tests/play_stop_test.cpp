#include "tests/test_support.h"

namespace melodane {
namespace {

using platform::MediaPlayer;
using testing_support::AppTest;

class PlayStopTest : public AppTest {};

TEST_F(PlayStopTest, PlaysTheSelectedSongAndShowsItsLength) {
    start({{"a.mp3", 185'000}, {"b.mp3", 59'999}});
    b.list.setCurrentRow(0);
    b.list.clearFocus();
    b.app.onClicked(Name::按钮1);
    EXPECT_EQ(b.player.openPath(), "/music/a.mp3");
    EXPECT_EQ(playerState(), MediaPlayer::Playing);
    EXPECT_EQ(b.progress.maximum(), 185);
    EXPECT_EQ(b.progress.position(), 0);
    EXPECT_EQ(b.timer.interval(), 1000);
    EXPECT_EQ(status(), "正在播放：a.mp3   03:05");
    EXPECT_EQ(b.button1.caption(), "停止");
    EXPECT_EQ(b.button2.caption(), "暂停(←)");
    EXPECT_EQ(b.app.playerState().minutesLeft, 3);
    EXPECT_EQ(b.app.playerState().secondsLeft, 5);
    EXPECT_TRUE(b.list.focused());
    EXPECT_EQ(b.list.lastEnsuredVisible(), 0);
}

TEST_F(PlayStopTest, TheLengthDropsTheFractionOfASecond) {
    struct Case {
        long long ms;
        int maximum;
        const char* shown;
    };
    const Case cases[] = {
        {59'999, 59, "00:59"},      {0, 0, "00:00"},
        {999, 0, "00:00"},          {600'000, 600, "10:00"},
        {7'500'000, 7500, "25:00"}, {40'000'000, 40000, "66:40"},
    };
    for (const auto& c : cases) {
        fake::FakeBackend fresh;
        fresh.addSong("a.mp3", c.ms);
        fresh.create();
        fresh.app.onClicked(Name::按钮1);
        EXPECT_EQ(fresh.progress.maximum(), c.maximum) << c.ms;
        EXPECT_EQ(fresh.label.text(), std::string("正在播放：a.mp3   ") + c.shown) << c.ms;
    }
}

TEST_F(PlayStopTest, WithoutASelectionTheFirstRowIsSelectedAndPlayed) {
    start({{"b.mp3", 10'000}, {"a.mp3", 10'000}});
    b.app.onMenuSelected(Name::播放);
    EXPECT_EQ(b.list.currentRow(), 0);
    EXPECT_EQ(b.list.lastEnsuredVisible(), 0);
    EXPECT_EQ(b.player.openPath(), "/music/a.mp3");
    EXPECT_EQ(playerState(), MediaPlayer::Playing);
}

TEST_F(PlayStopTest, StoppingKeepsTheCountdownAndResetsTheBar) {
    start({{"a.mp3", 185'000}});
    b.app.onClicked(Name::按钮1);
    b.tickWhileRunning(10);
    b.app.onClicked(Name::按钮1);
    EXPECT_EQ(playerState(), MediaPlayer::Stopped);
    EXPECT_EQ(b.player.positionMs(), 0) << "stop rewinds";
    EXPECT_EQ(b.timer.interval(), 0);
    EXPECT_EQ(status(), "状态:停止");
    EXPECT_EQ(b.button1.caption(), "播放");
    EXPECT_EQ(b.button2.caption(), "暂停(←)");
    EXPECT_EQ(b.progress.position(), 0);
    EXPECT_EQ(b.app.playerState().minutesLeft, 2);
    EXPECT_EQ(b.app.playerState().secondsLeft, 55);
}

TEST_F(PlayStopTest, PlayWhilePausedStartsTheSelectedSongAnew) {
    start({{"a.mp3", 185'000}, {"b.mp3", 65'000}});
    b.list.setCurrentRow(0);
    b.app.onClicked(Name::按钮1);
    b.tickWhileRunning(5);
    b.app.onClicked(Name::按钮2);
    ASSERT_EQ(playerState(), MediaPlayer::Paused);
    b.list.setCurrentRow(1);
    const int opens = b.player.opens();
    b.app.onClicked(Name::按钮1);
    EXPECT_EQ(b.player.opens(), opens + 1);
    EXPECT_EQ(b.player.openPath(), "/music/b.mp3");
    EXPECT_EQ(b.player.positionMs(), 0);
    EXPECT_EQ(playerState(), MediaPlayer::Playing);
    EXPECT_EQ(b.progress.position(), 0);
    EXPECT_EQ(status(), "正在播放：b.mp3   01:05");
    EXPECT_EQ(b.button2.caption(), "继续");
}

TEST_F(PlayStopTest, AnEmptyListPlaysNothingButArmsTheTimer) {
    start({});
    b.app.onClicked(Name::按钮1);
    EXPECT_EQ(b.list.currentRow(), -1);
    EXPECT_EQ(playerState(), MediaPlayer::Other);
    EXPECT_EQ(b.progress.maximum(), 0);
    EXPECT_EQ(status(), "正在播放：   00:00") << "no song, so none failed";
    EXPECT_EQ(b.button1.caption(), "播放") << "nothing plays";
    EXPECT_EQ(b.timer.interval(), 1000);
}

TEST_F(PlayStopTest, ASongThatDoesNotOpenEndsAtTheFirstTick) {
    b.files.addFile("/music", "gone.mp3");  // listed, but the player cannot open it
    start({{"a.mp3", 10'000}});
    b.list.setCurrentRow(0);
    b.app.onClicked(Name::按钮1);
    ASSERT_EQ(playerState(), MediaPlayer::Playing);
    b.app.onClicked(Name::按钮3);  // next: the broken row
    EXPECT_EQ(b.list.currentRow(), 1);
    EXPECT_EQ(playerState(), MediaPlayer::Other) << "the previous file is closed";
    EXPECT_EQ(status(), "无法播放：gone.mp3");
    EXPECT_EQ(b.progress.maximum(), 0);
    EXPECT_EQ(b.button1.caption(), "播放") << "nothing plays";
    EXPECT_TRUE(b.tick());
    EXPECT_EQ(b.timer.interval(), 0);
    EXPECT_EQ(status(), "状态:停止");
    EXPECT_EQ(b.button1.caption(), "播放");
}

TEST(NowPlayingText, ShowsTheLastTwoCharactersOfEachValue) {
    struct Case {
        int minutes, seconds;
        const char* shown;
    };
    const Case cases[] = {
        {3, 5, "03:05"},   {12, 40, "12:40"}, {0, 0, "00:00"},    {125, 7, "25:07"},
        {-1, 59, "-1:59"}, {-9, 0, "-9:00"},  {-12, 30, "12:30"}, {100, 0, "00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nowPlayingText("x.mp3", c.minutes, c.seconds),
                  std::string("正在播放：x.mp3   ") + c.shown);
    }
}

}  // namespace
}  // namespace melodane
