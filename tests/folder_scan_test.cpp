#include "songlist/folder_scan.h"

#include "tests/test_support.h"

namespace melodane {
namespace {

using testing_support::AppTest;

class FolderScanTest : public AppTest {};

TEST_F(FolderScanTest, RowsComeInNameOrderWithTheirOwnPathAndStatus) {
    for (const char* n : {"b.mp3", "c.mp3", "a.mp3"}) b.files.addFile("/music", n);
    b.files.addDotEntries("/music");
    ASSERT_TRUE(scanProgramFolder(b.platform));
    EXPECT_EQ(b.list.column(0), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"}));
    EXPECT_EQ(b.list.column(1),
              (std::vector<std::string>{"/music/a.mp3", "/music/b.mp3", "/music/c.mp3"}));
    EXPECT_EQ(b.list.column(2), (std::vector<std::string>{"0", "0", "0"}));
    EXPECT_EQ(b.label.history(), (std::vector<std::string>{"当前文件:b.mp3", "当前文件:c.mp3",
                                                           "当前文件:a.mp3", "就绪！"}));
    EXPECT_GE(b.window.pumps(), 3) << "the window stays responsive during the scan";
}

TEST_F(FolderScanTest, OnlyMp3FilesAreListedWhateverTheirCase) {
    for (const char* n : {"SONG.MP3", "a.wav", "notes.txt", "b.Mp3", "c.mp3.txt"}) {
        b.files.addFile("/music", n);
    }
    b.files.addFolder("/music", "x.mp3");
    scanProgramFolder(b.platform);
    EXPECT_EQ(b.list.column(0), (std::vector<std::string>{"b.Mp3", "SONG.MP3"}));
}

TEST_F(FolderScanTest, AnEmptyOrMissingFolderGivesAnEmptyListAndReady) {
    scanProgramFolder(b.platform);
    EXPECT_EQ(b.list.rowCount(), 0);
    EXPECT_EQ(b.label.text(), "就绪！");
}

TEST(FolderScan, TheSeparatorIsAddedOnceAndTheCallerSeesIt) {
    struct Case {
        const char* folder;
        const char* withSeparator;
        const char* path;
    };
    const Case cases[] = {
        {"D:\\Music", "D:\\Music\\", "D:\\Music\\a.mp3"},
        {"D:\\", "D:\\", "D:\\a.mp3"},
        {"D:", "D:\\", "D:\\a.mp3"},
    };
    for (const auto& c : cases) {
        fake::FakeBackend b("C:\\Programs", "\\");
        b.files.addFile(c.withSeparator, "a.mp3");
        std::string folder = c.folder;
        scanFolder(b.platform, folder, "*.mp3");
        EXPECT_EQ(folder, c.withSeparator);
        EXPECT_EQ(b.list.cell(0, 1), c.path) << c.folder;
    }
}

}  // namespace
}  // namespace melodane
