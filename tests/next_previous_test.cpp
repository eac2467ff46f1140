/*
 * Moves through the song list with the next and previous commands and checks the selected row, the
 * opened file and what the window then shows. The first test builds a new backend for each case,
 * while the others use the fixture's own and may carry state from one step to the next. In each
 * test the list is filled first, then a command is sent to the app, then the fakes are read.
 */
#include "tests/test_support.h"

namespace melodane {
namespace {

using platform::MediaPlayer;
using testing_support::AppTest;

class NextPreviousTest : public AppTest {};

TEST_F(NextPreviousTest, MovesByOneRowAndWrapsAtTheEnds) {
    struct Case {
        int rows;
        int selected;
        Name button;
        int expected;
    };
    // From the last of three rows, next goes to 0, and from row 0 previous goes to 2. With nothing
    // selected (-1) both go to row 0, so previous does not wrap to the end there. An empty list
    // stays at -1.
    const Case cases[] = {
        {3, 0, Name::nextButton, 1},     {3, 2, Name::nextButton, 0},
        {3, -1, Name::nextButton, 0},    {3, 1, Name::previousButton, 0},
        {3, 0, Name::previousButton, 2}, {3, -1, Name::previousButton, 0},
        {1, 0, Name::nextButton, 0},     {1, 0, Name::previousButton, 0},
        {0, -1, Name::nextButton, -1},   {0, -1, Name::previousButton, -1},
    };
    for (const auto& c : cases) {
        fake::FakeBackend fresh;
        for (int i = 0; i < c.rows; ++i) fresh.addSong("s" + std::to_string(i) + ".mp3", 60'000);
        fresh.create();
        fresh.list.setCurrentRow(c.selected);
        fresh.app.onClicked(c.button);
        const auto label = std::string(c.button == Name::nextButton ? "next" : "previous") +
                           " from " + std::to_string(c.selected) + " of " + std::to_string(c.rows);
        EXPECT_EQ(fresh.list.currentRow(), c.expected) << label;
        // With -1 expected there is no song whose path could be compared.
        if (c.expected >= 0) {
            EXPECT_EQ(fresh.player.openPath(),
                      fresh.pathOf("s" + std::to_string(c.expected) + ".mp3"))
                << label;
            EXPECT_EQ(fresh.player.state(), MediaPlayer::Playing) << label;
            EXPECT_EQ(fresh.list.lastEnsuredVisible(), c.expected) << label;
        }
    }
}

TEST_F(NextPreviousTest, TheNewSongStartsFromItsBeginningWhateverTheStateBefore) {
    start({{"a.mp3", 185'000}, {"b.mp3", 65'000}});
    enum class Before { Idle, Playing, Paused, Stopped };
    for (Before before : {Before::Idle, Before::Playing, Before::Paused, Before::Stopped}) {
        b.list.setCurrentRow(0);
        if (before != Before::Idle) {
            b.app.onClicked(Name::playStopButton);
            // The round before leaves b.mp3 playing, so the first click may have stopped it. The
            // second click then starts a.mp3 from row 0.
            if (b.player.state() != MediaPlayer::Playing) b.app.onClicked(Name::playStopButton);
            b.tickWhileRunning(3);
            if (before == Before::Paused) b.app.onClicked(Name::pauseButton);
            if (before == Before::Stopped) b.app.onClicked(Name::playStopButton);
        }
        // Taken just before the command, since the caption depends on the state the round has set
        // up.
        const std::string caption2 = b.pauseButton.caption();
        b.app.onMenuSelected(Name::nextItem);
        EXPECT_EQ(b.player.openPath(), "/music/b.mp3");
        EXPECT_EQ(b.player.positionMs(), 0);
        EXPECT_EQ(playerState(), MediaPlayer::Playing);
        EXPECT_EQ(b.progressBar.position(), 0);
        // The bar counts whole seconds: 65,000 ms gives 65, shown as 01:05 in the status.
        EXPECT_EQ(b.progressBar.maximum(), 65);
        EXPECT_EQ(status(), "正在播放：b.mp3   01:05");
        EXPECT_EQ(b.playStopButton.caption(), "停止");
        EXPECT_EQ(b.pauseButton.caption(), caption2) << "next leaves the pause button alone";
        EXPECT_EQ(b.tickTimer.interval(), 1000);
        EXPECT_FALSE(b.app.forcesStart());
    }
}

// The timer interval is one second even with no song open, and the tick is what brings the status
// and the play button to stopped.
TEST_F(NextPreviousTest, OnAnEmptyListTheEmptySongEndsAtTheNextTick) {
    start({});
    b.app.onClicked(Name::previousButton);
    EXPECT_EQ(b.list.currentRow(), -1);
    EXPECT_EQ(playerState(), MediaPlayer::Other);
    EXPECT_EQ(b.tickTimer.interval(), 1000);
    b.tick();
    EXPECT_EQ(status(), "状态:停止");
    EXPECT_EQ(b.playStopButton.caption(), "播放");
}

}  // namespace
}  // namespace melodane
