// The large display: what follows the playing song, the automatic chain and its time, and the
// window that shows them.
#include <algorithm>
#include <cmath>

#include "playback/chain.h"
#include "tests/test_support.h"
#include "window/display_layout.h"

namespace melodane {
namespace {

using testing_support::AppTest;

TEST(ClockText, MinutesAndSecondsThenHours) {
    // The format changes at 3600: below an hour both fields have two digits, and from there on the
    // hours stand in front without padding, so 3661 gives 1:01:01. A negative count reads as zero.
    const std::pair<long long, const char*> cases[] = {
        {0, "00:00"},    {9, "00:09"},      {59, "00:59"},     {60, "01:00"},        {185, "03:05"},
        {3599, "59:59"}, {3600, "1:00:00"}, {3661, "1:01:01"}, {36'000, "10:00:00"}, {-1, "00:00"},
    };
    for (const auto& [seconds, shown] : cases) EXPECT_EQ(clockText(seconds), shown) << seconds;
}

TEST(DisplayLayout, TheTimeLeftTakesAThirdAndTheRowsFillTheHeight) {
    // The small and odd heights force rounding: a height that does not divide evenly among the
    // rows must still be handed out to the last pixel, and a height of 0 must give bands that add
    // up to 0.
    for (const int height : {0, 1, 7, 120, 480, 1079, 2160}) {
        int expectedTop = 0;
        for (const auto& row : displayRows()) {
            // Each top must equal the sum of the heights before it, which rules out both gaps and
            // overlaps between neighbouring rows.
            const Band band = displayBand(row.part, height);
            EXPECT_EQ(band.top, expectedTop) << row.role << " at " << height;
            expectedTop += band.height;
        }
        EXPECT_EQ(expectedTop, height) << "no gap below the last row";
        // The slack of 2 allows for a third that is rounded down: at 1079 a band of 359 gives
        // 1077, which is exactly 1079 - 2.
        EXPECT_GE(displayBand(DisplayPart::TimeLeft, height).height * 3, height - 2) << height;
    }
}

TEST(DisplayMeter, HalfDecibelsFromTheFloorToFullScaleAndTheWordsForThem) {
    // The fill counts half decibels above -60, rounded to the nearest and held within 0 to 120. So
    // -30 dB gives 30 * 2 = 60, -59.8 gives 0.4 and shows nothing, and -59.7 gives 0.6 and lights
    // the first step. Not-a-number has to end as an empty meter.
    const struct {
        double db;
        int fill;
    } fills[] = {{-100.0, 0}, {-60.0, 0}, {-59.8, 0}, {-59.7, 1},       {-30.0, 60},
                 {-0.2, 120}, {0.0, 120}, {3.0, 120}, {std::nan(""), 0}};
    for (const auto& c : fills) EXPECT_EQ(meterFill(c.db), c.fill) << c.db;
    EXPECT_EQ(meterText(-12.34, -18.0), "峰值 −12.3 dBFS 响度 −18.0 dBFS");
    // A value that rounds to zero loses its minus sign, and a loudness below the floor is written
    // as the floor, -60.0.
    EXPECT_EQ(meterText(-0.04, -70.0), "峰值 0.0 dBFS 响度 −60.0 dBFS");
    // The peak decides about silence: at the floor the whole text is empty, although the loudness
    // passed here is well above it.
    EXPECT_EQ(meterText(-60.0, -20.0), "") << "nothing to say in silence";
    // The two spaces belong to the join, so they appear only when both parts have text.
    EXPECT_EQ(soundRowText("音量 −6 dB", "压低"), "音量 −6 dB  压低");
    EXPECT_EQ(soundRowText("", "压低"), "压低");
    EXPECT_EQ(soundRowText("", ""), "");
}

TEST(DisplayLayout, ATextTooWideShrinksItsTypeAndOnlyTheTimeLeftWithoutLimit) {
    struct Case {
        int band, textWidth, rowWidth;
        bool mayElide;
        int pixels;
    };
    // The full size is 70 % of the band, and textWidth is the width at that size. A wider text
    // scales by rowWidth / textWidth: 70 * 500 / 1000 = 35. With eliding allowed the size stops at
    // 45 % of 70, cut down to 31; without it, 7000 in 500 goes down to 5. A row without width or a
    // band without height still yields 1 pixel.
    const Case cases[] = {
        {100, 500, 600, true, 70},                                // fits: the band's size
        {100, 500, 500, true, 70},   {100, 1000, 500, true, 35},  // half as wide as it needs
        {100, 1000, 500, false, 35}, {100, 7000, 500, true, 31},  // elided below 45 %
        {100, 7000, 500, false, 5},                               // the time left shrinks on
        {100, 7000, 0, false, 1},    {0, 10, 10, false, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fittedFontPixels(c.band, c.textWidth, c.rowWidth, c.mayElide), c.pixels)
            << c.band << " " << c.textWidth << " " << c.rowWidth << " " << c.mayElide;
    }
}

// Songs a..f; b, c and f follow by themselves, d waits for the operator, e has a mode the
// program does not know. Lengths in ms, some with a fraction the countdown drops.
class DisplayTest : public AppTest {
protected:
    void SetUp() override {
        // A song the ini does not list follows automatically. A song's mode says whether it starts
        // by itself after the one before it, so a's mode 1 matters only where a itself would be
        // next.
        startWithModes("[MP3]\r\na.mp3=1\r\nd.mp3=1\r\ne.mp3=2\r\n", {{"a.mp3", 100'000},
                                                                      {"b.mp3", 20'900},
                                                                      {"c.mp3", 30'000},
                                                                      {"d.mp3", 40'000},
                                                                      {"e.mp3", 50'000},
                                                                      {"f.mp3", 60'000}});
        // Every test starts with the display open, so the first selection of this item inside a
        // test closes it.
        b.app.onMenuSelected(Name::displayItem);
    }
    const platform::DisplayContent& shown() const { return b.display.shown(); }
};

TEST_F(DisplayTest, TheNextRowAndTheChainFollowTheEndOfSongRule) {
    struct Case {
        int played;
        int selectedAfter;  // the operator selects another row while it plays; -2: none
        const char* next;
        long long chain;  // seconds, 3 ticks after the start
    };
    // Each chain is what remains of the playing song plus the automatic songs behind it, in whole
    // seconds per song. In the first case a has 100 - 3 = 97 left, b adds 20 of its 20.9 and c
    // adds 30, which makes 147, shown as 02:27.
    const Case cases[] = {
        {0, -2, "下一首：b.mp3（自动）", 97 + 20 + 30},  // the chain stops before d
        {2, -2, "下一首：d.mp3（手动）", 27},
        {3, -2, "下一首：e.mp3（手动）", 37},  // an unknown mode waits as well
        {4, -2, "下一首：f.mp3（自动）", 47 + 60},
        {5, -2, "下一首：—", 57},             // the last row: the list ends the chain
        {0, 3, "下一首：e.mp3（手动）", 97},  // the selected row decides, not the playing one
        {0, 4, "下一首：f.mp3（自动）", 97 + 60},
        {0, -1, "下一首：a.mp3（手动）", 97},  // with none selected, row 0 decides
    };
    for (const auto& c : cases) {
        play(c.played);
        b.advance(3'000);
        // -1 is a real selection, namely none, so "leave it alone" needs a value of its own.
        if (c.selectedAfter != -2) {
            b.list.setCurrentRow(c.selectedAfter);
            b.app.onSelectionChanged();
        }
        const std::string label =
            "played " + std::to_string(c.played) + ", selected " + std::to_string(c.selectedAfter);
        // Moving the selection changes what comes next, but the song and its progress stay with
        // the row that is playing.
        EXPECT_EQ(shown().song, b.list.cell(c.played, 0)) << label;
        EXPECT_EQ(shown().next, c.next) << label;
        EXPECT_EQ(shown().chain, "连播剩余：" + clockText(c.chain)) << label;
        EXPECT_EQ(shown().progressPosition, 3) << label;
        EXPECT_EQ(shown().progressMaximum,
                  b.player.mediaLengthMs(b.pathOf(b.list.cell(c.played, 0))) / 1000)
            << label;
        // The button stops a playing song, so the next case starts from the stopped state.
        b.app.onClicked(Name::playStopButton);
    }
}

TEST_F(DisplayTest, TheChainCountsDownAcrossTheAutomaticSongsToZeroAtTheLastOnesEnd) {
    // A backend of its own with short songs lets the whole chain run out: 5 + 4 + 3 = 12 seconds,
    // and d, the one song with mode 1, ends it. The files are in place before create().
    fake::FakeBackend chain;
    chain.files.addFile("/music", "sysmp3.ini", "[MP3]\r\nd.mp3=1\r\n");
    for (const auto& [name, ms] : {std::pair{"a.mp3", 5'000LL},
                                   {"b.mp3", 4'000LL},
                                   {"c.mp3", 3'000LL},
                                   {"d.mp3", 9'000LL}}) {
        chain.addSong(name, ms);
    }
    chain.create();
    chain.app.onMenuSelected(Name::displayItem);
    chain.list.setCurrentRow(0);
    chain.app.onClicked(Name::playStopButton);
    // The state right after the start is entry 0, so an index into both vectors equals the seconds
    // played.
    std::vector<std::string> chainTexts{chain.display.shown().chain};
    std::vector<bool> red{chain.display.shown().lastSeconds};
    for (int second = 1; second <= 12; ++second) {
        chain.advance(1'000);
        chainTexts.push_back(chain.display.shown().chain);
        red.push_back(chain.display.shown().lastSeconds);
    }
    for (int second = 0; second <= 12; ++second) {
        EXPECT_EQ(chainTexts[static_cast<size_t>(second)], "连播剩余：" + clockText(12 - second))
            << "at " << second << " s: one second per second, no jump at a hand-over";
        // At second 2 there are 10 seconds left and the red begins. At second 12 the chain is at
        // zero and nothing plays, so it is off again.
        EXPECT_EQ(red[static_cast<size_t>(second)], second >= 2 && second < 12)
            << "at " << second << " s: red in the last 10 s while it plays";
    }
    // Nothing half-done is shown between: a hand-over selects the next row before it plays it.
    const auto& history = chain.display.history();
    const auto stopped = [](const platform::DisplayContent& c) { return c.song == "状态:停止"; };
    const auto first = std::find_if_not(history.begin(), history.end(), stopped);
    // base() of the reverse iterator points one past the last playing entry, so [first, last)
    // drops the stopped states before the start and after the end, but keeps any that lie between.
    const auto last = std::find_if_not(history.rbegin(), history.rend(), stopped).base();
    // If no entry showed a playing song, first would lie behind last and the loop below would run
    // past the end.
    ASSERT_LT(first, last);
    std::string previous = "连播剩余：00:12";
    for (auto it = first; it != last; ++it) {
        const auto& content = *it;
        EXPECT_FALSE(stopped(content)) << "a hand-over never shows the music stopped";
        // Comparing as text works because prefix and width are the same throughout: below an hour,
        // "00:09" sorts before "00:10" just as the numbers do.
        EXPECT_LE(content.chain, previous) << content.song << " " << content.next;
        // A stopped display names the selected row this way, so seeing it beside the same playing
        // song would expose a state from the middle of a hand-over.
        EXPECT_NE(content.next, "下一首：" + content.song + "（手动）") << "never itself next";
        previous = content.chain;
    }
    // c has ended and d waits: the display is stopped and names what Play starts.
    EXPECT_EQ(chain.display.shown().song, "状态:停止");
    EXPECT_EQ(chain.display.shown().timeLeft, "00:00");
    EXPECT_EQ(chain.display.shown().next, "下一首：d.mp3（手动）");
}

TEST_F(DisplayTest, TheTimeLeftIsTheCountdownsAndATailKeepsTheChainAtTheFollowingSongs) {
    play(1);  // b: 20.9 s, counted as 20
    EXPECT_EQ(shown().timeLeft, "00:20");
    EXPECT_EQ(shown().chain, "连播剩余：00:50");
    // The countdown has used up its 20 whole seconds, but 900 ms of b are still to be played.
    b.advance(20'000);
    EXPECT_EQ(shown().timeLeft, "00:00");
    EXPECT_EQ(shown().chain, "连播剩余：00:30") << "the tail: c is still to come";
    EXPECT_EQ(shown().song, "b.mp3");
    b.advance(900);
    EXPECT_EQ(shown().song, "c.mp3");
    EXPECT_EQ(shown().timeLeft, "00:30");
    // The chain reads the same before and after the hand-over, since c's full 30 seconds were
    // already counted during the tail.
    EXPECT_EQ(shown().chain, "连播剩余：00:30");
    EXPECT_EQ(shown().next, "下一首：d.mp3（手动）");
}

TEST_F(DisplayTest, PausedAndStoppedStates) {
    play(2);
    b.advance(25'000);
    ASSERT_TRUE(shown().lastSeconds) << "5 s of c, and d waits";
    b.app.onClicked(Name::pauseButton);
    EXPECT_EQ(shown().song, "状态:暂停");
    EXPECT_EQ(shown().timeLeft, "00:05");
    EXPECT_EQ(shown().chain, "连播剩余：00:05") << "a paused song is still followed";
    EXPECT_EQ(shown().next, "下一首：d.mp3（手动）");
    EXPECT_FALSE(shown().lastSeconds) << "a paused song does not run out";
    b.app.onClicked(Name::pauseButton);
    EXPECT_TRUE(shown().lastSeconds);
    EXPECT_EQ(shown().song, "c.mp3");

    b.advance(1'000);
    b.app.onClicked(Name::playStopButton);
    EXPECT_EQ(shown().song, "状态:停止");
    EXPECT_EQ(shown().timeLeft, "00:00");
    EXPECT_EQ(shown().chain, "连播剩余：00:00");
    EXPECT_EQ(shown().progressPosition, 0);
    EXPECT_FALSE(shown().lastSeconds);
    // c would follow b automatically, but from a stop it is the operator who starts it, so it is
    // marked as manual.
    EXPECT_EQ(shown().next, "下一首：c.mp3（手动）") << "Play starts the selected row";
    b.list.setCurrentRow(-1);
    b.app.onSelectionChanged();
    EXPECT_EQ(shown().next, "下一首：a.mp3（手动）") << "or row 0";
}

TEST_F(DisplayTest, LengthsAreReadAheadWithoutHoldingTheDisplayBack) {
    b.app.onMenuSelected(Name::displayItem);  // closed
    // From here on, requested lengths stay pending until deliver(), which makes the time between
    // request and answer visible.
    b.songLengths.defer(true);
    play(4);
    b.advance(2'000);
    EXPECT_TRUE(b.songLengths.pending().empty()) << "nothing is read for a closed display";
    b.app.onMenuSelected(Name::displayItem);
    EXPECT_EQ(shown().song, "e.mp3") << "it shows at once";
    EXPECT_EQ(shown().timeLeft, "00:48");
    EXPECT_EQ(shown().next, "下一首：f.mp3（自动）");
    // While f's length is unknown the chain shows a dash, not the 48 seconds of e alone, which
    // would be too short.
    EXPECT_EQ(shown().chain, "连播剩余：—");
    EXPECT_FALSE(shown().lastSeconds);
    EXPECT_EQ(b.songLengths.pending(), std::set<std::string>{"/music/f.mp3"})
        << "only the chain's songs are read";
    b.songLengths.deliver(b.app);
    // The delivery alone refreshes the display, without a tick: 48 + 60 = 108 seconds.
    EXPECT_EQ(shown().chain, "连播剩余：01:48");
}

TEST_F(DisplayTest, TheMenuItemOpensAndClosesItAndIsCheckedWhileItIsOpen) {
    EXPECT_TRUE(b.display.isOpen());
    EXPECT_TRUE(b.menu.isChecked(Name::displayItem));
    EXPECT_EQ(shown().song, "状态:停止") << "it shows the state the moment it opens";
    b.app.onMenuSelected(Name::displayItem);
    EXPECT_FALSE(b.display.isOpen());
    EXPECT_FALSE(b.menu.isChecked(Name::displayItem));
    const int shows = b.display.shows();
    play(0);
    b.advance(3'000);
    EXPECT_EQ(b.display.shows(), shows) << "a closed display is not written";

    b.app.onMenuSelected(Name::displayItem);
    EXPECT_EQ(shown().timeLeft, "01:37") << "reopened, it shows now, not what it showed last";
    // Here the window is closed directly and not through the menu, so the application has to clear
    // the check mark in response.
    b.display.closeByUser(b.app);
    EXPECT_FALSE(b.menu.isChecked(Name::displayItem));
    b.app.onMenuSelected(Name::displayItem);
    EXPECT_TRUE(b.display.isOpen()) << "after the user closed it the item opens it again";
    EXPECT_TRUE(b.menu.isChecked(Name::displayItem));

    // The display is open at this point, so its closing can only come from the main window's.
    b.close();
    EXPECT_FALSE(b.display.isOpen()) << "it goes with the main window";
}

}  // namespace
}  // namespace melodane
