#include "songlist/play_modes.h"

#include "tests/test_support.h"

namespace melodane {
namespace {

using testing_support::AppTest;

class PlayModesTest : public AppTest {
protected:
    std::string stored() { return b.files.contents("/music/sysmp3.ini").value_or("<none>"); }
};

TEST_F(PlayModesTest, EachRowShowsTheModeItsEntryHolds) {
    b.files.addFile("/music", "sysmp3.ini",
                    "[MP3]\r\nb.mp3=1\r\nc.mp3=1.9\r\nd.mp3=-0.5\r\ne.mp3=abc\r\nf.mp3=2\r\n");
    start({{"a.mp3", 1}, {"b.mp3", 1}, {"c.mp3", 1}, {"d.mp3", 1}, {"e.mp3", 1}, {"f.mp3", 1}});
    EXPECT_EQ(b.list.column(2), (std::vector<std::string>{"自动播放", "手动播放", "手动播放",
                                                          "自动播放", "自动播放", "未知"}));
}

TEST_F(PlayModesTest, MarkingManualWritesTheFileNameAndChangesOnlyThatRow) {
    start({{"a.mp3", 1}, {"b.mp3", 1}, {"c.mp3", 1}});
    b.list.setCurrentRow(1);
    b.app.onMenuSelected(Name::手动播放);
    EXPECT_EQ(stored(), "[MP3]\r\nb.mp3=1\r\n\r\n");
    EXPECT_EQ(b.list.column(2), (std::vector<std::string>{"自动播放", "手动播放", "自动播放"}));

    b.app.onMenuSelected(Name::自动播放);
    EXPECT_EQ(stored(), "[MP3]\r\nb.mp3=0\r\n\r\n");
    EXPECT_EQ(b.list.cell(1, 2), "自动播放");
}

TEST_F(PlayModesTest, TheMarkSurvivesARestart) {
    start({{"a.mp3", 1}, {"b.mp3", 1}});
    b.list.setCurrentRow(0);
    b.app.onMenuSelected(Name::手动播放);

    fake::FakeBackend again;
    again.files.addFile("/music", "sysmp3.ini", stored());
    again.addSong("a.mp3", 1);
    again.addSong("b.mp3", 1);
    again.create();
    EXPECT_EQ(again.list.column(2), (std::vector<std::string>{"手动播放", "自动播放"}));
}

TEST_F(PlayModesTest, WithoutASelectionNothingIsWritten) {
    start({{"a.mp3", 1}});
    const int writes = b.files.writes();
    b.app.onMenuSelected(Name::手动播放);
    b.app.onMenuSelected(Name::自动播放);
    EXPECT_EQ(b.files.writes(), writes);
    EXPECT_EQ(stored(), "[MP3]\r\n\r\n");
    EXPECT_EQ(b.list.cell(0, 2), "自动播放");
}

TEST_F(PlayModesTest, AFailedWriteStillShowsTheNewMode) {
    start({{"a.mp3", 1}});
    b.files.failWrites(true);
    b.list.setCurrentRow(0);
    b.app.onMenuSelected(Name::手动播放);
    EXPECT_EQ(b.list.cell(0, 2), "手动播放");
    EXPECT_EQ(stored(), "[MP3]\r\n\r\n");
}

TEST_F(PlayModesTest, ASongWhoseNameTheFileCannotHoldKeepsEveryOtherEntry) {
    b.files.addFile("/music", "sysmp3.ini", "[MP3]\r\nb.mp3=1\r\n");
    start({{"[x] a.mp3", 1}, {"b.mp3", 1}});
    b.list.setCurrentRow(0);
    b.app.onMenuSelected(Name::手动播放);
    EXPECT_EQ(b.list.cell(0, 2), "手动播放");
    EXPECT_EQ(stored(), "[MP3]\r\nb.mp3=1\r\n");
    EXPECT_EQ(b.list.cell(1, 2), "手动播放");
}

TEST_F(PlayModesTest, TheCheckMarkShowsTheSelectedSongsMode) {
    b.files.addFile("/music", "sysmp3.ini", "[MP3]\r\nb.mp3=1\r\nc.mp3=2\r\n");
    start({{"a.mp3", 1}, {"b.mp3", 1}, {"c.mp3", 1}});
    struct Case {
        int row;
        bool automatic, manual;
    };
    const Case cases[] = {{0, true, false},   {1, false, true}, {2, false, false},
                          {-1, false, false}, {1, false, true}, {0, true, false}};
    for (const auto& c : cases) {
        b.list.setCurrentRow(c.row);
        const int popups = b.menu.popups();
        b.app.onListRightClick();
        EXPECT_EQ(b.menu.isChecked(Name::自动播放), c.automatic) << c.row;
        EXPECT_EQ(b.menu.isChecked(Name::手动播放), c.manual) << c.row;
        EXPECT_EQ(b.menu.popups(), popups + 1);
    }
}

TEST_F(PlayModesTest, ARowStillAtItsScanValueIsNotChecked) {
    b.addSong("a.mp3", 1);
    b.list.insertRow(0, "a.mp3");
    b.list.setCell(0, 2, "0");
    b.list.setCurrentRow(0);
    showContextMenu(b.platform);
    EXPECT_FALSE(b.menu.isChecked(Name::自动播放));
    EXPECT_FALSE(b.menu.isChecked(Name::手动播放));
}

}  // namespace
}  // namespace melodane
