// One table of cases per platform interface, run against every backend that links this file
// and instantiates the suites with its BackendFactory (INSTANTIATE_TEST_SUITE_P).
#include "tests/contract/contract_tests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/ini/ini_encoding.h"
#include "songlist/natural_order.h"
#include "window/sorted_insert.h"

namespace melodane::contract {

namespace {

using platform::Key;
using platform::KeyCode;
using platform::MediaPlayer;

// Drains a search up to the empty string that marks its end. The folder's own entries "." and ".."
// are dropped, since a backend may or may not report them, and the names are sorted bytewise, so a
// test does not depend on the order in which the system lists a folder.
std::vector<std::string> allNames(platform::FileSearch& search) {
    std::vector<std::string> names;
    for (std::string n = search.next(); !n.empty(); n = search.next()) {
        if (n != "." && n != "..") names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// ---------------------------------------------------------------- song list

struct InsertCase {
    // The first two vectors run in parallel: landedAt[i] is the row at which names[i] stood right
    // after its own insert, which later inserts may have pushed down.
    std::vector<std::string> names;       // in insertion order
    std::vector<int> landedAt;            // what each insert returned
    std::vector<std::string> finalOrder;  // column 0 from the top
};

// Each name is inserted "at row 0", yet the list puts it where its order demands and returns that
// row. In the first case b lands at 0, c behind it at 1, and a before both at 0. In the second
// case each name goes to the top, because 2 sorts before 10 by value and 1 before 2.
TEST_P(ContractTest, ListInsertReturnsTheRowWhereTheNameLanded) {
    const std::vector<InsertCase> cases = {
        {{"b.mp3", "c.mp3", "a.mp3"}, {0, 1, 0}, {"a.mp3", "b.mp3", "c.mp3"}},
        {{"10 Auszug.mp3", "2 Einzug.mp3", "1 Vorspiel.mp3"},
         {0, 0, 0},
         {"1 Vorspiel.mp3", "2 Einzug.mp3", "10 Auszug.mp3"}},
        {{"b.mp3", "A.mp3", "c.MP3"}, {0, 0, 2}, {"A.mp3", "b.mp3", "c.MP3"}},
    };
    for (const auto& c : cases) {
        // A new backend for each case, so that the rows of one case cannot shift the landing
        // places of the next.
        auto backend = GetParam()();
        auto& list = backend->list();
        std::vector<int> landed;
        for (const auto& name : c.names) landed.push_back(list.insertRow(0, name));
        EXPECT_EQ(landed, c.landedAt) << c.names[0];
        std::vector<std::string> order;
        order.reserve(static_cast<size_t>(list.rowCount()));
        for (int r = 0; r < list.rowCount(); ++r) order.push_back(list.cell(r, 0));
        EXPECT_EQ(order, c.finalOrder);
    }
}

TEST_P(ContractTest, ListCellsFollowTheirRowAndMissingRowsReadEmpty) {
    auto backend = GetParam()();
    auto& list = backend->list();
    const int b = list.insertRow(0, "b.mp3");
    list.setCell(b, 1, "/m/b.mp3");
    list.setCell(b, 2, "0");
    // a.mp3 sorts before b.mp3 and pushes it from row 0 to row 1, so from here on `b` is no longer
    // the row of b.mp3. The checks below read by the new row numbers: the cells of b.mp3 must have
    // moved down with it.
    const int a = list.insertRow(0, "a.mp3");
    list.setCell(a, 1, "/m/a.mp3");
    list.setCell(a, 2, "手动播放");
    EXPECT_EQ(list.cell(0, 1), "/m/a.mp3");
    EXPECT_EQ(list.cell(0, 2), "手动播放");
    EXPECT_EQ(list.cell(1, 1), "/m/b.mp3");
    EXPECT_EQ(list.cell(1, 2), "0");
    // One row before the first, the one just past the last of two rows, and one far outside.
    // Reading gives an empty text and writing adds no row.
    for (int missing : {-1, 2, 99}) {
        EXPECT_EQ(list.cell(missing, 0), "") << missing;
        EXPECT_EQ(list.cell(missing, 2), "") << missing;
        list.setCell(missing, 2, "x");  // changes nothing
    }
    EXPECT_EQ(list.rowCount(), 2);
}

TEST_P(ContractTest, ListSelectsOneExistingRowAtMost) {
    auto backend = GetParam()();
    auto& list = backend->list();
    EXPECT_EQ(list.currentRow(), -1);
    for (const char* n : {"a.mp3", "b.mp3", "c.mp3"}) list.insertRow(0, n);
    // Inserting rows selects none of them.
    EXPECT_EQ(list.currentRow(), -1);
    struct Step {
        int write;
        int expected;
    };
    // The steps build on each other, with rows 0 to 2 present. Writing 3 or 99 keeps the selection
    // at 2, -1 clears it, and -2 and 3 leave it cleared. The final 0 shows that the list still
    // takes a selection after the refused writes.
    const Step steps[] = {{1, 1}, {2, 2}, {3, 2}, {99, 2}, {-1, -1}, {-2, -1}, {3, -1}, {0, 0}};
    for (const auto& s : steps) {
        list.setCurrentRow(s.write);
        EXPECT_EQ(list.currentRow(), s.expected) << "after writing " << s.write;
        list.ensureVisible(s.write);  // also for rows that do not exist
    }
    list.setFocus();
}

TEST_P(ContractTest, EmptyListSelectsNothing) {
    auto backend = GetParam()();
    auto& list = backend->list();
    // Row 0 is valid as soon as there is one row, but here there is none, so the write is refused
    // like any other row past the end.
    list.setCurrentRow(0);
    EXPECT_EQ(list.currentRow(), -1);
    EXPECT_EQ(list.rowCount(), 0);
    list.ensureVisible(-1);
    list.ensureVisible(0);
}

// ---------------------------------------------------------------- simple controls

// The order a Chinese file manager shows (pinyin), and a Latin one's (accents and case second),
// with numbers still by their value. Each row arrives in turn, last first, as the scan inserts.
TEST_P(ContractTest, TheLocalesCollationOrdersTheTextBetweenNumbers) {
    struct OrderCase {
        const char* locale;
        std::vector<std::string> order;
    };
    // Each list is already in its expected order. Among the French names Émile stands before eric
    // because m precedes r once accent and case count second, whereas a bytewise order would put É
    // behind Z. "Zoë 9" stands before "zoë 10" because the number outranks the difference in case.
    const std::vector<OrderCase> cases = {
        {"zh_CN",
         {"2 张三.mp3", "10 安静.mp3", "安静.mp3", "李四.mp3", "王五 2.mp3", "王五 10.mp3",
          "张三.mp3"}},
        {"fr_FR",
         {"2 Zebra.mp3", "10 Émile.mp3", "Émile.mp3", "eric.mp3", "Zebra.mp3", "Zoë 9.mp3",
          "zoë 10.mp3"}},
        {"en_US", {"Émile.mp3", "Eric.mp3", "Zebra.mp3"}},
    };
    auto backend = GetParam()();
    for (const auto& c : cases) {
        const auto collator = backend->collator(c.locale);
        // Skipping leaves the whole test, so the remaining locales are not tried either.
        if (!collator) GTEST_SKIP() << "this backend orders by code point";
        std::vector<std::pair<std::string, std::string>> rows;  // key, name
        for (auto name = c.order.rbegin(); name != c.order.rend(); ++name) {
            // The key is computed once per name and kept beside it, so that finding a place
            // compares finished keys and does not collate the names again.
            std::string key = naturalKey(*name, *collator);
            // The search is given only the number of rows, the new entry and a way to look at a
            // row, and answers with the index to insert at. The rows must therefore already be in
            // order, which holds because each one is placed by this same search.
            const int at = sortedInsertIndex(
                static_cast<int>(rows.size()), KeyedName{key, *name},
                [&](int row) {
                    const auto& r = rows[static_cast<size_t>(row)];
                    return KeyedName{r.first, r.second};
                },
                NaturalOrder{});
            // The key may be moved away only now, because the search above still needed it.
            rows.insert(rows.begin() + at, {std::move(key), *name});
        }
        std::vector<std::string> order;
        order.reserve(rows.size());
        for (const auto& row : rows) order.push_back(row.second);
        EXPECT_EQ(order, c.order) << c.locale;
    }
}

TEST_P(ContractTest, ProgressReadsBackWhatWasWritten) {
    auto backend = GetParam()();
    auto& bar = backend->progress();
    EXPECT_EQ(bar.maximum(), 100);
    EXPECT_EQ(bar.position(), 0);
    struct Case {
        int maximum, position, readMaximum, readPosition;
    };
    // The two maxima and positions are kept independently: 200 stays 200 under a maximum of 185,
    // and 1 stays 1 under 0. Only negative values are raised, so -5 and -1 both read back as 0.
    // 40000 lies beyond a signed 16-bit range, so a control limited to that would not return it.
    const Case cases[] = {
        {185, 0, 185, 0}, {185, 185, 185, 185},         {185, 200, 185, 200}, {0, 0, 0, 0},
        {0, 1, 0, 1},     {40000, 39999, 40000, 39999}, {-5, -1, 0, 0},
    };
    for (const auto& c : cases) {
        // The maximum is written first, so each position is set under the maximum of its own case
        // and not under that of the case before.
        bar.setMaximum(c.maximum);
        bar.setPosition(c.position);
        EXPECT_EQ(bar.maximum(), c.readMaximum) << c.maximum;
        EXPECT_EQ(bar.position(), c.readPosition) << c.position;
    }
}

TEST_P(ContractTest, TextsRoundTripAsUtf8) {
    auto backend = GetParam()();
    // Chinese characters, accented Latin letters, a full-width colon and a run of three blanks in
    // one text: it comes back unchanged only if nothing on the way converts it to a narrower
    // character set or squeezes its blanks.
    const std::string nowPlaying = "正在播放：Ünïcødé 乙.mp3   03:05";
    backend->label().setText(nowPlaying);
    EXPECT_EQ(backend->label().text(), nowPlaying);
    backend->button().setCaption("停止");
    EXPECT_EQ(backend->button().caption(), "停止");
}

TEST_P(ContractTest, MenuCheckMarkReadsBack) {
    auto backend = GetParam()();
    auto& menu = backend->menu();
    EXPECT_FALSE(menu.isChecked(Name::autoPlayItem));
    menu.setChecked(Name::autoPlayItem, true);
    EXPECT_TRUE(menu.isChecked(Name::autoPlayItem));
    menu.setChecked(Name::autoPlayItem, false);
    EXPECT_FALSE(menu.isChecked(Name::autoPlayItem));
}

TEST_P(ContractTest, AGreyedMenuItemReadsBack) {
    auto backend = GetParam()();
    auto& menu = backend->menu();
    // Both items belong to the same menu, and the loop leaves the first one enabled and checked.
    // The second must still start out enabled, so the state is kept per item.
    for (const Name item : {Name::autoPlayItem, Name::manualPlayItem}) {
        EXPECT_TRUE(menu.isEnabled(item));
        menu.setEnabled(item, false);
        EXPECT_FALSE(menu.isEnabled(item));
        menu.setChecked(item, true);
        EXPECT_FALSE(menu.isEnabled(item)) << "a check mark leaves it greyed";
        menu.setEnabled(item, true);
        EXPECT_TRUE(menu.isEnabled(item));
        // The mark set while the item was greyed has been kept, so enabling it again does not
        // reset it.
        EXPECT_TRUE(menu.isChecked(item));
    }
}

TEST_P(ContractTest, TimerTicksOnlyWhileArmed) {
    auto backend = GetParam()();
    auto& timer = backend->timer();
    EXPECT_EQ(timer.interval(), 0);
    EXPECT_EQ(backend->runFor(700), 0);
    timer.setInterval(300);
    EXPECT_EQ(timer.interval(), 300);
    // Five ticks of 300 ms need about 1.5 s; the 10 s are only the limit for giving up on a loaded
    // machine. The count can be exact because the loop runs in slices of 50 ms, shorter than the
    // period.
    EXPECT_EQ(backend->runUntilTicks(5, 10'000), 5);
    timer.setInterval(0);
    // Long enough for two more ticks of 300 ms, had the timer gone on.
    EXPECT_EQ(backend->runFor(700), 0);
}

TEST_P(ContractTest, TimerKeepsItsRhythmWhenTheSameIntervalIsWritten) {
    auto backend = GetParam()();
    auto& timer = backend->timer();
    timer.setInterval(600);
    EXPECT_EQ(backend->runFor(400), 0);
    timer.setInterval(600);  // due 200 ms from now; a restart would make it 600
    // The first tick comes 200 ms into this run and the next one would be due 600 ms later, at 800
    // ms, so exactly one falls into the 400 ms. A restarted period would give none.
    EXPECT_EQ(backend->runFor(400), 1);

    // Disarming first ends the old rhythm, so the 500 ms below count from the moment they are
    // written.
    timer.setInterval(0);
    timer.setInterval(500);
    EXPECT_EQ(backend->runFor(300), 0);
    timer.setInterval(600);  // another interval restarts the period
    // The old period of 500 ms had 200 ms left and would have ticked in this run. The new one is
    // due after 600 ms, which the following run reaches at its 200th millisecond.
    EXPECT_EQ(backend->runFor(400), 0);
    EXPECT_EQ(backend->runFor(400), 1);
}

// ---------------------------------------------------------------- media player

TEST_P(ContractTest, PlayerFollowsTheTableOfOperations) {
    auto backend = GetParam()();
    auto& player = backend->player();
    const auto media = backend->media();
    // Before the first open there is no file, which the player reports as the state Other and a
    // length of 0.
    EXPECT_EQ(player.state(), MediaPlayer::Other);
    EXPECT_EQ(player.lengthSeconds(), 0);

    EXPECT_TRUE(player.open(media.tone3s));
    // Only Playing is ruled out, so a backend may choose what else it reports for a file that is
    // open but has not been played yet.
    EXPECT_NE(player.state(), MediaPlayer::Playing) << "open must not start playback";
    // The tone lasts 3.5 s, so the length is cut to whole seconds and not rounded, which would
    // give 4.
    EXPECT_EQ(player.lengthSeconds(), 3);

    struct Step {
        const char* what;
        std::function<void()> run;
        int state;
    };
    // The steps run one after another on the same player, each from the state the last one left. A
    // play while paused must also end the pause: the toggle after it has to pause again, where a
    // player that still believed itself paused would continue instead.
    const std::vector<Step> steps = {
        {"play -1", [&] { player.play(-1); }, MediaPlayer::Playing},
        {"pause", [&] { player.pauseToggle(); }, MediaPlayer::Paused},
        {"resume", [&] { player.pauseToggle(); }, MediaPlayer::Playing},
        {"pause again", [&] { player.pauseToggle(); }, MediaPlayer::Paused},
        {"play from 1000 while paused", [&] { player.play(1000); }, MediaPlayer::Playing},
        {"toggle after play pauses", [&] { player.pauseToggle(); }, MediaPlayer::Paused},
        {"stop while paused", [&] { player.stop(); }, MediaPlayer::Stopped},
        {"play after stop", [&] { player.play(-1); }, MediaPlayer::Playing},
        {"play from 2000 while playing", [&] { player.play(2000); }, MediaPlayer::Playing},
        {"stop", [&] { player.stop(); }, MediaPlayer::Stopped},
    };
    for (const auto& s : steps) {
        // No event loop runs between the command and the check, so each call must have changed the
        // reported state by the time it returns.
        s.run();
        EXPECT_EQ(player.state(), s.state) << s.what;
    }
    // Stopping keeps the file open, and with it the length.
    EXPECT_EQ(player.lengthSeconds(), 3);
}

TEST_P(ContractTest, PlayerMetersOnlyWhatPlaysAndALevelADipOrAPausedFadeChangeNoState) {
    auto backend = GetParam()();
    auto& player = backend->player();
    player.setFadeCurve(MediaPlayer::FadeCurve::Linear);
    // The level and the dip are set while nothing is open; the player must accept them then, and
    // the playback that follows must work with them in place.
    player.setLevel(-20);
    player.setDip(true, -15, 200);
    EXPECT_FALSE(player.meter().has_value()) << "no file open";
    // An assertion that ends the test, since without an open file the checks below would say
    // nothing about playing.
    ASSERT_TRUE(player.open(backend->media().tone3s));
    EXPECT_FALSE(player.meter().has_value()) << "open, not playing";
    player.play(-1);
    // Gives the sound time to start, so that there is something to measure before the meter is
    // asked for a value.
    backend->runFor(500);
    EXPECT_EQ(player.state(), MediaPlayer::Playing);
    EXPECT_TRUE(player.meter().has_value());
    player.setLevel(0);
    player.setDip(false, -15, 200);
    EXPECT_EQ(player.state(), MediaPlayer::Playing);
    // The fade is paused at once, while it is still under way, so both the pause and the continue
    // below meet an unfinished fade.
    ASSERT_TRUE(player.fadeOut(1000));
    player.pauseToggle();
    EXPECT_EQ(player.state(), MediaPlayer::Paused);
    EXPECT_FALSE(player.meter().has_value()) << "paused";
    backend->runFor(300);
    EXPECT_EQ(player.state(), MediaPlayer::Paused) << "a paused fade stops nothing";
    player.pauseToggle();
    EXPECT_EQ(player.state(), MediaPlayer::Playing) << "the continue goes on with the fade";
    player.stop();
    EXPECT_FALSE(player.meter().has_value()) << "stopped";
    player.setFadeCurve(MediaPlayer::FadeCurve::Even);
}

TEST_P(ContractTest, PlayerStopRewindsToTheStart) {
    auto backend = GetParam()();
    auto& player = backend->player();
    ASSERT_TRUE(player.open(backend->media().tone3s));
    // The yardstick: the whole song's time from a play from the start to its end, in the same
    // run, as the device's latency and the machine's load give it. Taken before and after, the
    // shorter of the two, so that a first stream's slow start or a busy moment cannot lengthen it.
    const auto wholeSong = [&] {
        // Starts at 0 explicitly, so the measurement does not depend on where the play before it
        // ended.
        player.play(0);
        // The time is counted in slices of 50 ms and given up after 10 s, far beyond the 3.5 s of
        // the song. The state check after it tells a song that ended from one that was given up
        // on.
        const int ms = backend->runWhilePlaying(10'000);
        EXPECT_EQ(player.state(), MediaPlayer::Stopped) << "the song never ended";
        return ms;
    };
    const int before = wholeSong();
    player.play(0);
    backend->runFor(1500);
    player.stop();
    // -1 names no position, so the player goes on from where it stands. Only if stop() has moved
    // it back to the start does this play last as long as the whole song.
    player.play(-1);
    const int afterStop = backend->runWhilePlaying(10'000);
    EXPECT_EQ(player.state(), MediaPlayer::Stopped) << "the song never ended";
    const int after = wholeSong();
    // Without the rewind only the last 2 s of the 3.5 s would play.
    const int whole = std::min(before, after);
    // 1.5 s had been played before the stop, so a play without the rewind would be about 1500 ms
    // shorter than the whole song. The margin of 750 ms is half of that: it leaves room for jitter
    // on the one side and still tells the two outcomes apart on the other.
    EXPECT_GT(afterStop, whole - 750)
        << "the whole song took " << before << " ms before and " << after << " ms after";
}

TEST_P(ContractTest, PlayerIsStoppedOnceAFileHasPlayedToItsEnd) {
    auto backend = GetParam()();
    auto& player = backend->player();
    ASSERT_TRUE(player.open(backend->media().short1s));
    // 1.5 s, cut to whole seconds.
    EXPECT_EQ(player.lengthSeconds(), 1);
    player.play(-1);
    EXPECT_EQ(player.state(), MediaPlayer::Playing);
    // The end comes once the device has played the last sample, which a loaded machine delays.
    backend->runWhilePlaying(10'000);
    EXPECT_EQ(player.state(), MediaPlayer::Stopped);
    player.play(-1);  // still open: plays again, from where it stopped at the end
    // Playing from the explicit start makes the state certain. The play from the end just above
    // may finish at once, so nothing is checked between the two.
    player.play(0);
    EXPECT_EQ(player.state(), MediaPlayer::Playing);
    player.stop();
}

TEST_P(ContractTest, PlayerMeasuresVariableBitRateFilesExactly) {
    auto backend = GetParam()();
    auto& player = backend->player();
    // The length is not checked right after the open, because without an info header the exact
    // value may not be known until the frames have been walked.
    ASSERT_TRUE(player.open(backend->media().vbrNoHeader));
    player.play(-1);
    // The walk for the exact length runs beside the sound; it is short for a short file.
    for (int waited = 0; player.lengthSeconds() != 4 && waited < 2000; waited += 50) {
        backend->runFor(50);
    }
    // If the loop gave up, this check fails with the length reported last. Its limit of 2 s is
    // shorter than the 4.5 s of the file, so the song is still playing while the length is
    // awaited.
    EXPECT_EQ(player.lengthSeconds(), 4);
    player.stop();
}

// When the end of a song is reported, and when not: one table for every player.
TEST_P(ContractTest, PlayerReportsTheEndOnlyOfAPlayThatReachesIt) {
    auto backend = GetParam()();
    // A backend that cannot count says so with an empty value, which is different from a count of
    // 0. Past this line the value may be dereferenced without a check.
    if (!backend->songEndsSeen()) GTEST_SKIP() << "the backend does not count its end notices";
    auto& player = backend->player();
    const auto media = backend->media();
    // One command, the time that passes after it, and what must hold then. endsAfter counts from
    // the start of the case and not of the step, so a notice seen in an earlier step stays in the
    // number.
    struct Step {
        std::function<void()> command;
        int runMs;
        int endsAfter;  // notices counted once the step has run
        int state;
        // The window thread is held for runMs instead of running its events: the player plays
        // on while its notices wait. The state is not read then; it may wait for them too.
        bool held = false;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // For a step that gives no command and only lets more time pass.
    const auto nothing = [] {};
    // The song lasts 1.5 s. Stopped after 700 ms, it had 800 ms left, and the 1.8 s that follow
    // would reveal a late notice. Paused after 1 s, it stays silent for 1.5 s and ends 500 ms
    // after the continue. Restarted after 1.2 s, the first play would have ended 300 ms later,
    // inside a step that must count none. In the last case the end falls into the 2.5 s of the
    // held thread, and the new play must make the waiting notice void: the one notice counted
    // belongs to the second play.
    const std::vector<Case> cases = {
        {"played to its end", {{[&] { player.play(-1); }, 2'500, 1, MediaPlayer::Stopped}}},
        {"stopped before its end",
         {{[&] { player.play(-1); }, 700, 0, MediaPlayer::Playing},
          {[&] { player.stop(); }, 1'800, 0, MediaPlayer::Stopped}}},
        {"paused over its end, then continued",
         {{[&] { player.play(-1); }, 1'000, 0, MediaPlayer::Playing},
          {[&] { player.pauseToggle(); }, 1'500, 0, MediaPlayer::Paused},
          {[&] { player.pauseToggle(); }, 1'500, 1, MediaPlayer::Stopped}}},
        {"another file opened",
         {{[&] { player.play(-1); }, 1'000, 0, MediaPlayer::Playing},
          {[&] { player.open(media.tone3s); }, 1'500, 0, MediaPlayer::Stopped}}},
        {"played again from the start before its end",
         {{[&] { player.play(-1); }, 1'200, 0, MediaPlayer::Playing},
          {[&] { player.play(0); }, 1'000, 0, MediaPlayer::Playing},
          {nothing, 1'500, 1, MediaPlayer::Stopped}}},
        {"played again from the start after its end, before the end was seen",
         {{[&] { player.play(-1); }, 2'500, 0, MediaPlayer::Stopped, true},
          {[&] { player.play(0); }, 700, 0, MediaPlayer::Playing},
          {nothing, 1'800, 1, MediaPlayer::Stopped}}},
    };
    for (const auto& c : cases) {
        // Opened anew for each case, because one case leaves another file open and others leave
        // the song at its end.
        ASSERT_TRUE(player.open(media.short1s)) << c.what;  // 1.5 s
        // The backend's count runs on through all cases, so each case is measured against the
        // value at its own start.
        const int before = *backend->songEndsSeen();
        int step = 0;
        for (const auto& s : c.steps) {
            s.command();
            if (s.held) {
                // The song plays on, but its end notice stays in the queue until a later step runs
                // the loop.
                backend->holdWindowThread(s.runMs);
            } else {
                backend->runFor(s.runMs);
            }
            EXPECT_EQ(*backend->songEndsSeen() - before, s.endsAfter)
                << c.what << ", step " << step;
            if (!s.held) {
                EXPECT_EQ(player.state(), s.state) << c.what << ", step " << step;
            }
            ++step;
        }
        // Ends whatever the case left playing, so that no sound runs into the next one.
        player.stop();
    }
}

TEST_P(ContractTest, PlayerLeavesNoFileOpenAfterAFailedOpen) {
    auto backend = GetParam()();
    auto& player = backend->player();
    const auto media = backend->media();
    // Three ways for an open to fail: a file that is there but holds no MP3, a path without a
    // file, and an empty path.
    for (const std::string& bad : {media.notMp3, media.missing, std::string()}) {
        // Each round starts with a good file that is playing. The failed open must therefore also
        // end that play and forget the file, not merely refuse the new one.
        ASSERT_TRUE(player.open(media.tone3s));
        player.play(-1);
        EXPECT_FALSE(player.open(bad)) << bad;
        EXPECT_EQ(player.state(), MediaPlayer::Other) << bad;
        EXPECT_EQ(player.lengthSeconds(), 0) << bad;
        // Nothing is open, so these do nothing.
        player.play(-1);
        player.pauseToggle();
        player.stop();
        EXPECT_EQ(player.state(), MediaPlayer::Other) << bad;
    }
}

// ---------------------------------------------------------------- settings file

TEST_P(ContractTest, SettingsReadFollowsTheProfileDialect) {
    auto backend = GetParam()();
    auto& settings = backend->settings();
    // makeFolder() gives the path without a trailing separator, so it is added here. The folder is
    // new, so the file does not exist until the test writes it.
    const std::string file = backend->makeFolder() + backend->files().separator() + "sysmp3.ini";
    EXPECT_EQ(settings.read(file, "MP3", "a.mp3", "0"), "0") << "missing file";
    backend->writeRaw(file,
                      "[Other]\r\na.mp3=7\r\n\r\n[MP3]\r\na.mp3=1\r\nB.MP3 = 2 \r\n"
                      "c.mp3=1.9\r\n\r\n");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // Section and key are found without regard to case, blanks around the key and the value are
    // dropped, and 1.9 comes back as text, not as a number. a.mp3 stands in two sections with
    // different values, so a search that ignored the section would return 7 in place of 1. An
    // unknown key or section gives the default passed in.
    const Case cases[] = {
        {"MP3", "a.mp3", "1"},   {"mp3", "A.MP3", "1"}, {"MP3", "b.mp3", "2"},
        {"MP3", "c.mp3", "1.9"}, {"MP3", "d.mp3", "0"}, {"Other", "a.mp3", "7"},
        {"None", "a.mp3", "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(settings.read(file, c.section, c.key, "0"), c.expected)
            << c.section << "/" << c.key;
    }
    // An empty key is the exception: it gives an empty text and not the default.
    EXPECT_EQ(settings.read(file, "MP3", "", "0"), "");
}

TEST_P(ContractTest, SettingsWriteCreatesReplacesAndKeepsTheRest) {
    auto backend = GetParam()();
    auto& settings = backend->settings();
    const std::string file = backend->makeFolder() + backend->files().separator() + "sysmp3.ini";
    backend->writeRaw(file, "[MP3]\r\n\r\n");
    // A key every code page of the profile functions can hold: é is in 1252 and in GBK.
    EXPECT_TRUE(settings.write(file, "MP3", "a.mp3", "1"));
    EXPECT_TRUE(settings.write(file, "MP3", "Café.mp3", "1"));
    // The second write for this key must replace its line. If it were added as a second line
    // instead, the read below could still find the old 1.
    EXPECT_TRUE(settings.write(file, "MP3", "a.mp3", "0"));
    // The default differs from both values ever stored, so an entry that was lost cannot pass for
    // one that was found.
    EXPECT_EQ(settings.read(file, "MP3", "a.mp3", "x"), "0");
    EXPECT_EQ(settings.read(file, "MP3", "Café.mp3", "x"), "1");

    // Neither the file nor its section exists yet; the write creates both.
    const std::string missing = backend->makeFolder() + backend->files().separator() + "new.ini";
    EXPECT_TRUE(settings.write(missing, "MP3", "b.mp3", "1"));
    EXPECT_EQ(settings.read(missing, "MP3", "b.mp3", "x"), "1");

    const std::string other = backend->makeFolder() + backend->files().separator() + "o.ini";
    // Here the file exists but has no [MP3] section. It is added, and the entry of the other
    // section stays readable.
    backend->writeRaw(other, "[Other]\r\nx=5\r\n");
    EXPECT_TRUE(settings.write(other, "MP3", "c.mp3", "1"));
    EXPECT_EQ(settings.read(other, "Other", "x", "?"), "5");
    EXPECT_EQ(settings.read(other, "MP3", "c.mp3", "?"), "1");
}

TEST_P(ContractTest, SettingsRefuseKeysTheFileCannotHoldAsThemselves) {
    auto backend = GetParam()();
    auto& settings = backend->settings();
    const std::string file = backend->makeFolder() + backend->files().separator() + "sysmp3.ini";
    const std::string before = "[MP3]\r\na.mp3=1\r\nz.mp3=1\r\n\r\n";
    backend->writeRaw(file, before);
    // Each of these would come back as something else: the first as a section header, the second
    // cut at its equals sign, the blank as an empty key once trimmed, and the last as two lines.
    for (const std::string key : {"[x] a.mp3", "a=b.mp3", " ", "a\r\nb.mp3"}) {
        EXPECT_FALSE(settings.write(file, "MP3", key, "0")) << key;
        // Refusing means leaving the file byte for byte as it was, not writing an altered key.
        EXPECT_EQ(backend->readRaw(file), before) << key;
        EXPECT_EQ(settings.read(file, "MP3", key, "0"), "0") << key;
    }
    // z.mp3 is the last entry of the section. Had the key with brackets been written as a line
    // before it, that line would have ended [MP3] and hidden this entry.
    EXPECT_EQ(settings.read(file, "MP3", "z.mp3", "0"), "1");
}

TEST_P(ContractTest, SettingsTrimAKeysBlanksAsTheProfileFunctionsDo) {
    auto backend = GetParam()();
    auto& settings = backend->settings();
    const std::string file = backend->makeFolder() + backend->files().separator() + "sysmp3.ini";
    backend->writeRaw(file, "[MP3]\r\n sp.mp3 = 1\r\n\r\n");
    for (const char* key : {"sp.mp3", " sp.mp3", "sp.mp3\t", "  sp.mp3  "}) {
        EXPECT_EQ(settings.read(file, "MP3", key, "0"), "1") << key;
    }
    // The blanks of the key are trimmed before the search, so this finds the existing entry. Its
    // line is written anew without the blanks it had in the file.
    EXPECT_TRUE(settings.write(file, "MP3", " sp.mp3", "0"));
    EXPECT_EQ(backend->readRaw(file), std::string("[MP3]\r\nsp.mp3=0\r\n\r\n"));
    // A new entry goes behind the last one of its section and before the blank line that closes
    // it.
    EXPECT_TRUE(settings.write(file, "MP3", " b.mp3 ", "1"));
    EXPECT_EQ(backend->readRaw(file), std::string("[MP3]\r\nsp.mp3=0\r\nb.mp3=1\r\n\r\n"));
}

// The same text in each encoding a settings file can have.
struct Encoded {
    const char* name;
    // Gives the raw bytes the text has in this encoding, or nothing where the encoding cannot hold
    // it.
    std::function<std::optional<std::string>(const std::string&)> bytes;
};

// The last entry keeps a reference to the backend, so the list must not outlive it.
std::vector<Encoded> encodings(Backend& backend) {
    return {
        {"UTF-8", [](const std::string& s) { return std::optional<std::string>(s); }},
        {"UTF-8 with its mark",
         [](const std::string& s) { return std::optional<std::string>("\xEF\xBB\xBF" + s); }},
        {"UTF-16LE with its mark",
         [](const std::string& s) -> std::optional<std::string> {
             const auto wide = ini::utf8ToUtf16Le(s);
             if (!wide) return std::nullopt;
             // The byte order mark is put in front here, FF FE for little-endian and FE FF for the
             // big-endian entry below.
             return "\xFF\xFE" + *wide;
         }},
        {"UTF-16BE with its mark",
         [](const std::string& s) -> std::optional<std::string> {
             const auto wide = ini::utf8ToUtf16Be(s);
             if (!wide) return std::nullopt;
             return "\xFE\xFF" + *wide;
         }},
        {"legacy code page", [&backend](const std::string& s) { return backend.legacyBytes(s); }},
    };
}

TEST_P(ContractTest, SettingsFilesAreReadAndUpdatedInTheirOwnEncoding) {
    auto backend = GetParam()();
    auto& settings = backend->settings();
    // é is in every legacy code page here (1252, GBK, ISO 8859-1); the note is in none.
    const std::string before =
        "; kept as it is\r\n[MP3]\r\nCafé.mp3=1\r\n  x = \"2\" \r\n\n[Other]\r\nCafé.mp3=7\r\n";
    const std::string marked =
        "; kept as it is\r\n[MP3]\r\nCafé.mp3=0\r\n  x = \"2\" \r\n\n[Other]\r\nCafé.mp3=7\r\n";
    // The new entry belongs behind the last entry of [MP3], before the bare LF, so the blank line
    // between the sections stays where it was.
    const std::string added =
        "; kept as it is\r\n[MP3]\r\nCafé.mp3=0\r\n  x = \"2\" \r\n"
        "été.mp3=1\r\n\n[Other]\r\nCafé.mp3=7\r\n";
    for (const auto& encoding : encodings(*backend)) {
        SCOPED_TRACE(encoding.name);
        const std::string file =
            backend->makeFolder() + backend->files().separator() + "sysmp3.ini";
        const auto raw = encoding.bytes(before);
        // Every encoding must be able to hold the text itself, or there would be no file to test
        // with.
        ASSERT_TRUE(raw);
        backend->writeRaw(file, *raw);
        EXPECT_EQ(settings.read(file, "MP3", "Café.mp3", "?"), "1");
        EXPECT_EQ(settings.read(file, "MP3", "x", "?"), "2");
        EXPECT_EQ(settings.read(file, "Other", "Café.mp3", "?"), "7");
        const auto entries = settings.readSection(file, "MP3");
        // Two entries only: the comment line lies before the section, the blank line is no entry,
        // and Café.mp3 of [Other] belongs to the next section.
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].key, "Café.mp3");
        EXPECT_EQ(entries[1].value, "2");

        EXPECT_TRUE(settings.write(file, "MP3", "Café.mp3", "0"));
        // Comparing raw bytes shows more than reading back would: the encoding, its mark and each
        // untouched line are still the same.
        EXPECT_EQ(backend->readRaw(file), encoding.bytes(marked));
        EXPECT_TRUE(settings.write(file, "MP3", "été.mp3", "1"));
        EXPECT_EQ(backend->readRaw(file), encoding.bytes(added));
        EXPECT_TRUE(settings.write(file, "MP3", "été.mp3", "1"));
        EXPECT_EQ(backend->readRaw(file), encoding.bytes(added)) << "the same value again";
        EXPECT_EQ(settings.read(file, "MP3", "été.mp3", "?"), "1");

        // A name the file's encoding cannot hold is not stored.
        const bool holdsNote = std::string_view(encoding.name).starts_with("UTF");
        EXPECT_EQ(settings.write(file, "MP3", "🎵.mp3", "1"), holdsNote);
        if (!holdsNote) {
            EXPECT_EQ(backend->readRaw(file), encoding.bytes(added));
        }
    }
}

// A legacy name whose bytes are valid UTF-8 too, and a second name of that code page: GBK's
// 谢幕 is D0BB C4BB; in 1252 and ISO 8859-1, "Ã©" is C3 A9.
TEST_P(ContractTest, LegacyNamesThatAreValidUtf8StayLegacy) {
    auto backend = GetParam()();
    auto& settings = backend->settings();
    const std::pair<std::string, std::string> candidates[] = {{"谢幕.mp3", "片头.mp3"},
                                                              {"Ã©.mp3", "Müller.mp3"}};
    std::optional<std::pair<std::string, std::string>> names;
    // Takes the first pair that suits the backend's code page: the Chinese one fits GBK, the Latin
    // one 1252 and ISO 8859-1.
    for (const auto& [name, second] : candidates) {
        const auto bytes = backend->legacyBytes(name);
        // Both names must fit the code page, and the bytes of the first must also pass as UTF-8
        // while meaning something else. "Ã©" is C3 A9 in 1252, which read as UTF-8 is "é". The
        // last condition rules out a code page that is UTF-8 itself, where there would be nothing
        // to confuse.
        if (bytes && backend->legacyBytes(second) && isValidUtf8(*bytes) && *bytes != name) {
            names = {name, second};
            break;
        }
    }
    ASSERT_TRUE(names) << "no such name in this code page";
    const auto& [name, second] = *names;
    // Dereferences without a check, so it may be given only ASCII and the two names picked above,
    // which are known to fit.
    const auto legacy = [&](const std::string& text) { return *backend->legacyBytes(text); };
    // The bytes alone allow two readings. The names of the listed songs settle it, because only
    // the legacy reading yields a name that is among them.
    const auto all = platform::KnownNames::all({name, second, "a.mp3"});
    const std::string file = backend->makeFolder() + backend->files().separator() + "sysmp3.ini";
    backend->writeRaw(file, legacy("[MP3]\r\n" + name + "=1\r\n\r\n"));

    const auto entries = settings.readSectionFor(file, "MP3", all);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].key, name);
    // This read is handed no list of names and must still find the entry under its legacy
    // spelling.
    EXPECT_EQ(settings.read(file, "MP3", name, "0"), "1");

    // Adding a second name must not turn the file into UTF-8: the bytes expected below are those
    // of the code page for the old entry and the new one alike.
    EXPECT_TRUE(settings.writeFor(file, "MP3", second, "1", platform::KeyMatch::AnyCase, all));
    EXPECT_EQ(backend->readRaw(file),
              legacy("[MP3]\r\n" + name + "=1\r\n" + second + "=1\r\n\r\n"));
    EXPECT_TRUE(settings.writeFor(file, "MP3", name, "0", platform::KeyMatch::AnyCase, all));
    EXPECT_EQ(backend->readRaw(file),
              legacy("[MP3]\r\n" + name + "=0\r\n" + second + "=1\r\n\r\n"));
    const auto again = settings.readSectionFor(file, "MP3", all);
    ASSERT_TRUE(again);
    ASSERT_EQ(again->size(), 2u);
    EXPECT_EQ((*again)[0].key, name);
    EXPECT_EQ((*again)[1].key, second);
}

TEST_P(ContractTest, AFileThatCannotBeReadIsToldFromAMissingOne) {
    auto backend = GetParam()();
    auto& settings = backend->settings();
    const std::string folder = backend->makeFolder() + backend->files().separator();
    const auto names = platform::KnownNames::all({"a.mp3"});
    const auto missing = settings.readSectionFor(folder + "missing.ini", "MP3", names);
    // A missing file gives a value that holds an empty list; only an unreadable one gives no value
    // at all. Callers rely on the difference to tell a first start from a failure.
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->empty());
    // A folder bearing the file's name is something that exists and cannot be read as a file.
    // makeSubfolder() takes its parent without the separator, so that is cut off again.
    backend->makeSubfolder(folder.substr(0, folder.size() - 1), "sysmp3.ini");
    EXPECT_FALSE(settings.readSectionFor(folder + "sysmp3.ini", "MP3", names))
        << "a folder of that name";
    EXPECT_FALSE(settings.write(folder + "sysmp3.ini", "MP3", "a.mp3", "1"));
}

TEST_P(ContractTest, AFileOfPlainAsciiTakesThePlatformsEncoding) {
    auto backend = GetParam()();
    auto& settings = backend->settings();
    // An ASCII-only file and, for the empty text, no file at all. Both leave the encoding open,
    // since ASCII has the same bytes in UTF-8 and in the legacy code page, and the é written below
    // is what decides it.
    for (const char* before : {"[MP3]\r\n\r\n", ""}) {
        const std::string file =
            backend->makeFolder() + backend->files().separator() + "sysmp3.ini";
        if (*before) backend->writeRaw(file, before);
        EXPECT_TRUE(settings.write(file, "MP3", "Café.mp3", "1"));
        // A file created by the write ends right after its entry; the one that existed keeps its
        // closing blank line.
        const std::string after =
            *before ? "[MP3]\r\nCafé.mp3=1\r\n\r\n" : "[MP3]\r\nCafé.mp3=1\r\n";
        EXPECT_EQ(backend->readRaw(file), backend->asciiFilesTakeUtf8()
                                              ? std::optional<std::string>(after)
                                              : backend->legacyBytes(after));
        EXPECT_EQ(settings.read(file, "MP3", "Café.mp3", "?"), "1");
    }
}

TEST_P(ContractTest, SettingsKeepNamesThatDifferOnlyInCaseApart) {
    auto backend = GetParam()();
    auto& settings = backend->settings();
    const std::string file = backend->makeFolder() + backend->files().separator() + "sysmp3.ini";
    backend->writeRaw(file, "[MP3]\r\nIntro.mp3=1\r\na.mp3=\"1\"\r\n");
    EXPECT_EQ(settings.read(file, "MP3", "a.mp3", "?"), "1") << "quotes dropped";
    // No entry is spelled like this, so the one that differs only in case serves.
    EXPECT_EQ(settings.read(file, "MP3", "INTRO.MP3", "?"), "1");
    // With ExactCase the existing Intro.mp3 is not a match, so a line of its own is added instead
    // of changing that one.
    EXPECT_TRUE(settings.write(file, "MP3", "intro.mp3", "0", platform::KeyMatch::ExactCase));
    EXPECT_EQ(backend->readRaw(file),
              std::string("[MP3]\r\nIntro.mp3=1\r\na.mp3=\"1\"\r\nintro.mp3=0\r\n"));
    // Now both spellings are present, and each read must prefer the entry spelled exactly as
    // asked.
    EXPECT_EQ(settings.read(file, "MP3", "Intro.mp3", "?"), "1");
    EXPECT_EQ(settings.read(file, "MP3", "intro.mp3", "?"), "0");
    // Without ExactCase and without an exact spelling, the write goes to the first entry that
    // matches regardless of case. Intro.mp3 changes from 1 to 0 and keeps its own spelling in the
    // file.
    EXPECT_TRUE(settings.write(file, "MP3", "INTRO.MP3", "0"));
    EXPECT_EQ(backend->readRaw(file),
              std::string("[MP3]\r\nIntro.mp3=0\r\na.mp3=\"1\"\r\nintro.mp3=0\r\n"));
}

TEST_P(ContractTest, AReadOnlySettingsFileIsNeverReplaced) {
    auto backend = GetParam()();
    auto& settings = backend->settings();
    const std::string file = backend->makeFolder() + backend->files().separator() + "sysmp3.ini";
    const std::string before = "[MP3]\r\na.mp3=1\r\n";
    backend->writeRaw(file, before);
    backend->setReadOnly(file, true);
    EXPECT_FALSE(settings.write(file, "MP3", "a.mp3", "0"));
    // Changing an entry and adding one are refused alike.
    EXPECT_FALSE(settings.write(file, "MP3", "b.mp3", "1"));
    EXPECT_EQ(backend->readRaw(file), before);
    EXPECT_EQ(settings.read(file, "MP3", "a.mp3", "?"), "1");
    // The value is there already, so nothing has to be written and the call succeeds even on a
    // read-only file.
    EXPECT_TRUE(settings.write(file, "MP3", "a.mp3", "1")) << "already stored";
    backend->setReadOnly(file, false);
    // The same write that failed above now works, so it was the read-only state that stopped it.
    EXPECT_TRUE(settings.write(file, "MP3", "a.mp3", "0"));
}

// For the log: the system's words where the system refused, none where the file's dialect did
// (a key that would read as a section), whatever the reads before the write left behind.
TEST_P(ContractTest, AFailedSettingsWriteSaysWhyOnlyWhereTheSystemRefused) {
    auto backend = GetParam()();
    auto& settings = backend->settings();
    const std::string folder = backend->makeFolder() + backend->files().separator();
    const std::string file = folder + "sysmp3.ini";
    backend->writeRaw(file, "[MP3]\r\na.mp3=1\r\n");
    backend->setReadOnly(file, true);
    EXPECT_FALSE(settings.write(file, "MP3", "a.mp3", "0"));
    // Only the presence of a reason is checked, since its wording comes from the system and
    // differs between platforms.
    EXPECT_NE(settings.failureReason(), "") << "a read-only file";
    backend->setReadOnly(file, false);
    EXPECT_TRUE(settings.write(file, "MP3", "a.mp3", "0"));
    // The reason left by the refused write must be gone after one that worked, or a log line would
    // blame the wrong event.
    EXPECT_EQ(settings.failureReason(), "") << "a write that worked";
    // new.ini does not exist, so looking for it may itself raise a system error. That error must
    // not be passed off as the reason, because it was the key that was refused.
    EXPECT_FALSE(settings.write(folder + "new.ini", "MP3", "[x] a.mp3", "1"));
    EXPECT_EQ(settings.failureReason(), "") << "a key the file cannot hold, in a file not there";
}

TEST_P(ContractTest, WhatWritesCutShortLeftIsRemoved) {
    auto backend = GetParam()();
    auto& settings = backend->settings();
    const std::string folder = backend->makeFolder();
    const std::string sep = backend->files().separator();
    const std::string file = folder + sep + "sysmp3.ini";
    backend->writeRaw(file, "[MP3]\r\n");
    // The backend supplies the name, because it has to belong to a writer that is no longer
    // running.
    const std::string leftover = folder + sep + backend->leftoverOfAGoneWriter(file);
    backend->writeRaw(leftover, "[MP3]\r\nhalf");
    // Names that come close to a leftover's without being one: numbers missing, something behind
    // them, or another settings file in front. Removing by a loose prefix would delete them.
    const std::vector<std::string> kept = {"sysmp3.ini.tmp", "sysmp3.ini.tmp1-", "sysmp3.ini.tmp-1",
                                           "sysmp3.ini.tmp1-1.mp3", "other.ini.tmp1-1"};
    const std::string inFolder = folder + sep;
    for (const auto& name : kept) backend->writeRaw(inFolder + name, "x");
    settings.removeLeftovers(file);
    EXPECT_EQ(backend->readRaw(leftover), std::nullopt);
    for (const auto& name : kept) EXPECT_EQ(backend->readRaw(inFolder + name), "x") << name;
    // The settings file shares its folder and the start of its name with the leftovers and must
    // come through unchanged.
    EXPECT_EQ(backend->readRaw(file), std::string("[MP3]\r\n"));
}

// ---------------------------------------------------------------- file system

TEST_P(ContractTest, FileSearchListsMatchingFilesOnly) {
    auto backend = GetParam()();
    auto& files = backend->files();
    const std::string folder = backend->makeFolder();
    const std::string sep = files.separator();
    for (const char* name :
         {"a.mp3", "SONG.MP3", ".hidden.mp3", "c.wav", "d.txt", "b.mp3x", "乙 Einzug.mp3"}) {
        backend->writeRaw(folder + sep + name, "x");
    }
    // The name fits the pattern, but it is a folder, so the search must leave it out.
    backend->makeSubfolder(folder, "x.mp3");
    auto search = files.find(folder + sep, "*.mp3");
    EXPECT_EQ(allNames(*search),
              (std::vector<std::string>{".hidden.mp3", "SONG.MP3", "a.mp3", "乙 Einzug.mp3"}));
    // An empty folder and one that does not exist both give a search that ends at once, so a
    // caller needs no separate check before using the result.
    EXPECT_EQ(allNames(*files.find(backend->makeFolder() + sep, "*.mp3")),
              std::vector<std::string>{});
    EXPECT_EQ(allNames(*files.find(folder + sep + "nowhere" + sep, "*.mp3")),
              std::vector<std::string>{});
}

TEST_P(ContractTest, FilesAreWrittenByteForByte) {
    auto backend = GetParam()();
    auto& files = backend->files();
    const std::string path = backend->makeFolder() + files.separator() + "sysmp3.ini";
    EXPECT_FALSE(files.fileExists(path));
    EXPECT_TRUE(files.writeFile(path, "[MP3]\r\n\r\n"));
    EXPECT_TRUE(files.fileExists(path));
    // CR LF must arrive as written, without any translation of line ends.
    EXPECT_EQ(backend->readRaw(path), std::string("[MP3]\r\n\r\n"));
    const std::string dir = files.runDirectory();
    EXPECT_FALSE(dir.empty());
    // Callers append the separator themselves, so a directory that already ended in one would give
    // a doubled separator.
    EXPECT_FALSE(dir.ends_with(files.separator()));
}

// ---------------------------------------------------------------- hot keys

TEST_P(ContractTest, HotKeysRegisterAndRelease) {
    auto backend = GetParam()();
    auto& keys = backend->hotKeys();
    EXPECT_TRUE(keys.registerKey(33001, KeyCode::Right));
    EXPECT_TRUE(keys.registerKey(33002, KeyCode::Left));
    keys.unregisterKey(33001);
    // The same key under a different id: the release must free the key itself and not just forget
    // the number.
    EXPECT_TRUE(keys.registerKey(33003, KeyCode::Right))
        << "a released key can be registered again";
    keys.unregisterKey(33002);
    keys.unregisterKey(33003);
    keys.unregisterKey(0);      // a failed key's id
    keys.unregisterKey(40000);  // never registered
}

TEST_P(ContractTest, HotKeysTakeAnyKeyOfTheVocabularyWithItsModifiers) {
    auto backend = GetParam()();
    auto& keys = backend->hotKeys();
    if (!keys.available()) GTEST_SKIP() << "no system-wide keys here";
    using platform::kAlt;
    using platform::kCtrl;
    using platform::kShift;
    // F9 appears twice, alone and with Ctrl. The two count as different keys and must be held side
    // by side.
    const Key wanted[] = {KeyCode::F9, Key(KeyCode::A, kCtrl | kAlt),
                          Key(KeyCode::PageDown, kShift), KeyCode::Numpad5,
                          Key(KeyCode::F9, kCtrl)};
    const platform::KeyRequest requests[] = {{wanted[0], "a", "A"},
                                             {wanted[1], "b", "B"},
                                             {wanted[2], "c", "C"},
                                             {wanted[3], "d", "D"},
                                             {wanted[4], "e", "E"}};
    // Announces the whole set before the first registration. A backend may need to know it up
    // front, so the order of these calls matters.
    keys.willRegister(requests);
    int id = 33001;
    for (const Key key : wanted) EXPECT_TRUE(keys.registerKey(id++, key)) << id;
    // The five keys took 33001 to 33005, so this attempt uses 33006 and leaves `id` at 33007 for
    // the next one.
    EXPECT_FALSE(keys.registerKey(id++, Key{})) << "no key is no registration";
    keys.unregisterKey(33001);
    EXPECT_TRUE(keys.registerKey(id, KeyCode::F9)) << "F9 again, Ctrl+F9 still held";
    // Releases 33002 to 33007. 33006 was refused above, and releasing it must do no harm.
    for (int i = 33002; i <= id; ++i) keys.unregisterKey(i);
}

TEST_P(ContractTest, HotKeyHeldByAnotherProgramFailsAlone) {
    auto backend = GetParam()();
    // The key has to be taken before the player's own registrations, or Down would still be free
    // when it is asked for.
    if (!backend->holdKeyElsewhere(KeyCode::Down))
        GTEST_SKIP() << "cannot hold a key elsewhere here";
    auto& keys = backend->hotKeys();
    EXPECT_TRUE(keys.registerKey(33001, KeyCode::Right));
    EXPECT_TRUE(keys.registerKey(33002, KeyCode::Left));
    EXPECT_TRUE(keys.registerKey(33003, KeyCode::Up));
    // Only the key held elsewhere fails; the three registered before it have succeeded.
    EXPECT_FALSE(keys.registerKey(33004, KeyCode::Down));
    // 33004 is released along with the others although it was never obtained, as a caller does
    // that does not track which ones failed.
    for (int id : {33001, 33002, 33003, 33004}) keys.unregisterKey(id);
}

}  // namespace melodane::contract
