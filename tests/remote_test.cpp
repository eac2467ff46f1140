/*
 * Checks the ways the application is reached from outside its window: command words, media-control
 * methods, the listener that reports what is playing, and the window's hint on binding commands to
 * keys. The media-control cases first bring a fresh backend into a given status, run one method
 * and compare the status and song name that result. The listener tests collect a snapshot at each
 * call, so both the number of announcements and their content can be checked.
 */
#include "app/remote.h"

#include "tests/test_support.h"

namespace melodane {
namespace {

using Status = NowPlaying::Status;
using testing_support::AppTest;

// The whole word has to match: another case, leading dashes, a trailing space or newline and a
// cut-off word all give no operation.
TEST(RemoteCommandTest, OnlyTheExactWordsRunAnOperation) {
    EXPECT_EQ(remoteOperation("next"), Operation::NextSong);
    EXPECT_EQ(remoteOperation("stop"), Operation::Stop);
    EXPECT_EQ(remoteOperation("fade-out"), Operation::FadeOut);
    for (const char* word : {"", "Next", "--next", "/next", "next ", "nex", "play", "mark-auto",
                             "play-stop\n", "creation-sequence"}) {
        EXPECT_EQ(remoteOperation(word), std::nullopt) << '"' << word << '"';
    }
}

// Two songs; the first plays, is paused, or none has played yet.
void reach(fake::FakeBackend& b, Status status) {
    b.addSong("a.mp3", 185'000);
    b.addSong("b.mp3", 65'000);
    b.create();
    // Row 0 is selected even if nothing is to play: from the stopped state Play then arrives at
    // a.mp3 and Next at b.mp3.
    b.list.setCurrentRow(0);
    if (status == Status::Stopped) return;
    b.app.onClicked(Name::playStopButton);
    // Three seconds in, the position is no longer 0, so a song that Play leaves alone can be told
    // from one it started over.
    b.advance(3000);
    if (status == Status::Paused) b.app.onClicked(Name::pauseButton);
}

TEST(MediaControlTest, EachMethodDoesWhatAnOperatorExpectsInEachState) {
    struct Case {
        MediaControl control;
        Status before;
        Status after;
        const char* name;  // what plays or is paused afterwards
    };
    // Play and Pause are no toggles: repeated in the state they lead to, they change nothing, and
    // only PlayPause goes back and forth. With two songs, Previous from row 0 wraps to row 1.
    const Case cases[] = {
        {MediaControl::PlayPause, Status::Stopped, Status::Playing, "a.mp3"},
        {MediaControl::PlayPause, Status::Playing, Status::Paused, "a.mp3"},
        {MediaControl::PlayPause, Status::Paused, Status::Playing, "a.mp3"},
        {MediaControl::Play, Status::Stopped, Status::Playing, "a.mp3"},
        {MediaControl::Play, Status::Playing, Status::Playing, "a.mp3"},
        {MediaControl::Play, Status::Paused, Status::Playing, "a.mp3"},
        {MediaControl::Pause, Status::Stopped, Status::Stopped, ""},
        {MediaControl::Pause, Status::Playing, Status::Paused, "a.mp3"},
        {MediaControl::Pause, Status::Paused, Status::Paused, "a.mp3"},
        {MediaControl::Stop, Status::Stopped, Status::Stopped, ""},
        {MediaControl::Stop, Status::Playing, Status::Stopped, ""},
        {MediaControl::Stop, Status::Paused, Status::Stopped, ""},
        {MediaControl::Next, Status::Playing, Status::Playing, "b.mp3"},
        {MediaControl::Previous, Status::Playing, Status::Playing, "b.mp3"},  // it wraps
        {MediaControl::Next, Status::Stopped, Status::Playing, "b.mp3"},
    };
    for (const auto& c : cases) {
        fake::FakeBackend b;
        reach(b, c.before);
        ASSERT_EQ(b.app.nowPlaying().status, c.before);
        // No time is advanced between this reading and the comparison below, so the two positions
        // must be exactly equal.
        const long long playedUs = b.app.positionUs();
        b.app.runMediaControl(c.control);
        const NowPlaying now = b.app.nowPlaying();
        EXPECT_EQ(now.status, c.after)
            << static_cast<int>(c.control) << " from " << static_cast<int>(c.before);
        EXPECT_EQ(now.name, c.name)
            << static_cast<int>(c.control) << " from " << static_cast<int>(c.before);
        if (c.control == MediaControl::Play && c.before == Status::Playing) {
            EXPECT_EQ(b.app.positionUs(), playedUs) << "Play restarted a song that played";
        }
    }
}

}  // namespace
}  // namespace melodane

namespace melodane {
namespace {

// What a media-control client is told, and when: after a change, never for the countdown.
class NowPlayingTest : public testing_support::AppTest {
protected:
    void SetUp() override {
        start({{"a.mp3", 2'000}, {"b.mp3", 65'000}, {"c.mp3", 5'000}});
        // Marks c.mp3, at whose end the player is expected to stop; a.mp3 has no such mark and
        // hands over to b.mp3.
        setStored("c.mp3", "1");
        // Set last, so that nothing `start` does is recorded and the tests can count from zero.
        // The listener gets no argument and asks for the state itself.
        b.app.setNowPlayingListener([this] { seen.push_back(b.app.nowPlaying()); });
    }
    std::vector<NowPlaying> seen;
};

TEST_F(NowPlayingTest, EveryChangeIsAnnouncedOnceAndTheCountdownNever) {
    // Row 1 is b.mp3: its 65'000 ms are announced in microseconds, as 65'000'000.
    play(1);
    ASSERT_EQ(seen.size(), 1U);
    EXPECT_EQ(seen[0], (NowPlaying{Status::Playing, "b.mp3", 65'000'000}));
    b.advance(5000);
    EXPECT_EQ(seen.size(), 1U) << "ticks alone announced a change";
    EXPECT_EQ(b.app.positionUs(), 5'000'000);

    b.pressKey(platform::KeyCode::Left);
    ASSERT_EQ(seen.size(), 2U);
    EXPECT_EQ(seen[1].status, Status::Paused);
    b.app.run(Operation::Stop);
    ASSERT_EQ(seen.size(), 3U);
    EXPECT_EQ(seen[2], NowPlaying{}) << "a stopped player names no song";
    EXPECT_EQ(b.app.positionUs(), 0);
    b.app.run(Operation::Stop);
    EXPECT_EQ(seen.size(), 3U) << "a stop of nothing changed nothing";
}

TEST_F(NowPlayingTest, TheEndOfASongAnnouncesTheNextOneOrTheStop) {
    play(0);
    seen.clear();
    // a.mp3 ends after two seconds and b.mp3 lasts 65, so ten ticks reach the second song but not
    // its end.
    b.tickWhileRunning(10);  // a.mp3 hands over to b.mp3 by itself
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().name, "b.mp3");
    b.app.run(Operation::NextSong);  // c.mp3 waits for the operator
    // c.mp3 lasts five seconds, so its end falls within these ten ticks.
    b.tickWhileRunning(10);
    EXPECT_EQ(seen.back(), NowPlaying{});
}

}  // namespace
}  // namespace melodane

namespace melodane {
namespace {

TEST(BindCommandsHintTest, OnlyADesktopWithoutSystemWideKeysGetsTheHintOnTheWindow) {
    fake::FakeBackend without;
    // Has to come before `create`, as the label and the hint are already settled when that
    // returns.
    without.hotKeys.makeUnavailable();
    without.create();
    EXPECT_EQ(without.label.text(), "就绪！ 演出检查：1 个问题")
        << "the status line stays as it was";
    const std::string& hint = without.window.toolTip();
    EXPECT_NE(hint.find("melodane --play-stop"), std::string::npos) << hint;
    EXPECT_NE(hint.find("Settings → Keyboard → Custom Shortcuts"), std::string::npos) << hint;
    // A word added to the table of commands must turn up in the hint too.
    for (const auto& command : kRemoteCommands) {
        EXPECT_NE(hint.find("--" + std::string(command.word)), std::string::npos) << command.word;
    }

    fake::FakeBackend with;
    with.create();
    EXPECT_EQ(with.window.toolTip(), "");
}

}  // namespace
}  // namespace melodane
