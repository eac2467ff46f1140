/*
 * Checks the ways a command ends a song: at once, or at the end of a fade when a fade time is set
 * and the player can fade. The cases use buttons, menu items, a key or operations, move the fake
 * clock and then read the player, the labels and the tick timer. The fade time has to be set
 * before the command that is to use it. Loops over several sources build a new FakeBackend in each
 * round, so that no state passes from one to the next.
 */
#include "tests/test_support.h"

namespace melodane {
namespace {

using platform::KeyCode;
using platform::MediaPlayer;
using testing_support::AppTest;

using StopFadeTest = AppTest;

TEST_F(StopFadeTest, StopEndsAPlayingOrPausedSongAndNeverStartsOne) {
    start({{"a.mp3", 185'000}});
    b.app.run(Operation::Stop);
    EXPECT_EQ(b.player.opens(), 0) << "nothing plays, nothing starts";

    play(0);
    for (int i = 0; i < 3; ++i) b.tick();
    b.app.onClicked(Name::pauseButton);
    b.app.run(Operation::Stop);
    EXPECT_EQ(playerState(), MediaPlayer::Stopped);
    EXPECT_EQ(status(), "状态:停止");
    EXPECT_EQ(b.tickTimer.interval(), 0);
    // Stop does not toggle as Play/Stop does: a second one leaves the stopped song stopped.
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
    // The ticks fall at 1 and 2 s and the fade ends at 2.5 s, between two ticks, so the stop has
    // to come from the fade's end and not from the countdown.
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
    // 5 s go past the end of the 3 s fade, yet are far short of b.mp3's 65 s, so a stop here could
    // only come from the old fade.
    b.advance(5000);
    EXPECT_EQ(playerState(), MediaPlayer::Playing);
    EXPECT_EQ(b.player.openPath(), "/music/b.mp3");
}

TEST_F(StopFadeTest, PlayStopFadesFromTheButtonTheMenuAndTheKeyThenStopsAsToday) {
    for (const Name source : {Name::playStopButton, Name::playItem, Name::mainWindow}) {
        fake::FakeBackend fresh;
        fresh.addSong("a.mp3", 185'000);
        fresh.create();
        fresh.app.playback().setFadeOutMs(2000);
        const auto playStop = [&] {
            if (source == Name::playStopButton) fresh.app.onClicked(source);
            if (source == Name::playItem) fresh.app.onMenuSelected(source);
            if (source == Name::mainWindow) fresh.pressKey(KeyCode::Right);
        };
        playStop();
        for (int i = 0; i < 3; ++i) fresh.tick();
        playStop();
        EXPECT_EQ(fresh.player.fadeMs(), 2000);
        EXPECT_EQ(fresh.playStopButton.caption(), "停止") << "the stop comes at the fade's end";
        // This tick is the fourth: 185 less 4 gives 03:01. It also uses up 1000 ms of the 2000 ms
        // fade, and the advance below uses the rest.
        fresh.tick();
        EXPECT_EQ(fresh.label.text(), "正在播放：a.mp3   03:01") << "the countdown goes on";
        EXPECT_EQ(fresh.progressBar.position(), 4);
        fresh.advance(1000);
        EXPECT_EQ(fresh.player.state(), MediaPlayer::Stopped);
        EXPECT_EQ(fresh.label.text(), "状态:停止");
        EXPECT_EQ(fresh.playStopButton.caption(), "播放");
        EXPECT_EQ(fresh.progressBar.position(), 0);
        EXPECT_EQ(fresh.tickTimer.interval(), 0);
        EXPECT_EQ(fresh.list.currentRow(), 0) << "the selection stays, as after a stop";
    }
}

TEST_F(StopFadeTest, ASecondPlayStopWhileItFadesStopsAtOnce) {
    playFirstFor(2);
    b.app.playback().setFadeOutMs(5000);
    b.app.onClicked(Name::playStopButton);
    b.advance(300);
    b.app.onClicked(Name::playStopButton);
    EXPECT_EQ(playerState(), MediaPlayer::Stopped);
    EXPECT_EQ(status(), "状态:停止");
    b.app.onClicked(Name::playStopButton);
    EXPECT_EQ(playerState(), MediaPlayer::Playing) << "the next press plays again";
    // fadeMs() tells of the fade under way and not of the setting, which is still 5000, so the
    // empty value means that the new play took over nothing from the old fade.
    EXPECT_EQ(b.player.fadeMs(), std::nullopt);
}

TEST_F(StopFadeTest, PauseNextAndPreviousNeverFade) {
    for (const Name button : {Name::pauseButton, Name::nextButton, Name::previousButton}) {
        fake::FakeBackend fresh;
        fresh.addSong("a.mp3", 185'000);
        fresh.addSong("b.mp3", 65'000);
        fresh.create();
        fresh.app.playback().setFadeOutMs(2000);
        fresh.app.onClicked(Name::playStopButton);
        fresh.tick();
        fresh.app.onClicked(button);
        EXPECT_EQ(fresh.player.fadeMs(), std::nullopt);
        EXPECT_EQ(fresh.player.state(),
                  button == Name::pauseButton ? MediaPlayer::Paused : MediaPlayer::Playing);
    }
}

TEST_F(StopFadeTest, APauseHoldsTheFadeAndTheContinueGoesOnWithItToItsStop) {
    const struct {
        const char* what;
        Name source;
        Event event;
    } cases[] = {{"the button", Name::pauseButton, Event::Clicked},
                 {"the menu item", Name::pauseItem, Event::Selected}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake::FakeBackend fresh;
        fresh.addSong("a.mp3", 185'000);
        fresh.create();
        fresh.app.playback().setFadeOutMs(3000);
        fresh.app.onClicked(Name::playStopButton);
        fresh.tick();
        fresh.app.onClicked(Name::playStopButton);
        fresh.advance(1000);
        fresh.app.raise(c.source, c.event);
        EXPECT_EQ(fresh.player.state(), MediaPlayer::Paused);
        EXPECT_EQ(fresh.player.fadeMs(), 3000) << "held, not ended";
        fresh.advance(10'000);
        EXPECT_EQ(fresh.player.state(), MediaPlayer::Paused) << "a held fade stops nothing";
        fresh.app.raise(c.source, c.event);
        EXPECT_EQ(fresh.player.state(), MediaPlayer::Playing);
        // 1000 of the 3000 ms had gone before the pause. The 10 s spent paused are not taken off,
        // so 2000 remain; a fade that ran on through the pause would have been over.
        EXPECT_EQ(fresh.player.untilFadeEnd(), 2000) << "the fade goes on from where it was";
        fresh.advance(2000);
        EXPECT_EQ(fresh.player.state(), MediaPlayer::Stopped) << "and stops at its end";
        EXPECT_EQ(fresh.label.text(), "状态:停止");
    }
}

TEST_F(StopFadeTest, APlayerThatCannotFadeStopsAtOnce) {
    b.player.refuseFades();
    playFirstFor(2);
    b.app.playback().setFadeOutMs(2000);
    b.app.onClicked(Name::playStopButton);
    EXPECT_EQ(playerState(), MediaPlayer::Stopped);
    EXPECT_EQ(status(), "状态:停止");
    // The song is started once more because the FadeOut operation has to fall back to an immediate
    // stop just as the button does.
    b.app.onClicked(Name::playStopButton);
    b.advance(kDoublePressMs);
    b.app.run(Operation::FadeOut);
    EXPECT_EQ(playerState(), MediaPlayer::Stopped);
}

TEST_F(StopFadeTest, ASongThatEndsWhileItFadesStopsAndTheNextDoesNotStart) {
    start({{"a.mp3", 4'000}, {"b.mp3", 65'000}});
    b.app.playback().setFadeOutMs(10'000);
    b.app.onClicked(Name::playStopButton);
    b.tick();
    b.app.onClicked(Name::playStopButton);
    // Begun at 1 s, the fade would end at 11 s, but the file ends at 4 s. The clock goes only to 9
    // s, so it is the song's end that stops playback. b.mp3 has no stored mode and would otherwise
    // follow by itself.
    b.advance(8000);
    EXPECT_EQ(playerState(), MediaPlayer::Stopped);
    EXPECT_EQ(b.player.openPath(), "/music/a.mp3") << "b.mp3 plays by itself only after an end";
    EXPECT_EQ(status(), "状态:停止");
    EXPECT_EQ(b.tickTimer.interval(), 0);
}

}  // namespace
}  // namespace melodane
