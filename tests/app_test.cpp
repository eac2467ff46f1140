// The creation sequence and the shut-down.
#include "app/app.h"

#include "tests/test_support.h"

namespace melodane {
namespace {

using testing_support::AppTest;

class CreationTest : public AppTest {};

TEST_F(CreationTest, FirstStartInAnEmptyFolderCreatesTheSettingsFile) {
    b.create();
    EXPECT_EQ(b.window.title(), "Melodane");
    // Nine bytes in all: five for the section header and two for each of the two CR LF pairs.
    EXPECT_EQ(b.files.contents("/music/sysmp3.ini"), std::string("[MP3]\r\n\r\n", 9));
    EXPECT_EQ(b.list.rowCount(), 0);
    EXPECT_EQ(status(), "就绪！");
    EXPECT_EQ(b.tickTimer.interval(), 0);
    EXPECT_EQ(b.playStopButton.caption(), "播放(→)");
}

TEST_F(CreationTest, AnExistingSettingsFileIsNotTouched) {
    const std::string existing = "[MP3]\r\nb.mp3=1\r\n; mine\r\n";
    b.files.addFile("/music", "sysmp3.ini", existing);
    start({{"a.mp3", 1000}, {"b.mp3", 1000}});
    EXPECT_EQ(b.files.contents("/music/sysmp3.ini"), existing);
    // The write counter catches a rewrite with identical bytes, which the comparison of the
    // contents alone would let through.
    EXPECT_EQ(b.files.writes(), 0);
    EXPECT_EQ(b.list.column(2), (std::vector<std::string>{"自动播放", "手动播放"}));
}

TEST_F(CreationTest, RunsScanThenModesThenHotKeys) {
    // Each step sees the one before it done: the modes need the rows, the keys come last.
    b.window.onPump = [this] {
        EXPECT_TRUE(b.hotKeys.registered().empty());
        EXPECT_TRUE(b.files.fileExists("/music/sysmp3.ini"));
    };
    b.hotKeys.onRegister = [this] {
        // Looked at from inside the hook, because once start() has returned the finished state no
        // longer tells which step came first.
        EXPECT_EQ(b.list.column(2), (std::vector<std::string>{"自动播放", "自动播放"}))
            << "the modes are loaded before the keys";
    };
    start({{"b.mp3", 1000}, {"a.mp3", 1000}});
    EXPECT_EQ(b.list.column(2), (std::vector<std::string>{"自动播放", "自动播放"}));
    EXPECT_EQ(b.hotKeys.attempts(), (std::vector<int>{33001, 33002, 33003, 33004}));
    EXPECT_EQ(status(), "就绪！");
    EXPECT_EQ(b.list.currentRow(), -1);
}

TEST_F(CreationTest, AFolderThatCannotBeWrittenStillStarts) {
    // Set before start(), so that the creation of the settings file already fails. The modes are
    // then loaded from a missing file, which counts as empty and not as unreadable.
    b.files.failWrites(true);
    start({{"a.mp3", 1000}});
    EXPECT_FALSE(b.files.fileExists("/music/sysmp3.ini"));
    EXPECT_EQ(b.list.column(2), std::vector<std::string>{"自动播放"});
    EXPECT_EQ(b.hotKeys.registered().size(), 4u);
}

TEST_F(CreationTest, ClosingTheWindowDuringTheScanEndsCleanly) {
    b.clock.setStepPerReading(20);  // each file takes longer than a frame: a pump before each
    b.addSong("a.mp3", 1000);
    b.addSong("b.mp3", 1000);
    b.addSong("c.mp3", 1000);
    b.window.onPump = [this] {
        // Exactly one row means that a.mp3 is in and b.mp3 is not yet, so the close arrives in the
        // middle of the scan.
        if (b.list.rowCount() == 1) b.window.requestClose();
    };
    b.create();
    EXPECT_TRUE(b.app.creationAborted());
    EXPECT_TRUE(b.destroyed);
    EXPECT_EQ(b.list.rowCount(), 1) << "the scan stops at the close";
    // "0" is the raw value a scanned row carries until the loading of the modes turns it into
    // 自动播放.
    EXPECT_EQ(b.list.cell(0, 2), "0") << "no modes are loaded after the close";
    EXPECT_TRUE(b.hotKeys.attempts().empty()) << "no keys are taken after the close";
    EXPECT_EQ(b.files.writes(), 1) << "only the settings file of the first step";
}

TEST_F(CreationTest, ClosingTheWindowReleasesTheArrowKeys) {
    start({{"a.mp3", 1000}});
    // Without four keys held at this point, the empty list after the close would prove nothing.
    ASSERT_EQ(b.hotKeys.registered().size(), 4u);
    b.close();
    EXPECT_TRUE(b.hotKeys.registered().empty());
    // The one write is the creation of the settings file at the start.
    EXPECT_EQ(b.files.writes(), 1) << "nothing is written at shut-down";
}

}  // namespace
}  // namespace melodane
