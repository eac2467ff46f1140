// No sound output, or the output lost and back: the status line says so and playback recovers.
#include "tests/test_support.h"

namespace melodane {
namespace {

using platform::MediaPlayer;
using testing_support::AppTest;

class SoundOutputTest : public AppTest {};

TEST_F(SoundOutputTest, WithoutOutputPlaySaysSoAndTheNextPlayTriesAgain) {
    // A stored mode of 1 keeps b.mp3 from starting by itself. With automatic play the chain would
    // try b.mp3 as well, find no output again, and leave that message in the status line instead
    // of the stop.
    b.files.addFile("/music", "sysmp3.ini", "[MP3]\r\nb.mp3=1\r\n");
    start({{"a.mp3", 5'000}, {"b.mp3", 5'000}});
    b.loseDevice();
    play(0);
    EXPECT_EQ(b.player.problem(), MediaPlayer::Problem::NoDevice);
    EXPECT_EQ(status(), "无法播放：没有声音输出");
    EXPECT_EQ(b.playStopButton.caption(), "播放");
    b.tick();  // the chain goes on as for any song that does not play
    EXPECT_EQ(status(), "状态:停止");
    EXPECT_EQ(b.list.currentRow(), 1);

    b.regainDevice();
    EXPECT_EQ(status(), "状态:停止") << "nothing was playing";
    play(0);
    EXPECT_EQ(playerState(), MediaPlayer::Playing);
    EXPECT_EQ(status(), "正在播放：a.mp3   00:05");
}

TEST_F(SoundOutputTest, ALostOutputIsSaidAtOnceAndTheSongGoesOnWhenItIsBack) {
    start({{"a.mp3", 10'000}, {"b.mp3", 5'000}});
    play(0);
    b.advance(3'400);
    b.loseDevice();
    EXPECT_EQ(status(), "无法播放：没有声音输出");
    // The clock reaches 5 s, so the ticks at 4 and 5 s count on while the player stands at 3.4 s.
    // The count follows the ticks and not the position, hence 00:05 at the return with 6.6 s of
    // the file unheard.
    b.advance(1'600);
    EXPECT_EQ(status(), "无法播放：没有声音输出") << "ticks do not hide it";
    EXPECT_EQ(b.player.positionMs(), 3'400);
    b.regainDevice();
    EXPECT_EQ(status(), "正在播放：a.mp3   00:05") << "at once, with the count so far";
    b.advance(1'000);
    EXPECT_EQ(status(), "正在播放：a.mp3   00:04");
    EXPECT_EQ(b.player.positionMs(), 4'400) << "the song went on where it was";
}

TEST_F(SoundOutputTest, AnOutputLostForGoodStillLetsTheChainGoOn) {
    start({{"a.mp3", 5'000}, {"b.mp3", 5'000}});
    play(0);
    b.advance(2'000);
    b.loseDevice();                  // the player keeps trying and reports playing
    // 2 s and 5.999 s make 7.999 s, which takes in the ticks at 3, 4, 5, 6 and 7 s. One more
    // millisecond reaches 8 s, 3 s after the count was full, and the chain moves on.
    EXPECT_EQ(b.advance(5'999), 5);  // the count is full at 5 s, the grace ends at 8 s
    EXPECT_EQ(b.player.openPath(), "/music/a.mp3");
    b.advance(1);
    EXPECT_EQ(b.player.openPath(), "") << "the next song finds no output either";
    EXPECT_EQ(b.list.currentRow(), 1);
    EXPECT_EQ(status(), "无法播放：没有声音输出");
}

TEST_F(SoundOutputTest, TheChosenOutputLostIsSaidForAMomentWhileTheCountGoesOn) {
    start({{"a.mp3", 10'000}});
    play(0);
    b.advance(2'400);
    b.loseChosenOutput();
    EXPECT_EQ(status(), "输出设备断开，改用默认输出");
    b.advance(3'000);  // ticks at 3, 4 and 5 s
    EXPECT_EQ(status(), "输出设备断开，改用默认输出");
    // The tick at 6 s is the first to write the countdown again: 10 less 6 leaves 00:04. The
    // position of 6 s shows that the sound lost no time in the change of output.
    b.advance(600);
    EXPECT_EQ(status(), "正在播放：a.mp3   00:04") << "the count went on under the notice";
    EXPECT_EQ(b.player.positionMs(), 6'000);
    b.advance(kDoublePressMs);
    b.app.onClicked(Name::playStopButton);
    play(0);
    EXPECT_EQ(status(), "正在播放：a.mp3   00:10") << "a new play says nothing of it";
}

TEST_F(SoundOutputTest, AProblemWhileNotPlayingLeavesTheStatusAlone) {
    start({{"a.mp3", 10'000}});
    play(0);
    b.advance(1'000);
    b.app.onClicked(Name::pauseButton);
    b.loseDevice();
    EXPECT_EQ(status(), "状态:暂停");
    b.app.onClicked(Name::pauseButton);
    EXPECT_EQ(status(), "无法播放：没有声音输出") << "continue says it";
    b.regainDevice();
    EXPECT_EQ(status(), "正在播放：a.mp3   00:09");
    b.advance(kDoublePressMs);
    b.app.onClicked(Name::playStopButton);
    // After a stop, an output that goes and comes back must neither change the status line nor
    // start the song again.
    b.loseDevice();
    b.regainDevice();
    EXPECT_EQ(status(), "状态:停止");
}

}  // namespace
}  // namespace melodane
