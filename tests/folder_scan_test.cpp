/*
 * Runs the folder scan against the fake backend and checks the rows, the status line and how often
 * the window gets to pump its messages. A test fills the fake file system first, scans, then reads
 * the outcome back from the fake list, label and window. Time moves only through the clock's step
 * per reading, so the pacing of the pumps is the same on every run.
 */
#include "songlist/folder_scan.h"

#include "tests/test_support.h"

namespace melodane {
namespace {

using testing_support::AppTest;

ScanServices scanning(fake::FakeBackend& b) {
    return {.files = b.files,
            .clock = b.clock,
            .window = b.window,
            .songList = b.list,
            .statusLabel = b.label};
}

class FolderScanTest : public AppTest {};

TEST_F(FolderScanTest, RowsComeInNameOrderWithTheirOwnPathAndStatus) {
    b.clock.setStepPerReading(20);  // each file takes longer than a frame
    // The search returns files in the order they were added, so a.mp3 is found last and still has
    // to end up in row 0.
    for (const char* n : {"b.mp3", "c.mp3", "a.mp3"}) b.files.addFile("/music", n);
    b.files.addDotEntries("/music");
    ASSERT_TRUE(scanProgramFolder(scanning(b)));
    EXPECT_EQ(b.list.column(0), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"}));
    // Guards against writing a path to the row of the search index: each insertion above shifts
    // the rows below it.
    EXPECT_EQ(b.list.column(1),
              (std::vector<std::string>{"/music/a.mp3", "/music/b.mp3", "/music/c.mp3"}));
    EXPECT_EQ(b.list.column(2), (std::vector<std::string>{"0", "0", "0"}));
    // The label keeps every text it was given, so this is the search order, not the sorted order
    // of the rows.
    EXPECT_EQ(b.label.history(), (std::vector<std::string>{"当前文件:b.mp3", "当前文件:c.mp3",
                                                           "当前文件:a.mp3", "就绪！"}));
    EXPECT_GE(b.window.pumps(), 3) << "the window stays responsive during the scan";
}

TEST(FolderScan, AFastScanLetsTheWindowRunAboutEveryFrameAndNamesEveryFile) {
    struct Case {
        long long msPerReading;
        int minPumps;
        int maxPumps;
    };
    // Time standing still: only the pump before the first file. 1 ms per reading: every 15 ms
    // of the ~300 ms the scan takes. 100 ms per reading: before every file.
    const Case cases[] = {{0, 1, 1}, {1, 12, 25}, {100, 300, 300}};
    // With 1 ms per reading, about 300 ms at one pump per 15 ms gives some 20 pumps, inside the
    // allowed 12 to 25.
    for (const auto& c : cases) {
        fake::FakeBackend run;
        for (int i = 0; i < 300; ++i) run.files.addFile("/music", std::to_string(i) + ".mp3");
        run.clock.setStepPerReading(c.msPerReading);
        std::vector<long long> pumpedAt;
        run.window.onPump = [&] {
            // This reading moves the clock by one step too.
            pumpedAt.push_back(run.clock.nowMs());
            EXPECT_EQ(run.label.history().size(), run.list.rowCount() * 1u)
                << "the status line names each file as it is added";
        };
        ASSERT_TRUE(scanProgramFolder(scanning(run)));
        EXPECT_EQ(run.list.rowCount(), 300);
        EXPECT_EQ(run.label.history().size(), 301u) << "every name, then 就绪！";
        EXPECT_GE(run.window.pumps(), c.minPumps) << c.msPerReading << " ms per reading";
        EXPECT_LE(run.window.pumps(), c.maxPumps) << c.msPerReading << " ms per reading";
        for (std::size_t i = 1; i < pumpedAt.size(); ++i) {
            EXPECT_GE(pumpedAt[i] - pumpedAt[i - 1], 15) << "pump " << i;
        }
    }
}

TEST_F(FolderScanTest, OnlyMp3FilesAreListedWhateverTheirCase) {
    for (const char* n : {"SONG.MP3", "a.wav", "notes.txt", "b.Mp3", "c.mp3.txt"}) {
        b.files.addFile("/music", n);
    }
    b.files.addFolder("/music", "x.mp3");
    scanProgramFolder(scanning(b));
    // Letter case is folded for sorting; by plain code points 'S' (83) would come before 'b' (98).
    EXPECT_EQ(b.list.column(0), (std::vector<std::string>{"b.Mp3", "SONG.MP3"}));
}

TEST_F(FolderScanTest, AnEmptyOrMissingFolderGivesAnEmptyListAndReady) {
    scanProgramFolder(scanning(b));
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
        // A modifiable copy, because the scan writes the added separator back into the caller's
        // string.
        std::string folder = c.folder;
        scanFolder(scanning(b), folder, "*.mp3");
        EXPECT_EQ(folder, c.withSeparator);
        EXPECT_EQ(b.list.cell(0, 1), c.path) << c.folder;
    }
}

}  // namespace
}  // namespace melodane
