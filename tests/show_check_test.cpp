// The show check: one line per finding, each saying what to do, then the show's summary; its
// window opens by itself once when it has something to say, and the status line counts the
// problems until the show begins.
#include "app/show_check.h"

#include "tests/test_support.h"

namespace melodane {
namespace {

using testing_support::AppTest;

// Builds a playable analysis with the silence and damage fields left at their defaults, so a case
// that changes one field afterwards has just that one fault.
platform::SongAnalysis song(long long lengthMs, double lufs, double peakDb) {
    platform::SongAnalysis a;
    a.playable = true;
    a.lengthMs = lengthMs;
    a.loudnessLufs = lufs;
    a.truePeakDb = peakDb;
    return a;
}

using ShowCheckTest = AppTest;

// Two reference songs at -16 LUFS stand beside x.mp3, so the loudness cases are differences from
// -16: -9 is 7 LU louder and is reported, -10 is 6 LU louder and still passes. At -22.5 the gap is
// 6.5 LU, which is reported and shown as 7.
TEST_F(ShowCheckTest, EachSongFaultHasItsOwnLine) {
    struct Case {
        const char* what;
        platform::SongAnalysis analysis;
        std::string line;  // "" for none
    };
    // 133'400 ms is 2 min 13.4 s; the line shows 02:13, without the fraction.
    auto damaged = song(200'000, -16, -3);
    damaged.damagedAtMs = 133'400;
    auto silentStart = song(200'000, -16, -3);
    silentStart.leadingSilenceMs = 8'200;
    // Two seconds of silence at the start is still accepted, and so are three at the end; the
    // pairs of cases keep the two limits apart.
    auto shortStart = song(200'000, -16, -3);
    shortStart.leadingSilenceMs = 2'000;
    auto silentEnd = song(200'000, -16, -3);
    silentEnd.trailingSilenceMs = 4'000;
    auto shortEnd = song(200'000, -16, -3);
    shortEnd.trailingSilenceMs = 3'000;
    // A default analysis is the unplayable one: it is what a file that does not decode gives.
    platform::SongAnalysis unplayable;
    const Case cases[] = {
        {"unplayable", unplayable, "无法播放：x.mp3 —— 请换一个能播放的文件"},
        {"damaged", damaged, "x.mp3 从 02:13 起损坏 —— 请换一个完好的文件"},
        {"silent start", silentStart, "x.mp3 开头静音 8 秒 —— 请剪掉开头的静音"},
        {"2 s at the start", shortStart, ""},
        {"silent end", silentEnd, "x.mp3 结尾静音 4 秒 —— 请剪掉结尾的静音"},
        {"3 s at the end", shortEnd, ""},
        {"louder", song(200'000, -9, -1.5), "x.mp3 比其他歌曲响 7 LU —— 请在设置中开启响度统一"},
        {"quieter", song(200'000, -22.5, -10), "x.mp3 比其他歌曲轻 7 LU —— 请在设置中开启响度统一"},
        {"6 LU louder", song(200'000, -10, -3), ""},
        {"clips", song(200'000, -15, 0.4),
         "x.mp3 的峰值超过 0 dBTP，会失真 —— 请开启响度统一或换一个文件"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a backend of its own: the window opens by itself only once, so a shared
        // one would carry the first case's opening into the next.
        fake::FakeBackend f;
        for (const char* name : {"a.mp3", "b.mp3", "x.mp3"}) f.addSong(name, 200'000);
        // The analyses are in place before create(), so the findings belong to the start itself
        // and the first status line already counts them.
        f.analyses.known[f.pathOf("a.mp3")] = song(200'000, -16, -3);
        f.analyses.known[f.pathOf("b.mp3")] = song(200'000, -16, -3);
        f.analyses.known[f.pathOf("x.mp3")] = c.analysis;
        f.create();
        std::vector<std::string> expected;
        if (!c.line.empty()) expected.push_back(c.line);
        const auto& lines = f.showCheck.lines();
        // The summary and any chains follow the findings, so only as many lines as are expected
        // are taken from the front. For a case without a finding this compares two empty lists;
        // the closed window and the plain status below are what prove that nothing was found.
        const std::vector<std::string> findings(
            lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(expected.size()));
        EXPECT_EQ(findings, expected);
        EXPECT_EQ(f.showCheck.isOpen(), !c.line.empty());
        EXPECT_EQ(f.label.text(), c.line.empty() ? "就绪！" : "就绪！ 演出检查：1 个问题");
    }
}

// With a level set in the ini, b.mp3 at 14 LU below a.mp3, c.mp3 at 10 LU above it and c.mp3's
// peak over 0 dBTP give no finding. Levelling cannot mend a broken stream, so d.mp3 remains as the
// one problem.
TEST_F(ShowCheckTest, LevellingTakesCareOfLoudnessButNotOfDamage) {
    b.files.addFile("/music", "sysmp3.ini", "[Melodane]\r\nLevel=-16\r\n");
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"}) b.addSong(name, 60'000);
    b.analyses.known[b.pathOf("a.mp3")] = song(60'000, -16, -3);
    b.analyses.known[b.pathOf("b.mp3")] = song(60'000, -30, -20);
    b.analyses.known[b.pathOf("c.mp3")] = song(60'000, -6, 0.5);
    auto damaged = song(60'000, -16, -3);
    damaged.damagedAtMs = 5'000;
    b.analyses.known[b.pathOf("d.mp3")] = damaged;
    b.create();
    EXPECT_EQ(testing_support::startReport(b), "就绪！ 演出检查：1 个问题 | d.mp3 从 00:05 起损坏");
}

TEST_F(ShowCheckTest, SaysTheShowsSongsItsTimeAndEachAutomaticChain) {
    // a, b and c follow each other by themselves; d waits; e and f follow.
    b.files.addFile("/music", "sysmp3.ini", "[MP3]\r\nd.mp3=1\r\ne.mp3=1\r\n");
    // The lengths add up to 783.5 s, shown as 13:03. The chain from a to c lasts 61 + 62.5 + 30 =
    // 153.5 s, shown as 02:33, and e with f lasts 30 s. d.mp3 is started by hand and so is the
    // song after it, so it forms no chain and has no line.
    const std::pair<const char*, long long> songs[] = {{"a.mp3", 61'000}, {"b.mp3", 62'500},
                                                       {"c.mp3", 30'000}, {"d.mp3", 600'000},
                                                       {"e.mp3", 10'000}, {"f.mp3", 20'000}};
    for (const auto& [name, ms] : songs) {
        b.addSong(name, ms);
        // Equal loudness and low peaks keep findings out, so the lines are the summary and the
        // chains alone.
        b.analyses.known[b.pathOf(name)] = song(ms, -16, -3);
    }
    b.create();
    // The chains are derived from these modes, so a wrong mode stops the test here rather than
    // showing up as a puzzling chain.
    ASSERT_EQ(b.list.column(2), (std::vector<std::string>{"自动播放", "自动播放", "自动播放",
                                                          "手动播放", "手动播放", "自动播放"}));
    // Nothing was found, so the window has not opened by itself; the menu item brings it up.
    b.app.onMenuSelected(Name::showCheckItem);
    EXPECT_EQ(b.showCheck.lines(), (std::vector<std::string>{
                                       "共 6 首，总时长 13:03",
                                       "自动连播：a.mp3 → c.mp3，3 首，02:33",
                                       "自动连播：e.mp3 → f.mp3，2 首，00:30",
                                   }));
    EXPECT_EQ(b.label.text(), "就绪！") << "nothing to mend: the start looks as it always has";
}

TEST_F(ShowCheckTest, OpensByItselfOnceAsResultsComeAndCountsUntilTheShowBegins) {
    start({{"a.mp3", 60'000}, {"b.mp3", 60'000}, {"c.mp3", 60'000}});
    EXPECT_FALSE(b.showCheck.isOpen()) << "nothing to say yet";
    EXPECT_EQ(status(), "就绪！");
    b.app.onMenuSelected(Name::showCheckItem);
    EXPECT_EQ(b.showCheck.lines().front(), "已检查 0 / 3 首");
    // An opening through the menu does not use up the automatic one: the window still comes up by
    // itself at the first finding below.
    b.showCheck.close();

    b.analyses.known[b.pathOf("a.mp3")] = platform::SongAnalysis{};
    // Stands for the moment when results arrive: the app looks at the analyses again and updates
    // the window and the count.
    b.app.onAnalysesKnown();
    EXPECT_TRUE(b.showCheck.isOpen());
    EXPECT_EQ(b.showCheck.lines().front(), "已检查 1 / 3 首");
    EXPECT_EQ(status(), "就绪！ 演出检查：1 个问题");

    b.showCheck.close();
    auto silent = song(60'000, -16, -3);
    silent.leadingSilenceMs = 5'000;
    // A second finding of another kind raises the count to 2, while the window keeps to its single
    // automatic opening.
    b.analyses.known[b.pathOf("b.mp3")] = silent;
    b.app.onAnalysesKnown();
    EXPECT_FALSE(b.showCheck.isOpen()) << "closed by the operator, it stays closed";
    EXPECT_EQ(status(), "就绪！ 演出检查：2 个问题");

    // Playing a song begins the show. From here the status line belongs to the song, so its text
    // is kept to compare with after the last result.
    play(2);
    const std::string playing = status();
    b.analyses.known[b.pathOf("c.mp3")] = platform::SongAnalysis{};
    b.app.onAnalysesKnown();
    EXPECT_EQ(status(), playing) << "the song's status stays";
    b.app.onMenuSelected(Name::showCheckItem);
    // All three songs are known by now, so the progress line that stood first is gone; a line too
    // many here would most likely be that one.
    EXPECT_EQ(b.showCheck.lines().size(), 5U)
        << "three findings, the summary, the chain; no progress";
}

// The show begins before any result is known, so the automatic opening has not been used yet; it
// is the running show alone that holds the window back.
TEST_F(ShowCheckTest, AFindingThatComesOnceTheShowRunsOpensNothing) {
    start({{"a.mp3", 60'000}, {"b.mp3", 60'000}});
    play(0);
    const std::string playing = status();
    b.analyses.known[b.pathOf("b.mp3")] = platform::SongAnalysis{};
    b.app.onAnalysesKnown();
    EXPECT_FALSE(b.showCheck.isOpen()) << "no window comes up in front of the show";
    EXPECT_EQ(status(), playing);
    b.app.onMenuSelected(Name::showCheckItem);
    // Only b.mp3 is known, so the progress line still stands at index 0 and the finding comes
    // after it.
    EXPECT_EQ(b.showCheck.lines().at(1), "无法播放：b.mp3 —— 请换一个能播放的文件");
}

TEST_F(ShowCheckTest, WhatTheDialogMendedLeavesTheCheckAndTheCountFollows) {
    // The key has to be held before the start, since the start report already names it. Together
    // with the invalid KeyNext entry that makes the two problems.
    b.hotKeys.holdElsewhere(platform::KeyCode::Up);
    startWithModes("[Melodane]\r\nKeyNext=Down Down\r\n", {{"a.mp3", 60'000}});
    EXPECT_EQ(testing_support::startReport(b),
              "就绪！ 演出检查：2 个问题 | ↑ 被占用 | 按键设置无效：KeyNext");
    b.app.run(Operation::OpenSettings);
    // Starts from the settings in force and changes one key, so whatever differs in the report
    // afterwards comes from that key.
    OperatorSettings chosen = b.app.settings();
    chosen.keys[3] = platform::KeyCode::Down;
    b.app.onSettingsAccepted(chosen);
    // The status line carries OK's own note; the check keeps only what is still wrong: the key
    // another program holds.
    EXPECT_EQ(testing_support::startReport(b), "↑ 被占用 | ↑ 被占用");
}

}  // namespace
}  // namespace melodane
