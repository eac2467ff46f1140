#include "tests/test_support.h"

namespace melodane {
namespace {

using platform::MediaPlayer;
using testing_support::AppTest;

class StopFadeTest : public AppTest {
protected:
    void playFirstFor(int ticks) {
        start({{"a.mp3", 185'000}, {"b.mp3", 65'000}});
        b.list.setCurrentRow(0);
        b.app.onClicked(Name::playStopButton);
        for (int i = 0; i < ticks; ++i) b.tick();
    }
};

TEST_F(StopFadeTest, StopEndsAPlayingOrPausedSongAndNeverStartsOne) {
    start({{"a.mp3", 185'000}});
    b.app.run(Operation::Stop);
    EXPECT_EQ(b.player.opens(), 0) << "nothing plays, nothing starts";

    playFirstFor(3);
    b.app.onClicked(Name::pauseButton);
    b.app.run(Operation::Stop);
    EXPECT_EQ(playerState(), MediaPlayer::Stopped);
    EXPECT_EQ(status(), "状态:停止");
    EXPECT_EQ(b.tickTimer.interval(), 0);
    b.app.run(Operation::Stop);
    EXPECT_EQ(playerState(), MediaPlayer::Stopped);
}

TEST_F(StopFadeTest, FadeOutPlaysOnUntilTheFadeEndsThenStops) {
    playFirstFor(5);
    b.app.run(Operation::FadeOut);
    EXPECT_EQ(playerState(), MediaPlayer::Stopped) << "no fade time: a stop at once";

    b.app.onClicked(Name::playStopButton);
    b.app.playback().setFadeOutMs(2500);
    b.app.run(Operation::FadeOut);
    EXPECT_EQ(b.player.fadeMs(), 2500);
    b.advance(2000);
    EXPECT_EQ(playerState(), MediaPlayer::Playing);
    EXPECT_EQ(b.tickTimer.interval(), 1000) << "the countdown goes on while it fades";
    b.advance(500);
    EXPECT_EQ(playerState(), MediaPlayer::Stopped);
    EXPECT_EQ(status(), "状态:停止");
}

TEST_F(StopFadeTest, AFadeThatAnotherCommandEndedStopsNothingLater) {
    playFirstFor(1);
    b.app.playback().setFadeOutMs(3000);
    b.app.run(Operation::FadeOut);
    b.app.run(Operation::NextSong);
    b.advance(5000);
    EXPECT_EQ(playerState(), MediaPlayer::Playing);
    EXPECT_EQ(b.player.openPath(), "/music/b.mp3");
}

}  // namespace
}  // namespace melodane
