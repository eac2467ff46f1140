// Every song at the operator's loudness: the gain from the song's analysis, capped by its true
// peak, given to the player at each open; without a target, or before the analysis, as today.
#include "playback/levelling.h"

#include "tests/test_support.h"

namespace melodane {
namespace {

using testing_support::AppTest;

platform::SongAnalysis measured(std::optional<double> lufs, std::optional<double> peakDb) {
    platform::SongAnalysis a;
    a.playable = true;
    a.lengthMs = 60'000;
    a.loudnessLufs = lufs;
    a.truePeakDb = peakDb;
    return a;
}

TEST(Levelling, GainBringsTheSongToTheTargetWithinItsTruePeak) {
    const struct {
        std::optional<int> target;
        std::optional<platform::SongAnalysis> analysis;
        double gainDb;
    } cases[] = {
        {-16, measured(-30, -20), 14},     // quiet: raised the whole way
        {-16, measured(-20, -8), 4},       // raised, the peak still below -1 dBTP
        {-16, measured(-10, -0.2), -6},    // loud: lowered
        {-16, measured(-29, -0.5), -0.5},  // quiet with a peak near full scale: no higher
        {-16, measured(-20, -2), 1},       // raised only to -1 dBTP
        {-16, measured(-12, 1.5), -4},     // a song that clips is lowered far enough by itself
        {-16, measured(-12, std::nullopt), -4},
        {-23, measured(-20, -5), -3},
        {-16, measured(std::nullopt, std::nullopt), 0},  // silence throughout: as it is
        {-16, std::nullopt, 0},                          // not analysed yet
        {std::nullopt, measured(-30, -20), 0},           // no target: as it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target.value_or(0) << " "
                                        << (c.analysis ? c.analysis->loudnessLufs.value_or(0) : 0));
        EXPECT_DOUBLE_EQ(levellingGainDb(c.target, c.analysis), c.gainDb);
    }
    // A peak at the ceiling after the gain, never above it.
    const auto loud = measured(-25, -3.7);
    EXPECT_LE(*loud.truePeakDb + levellingGainDb(-16, loud), kTruePeakCeilingDb);
}

using LevellingTest = AppTest;

TEST_F(LevellingTest, EachPlayTakesTheSongsGainAndASongNotYetAnalysedPlaysAsItIs) {
    b.analyses.known[b.pathOf("a.mp3")] = measured(-30, -20);
    b.analyses.known[b.pathOf("b.mp3")] = measured(-8, -1);
    startWithModes("[Melodane]\r\nLevel=-16\r\n",
                   {{"a.mp3", 60'000}, {"b.mp3", 60'000}, {"c.mp3", 60'000}});
    EXPECT_EQ(status(), "就绪！");
    play(0);
    EXPECT_DOUBLE_EQ(b.player.songGainDb(), 14);
    b.app.run(Operation::NextSong);
    EXPECT_EQ(b.player.openPath(), b.pathOf("b.mp3"));
    EXPECT_DOUBLE_EQ(b.player.songGainDb(), -8);
    b.app.run(Operation::NextSong);
    EXPECT_DOUBLE_EQ(b.player.songGainDb(), 0) << "its analysis has not come yet";
    // Levelled from its next play once the result is in; the song that plays keeps its gain.
    b.analyses.known[b.pathOf("c.mp3")] = measured(-19, -10);
    b.app.onAnalysesKnown();
    EXPECT_DOUBLE_EQ(b.player.songGainDb(), 0);
    b.app.run(Operation::PlayStop);
    b.app.run(Operation::PlayStop);
    EXPECT_DOUBLE_EQ(b.player.songGainDb(), 3);
}

TEST_F(LevellingTest, WithoutALevelEverySongPlaysAsItIs) {
    const struct {
        const char* section;
        const char* status;
    } cases[] = {
        {"", "就绪！"},
        {"Level=\r\n", "就绪！"},
        {"Level=loud\r\n", "就绪！ 演出检查：1 个问题 | 设置无效：Level"},
        {"Level=-3\r\n",
         "就绪！ 演出检查：1 个问题 | 设置无效：Level"},  // above the highest target
        {"Level=-16.5\r\n", "就绪！ 演出检查：1 个问题 | 设置无效：Level"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        fake::FakeBackend fresh;
        fresh.files.addFile("/music", "sysmp3.ini", std::string("[Melodane]\r\n") + c.section);
        fresh.addSong("a.mp3", 60'000);
        fresh.analyses.known[fresh.pathOf("a.mp3")] = measured(-30, -20);
        fresh.create();
        EXPECT_EQ(testing_support::startReport(fresh), c.status);
        fresh.list.setCurrentRow(0);
        fresh.app.onClicked(Name::playStopButton);
        EXPECT_EQ(fresh.player.openPath(), fresh.pathOf("a.mp3"));
        EXPECT_DOUBLE_EQ(fresh.player.songGainDb(), 0);
    }
}

TEST_F(LevellingTest, SongsAreAnalysedFromTheSelectedOneOn) {
    start({{"a.mp3", 60'000}, {"b.mp3", 60'000}, {"c.mp3", 60'000}, {"d.mp3", 60'000}});
    ASSERT_FALSE(b.analyses.asked.empty());
    EXPECT_EQ(b.analyses.asked.back(),
              (std::vector<std::string>{b.pathOf("a.mp3"), b.pathOf("b.mp3"), b.pathOf("c.mp3"),
                                        b.pathOf("d.mp3")}));
    b.list.setCurrentRow(2);
    b.app.onSelectionChanged();
    EXPECT_EQ(b.analyses.asked.back(),
              (std::vector<std::string>{b.pathOf("c.mp3"), b.pathOf("d.mp3"), b.pathOf("a.mp3"),
                                        b.pathOf("b.mp3")}));
}

}  // namespace
}  // namespace melodane
