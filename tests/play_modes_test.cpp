/*
 * Checks how a song's play mode, automatic or manual, travels between sysmp3.ini, the third column
 * of the list and the popup menu. A start reads the MP3 section into the rows; a mode item writes
 * one entry, and the row follows if the write went through. If it did not, file and row stay as
 * they were, the status line carries a note until the next command, and the song joins the unsaved
 * marks. File contents are compared byte by byte, so line ends, blank lines, key spelling and
 * encoding count as results too. Many tests build backends of their own, which keeps the cases of
 * a table apart.
 */
#include "songlist/play_modes.h"

#include <functional>

#include "tests/test_support.h"

namespace melodane {
namespace {

using testing_support::AppTest;

class PlayModesTest : public AppTest {
protected:
    std::string stored() { return b.files.contents("/music/sysmp3.ini").value_or("<none>"); }
};

// Values count by their whole part: 1.9 is taken as 1 and so manual, -0.5 as 0 and so automatic.
// Text without a number and a missing entry are automatic too, while a number other than 0 and 1,
// here 2, shows as unknown.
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
    b.app.onMenuSelected(Name::manualPlayItem);
    // A start without a settings file leaves "[MP3]" and a blank line behind. The new entry goes
    // in above that blank line, so it stays at the end of the section.
    EXPECT_EQ(stored(), "[MP3]\r\nb.mp3=1\r\n\r\n");
    EXPECT_EQ(b.list.column(2), (std::vector<std::string>{"自动播放", "手动播放", "自动播放"}));

    // Going back to automatic sets the entry to 0 and does not remove it.
    b.app.onMenuSelected(Name::autoPlayItem);
    EXPECT_EQ(stored(), "[MP3]\r\nb.mp3=0\r\n\r\n");
    EXPECT_EQ(b.list.cell(1, 2), "自动播放");
}

TEST_F(PlayModesTest, TheMarkSurvivesARestart) {
    start({{"a.mp3", 1}, {"b.mp3", 1}});
    b.list.setCurrentRow(0);
    b.app.onMenuSelected(Name::manualPlayItem);

    // The second backend gets nothing from the first but the text of the file, so the mark can
    // only have come from there.
    fake::FakeBackend again;
    again.files.addFile("/music", "sysmp3.ini", stored());
    again.addSong("a.mp3", 1);
    again.addSong("b.mp3", 1);
    again.create();
    EXPECT_EQ(again.list.column(2), (std::vector<std::string>{"手动播放", "自动播放"}));
}

TEST_F(PlayModesTest, WithoutASelectionNothingIsWritten) {
    start({{"a.mp3", 1}});
    // Counted after the start, which writes the file itself when there is none.
    const int writes = b.files.writes();
    b.app.onMenuSelected(Name::manualPlayItem);
    b.app.onMenuSelected(Name::autoPlayItem);
    EXPECT_EQ(b.files.writes(), writes);
    EXPECT_EQ(stored(), "[MP3]\r\n\r\n");
    EXPECT_EQ(b.list.cell(0, 2), "自动播放");
}

TEST_F(PlayModesTest, AFailedWriteLeavesTheRowAsTheFileHoldsIt) {
    start({{"a.mp3", 1}});
    // Writes fail only from here on, so the start could still create the file that is compared
    // below.
    b.files.failWrites(true);
    b.list.setCurrentRow(0);
    b.app.onMenuSelected(Name::manualPlayItem);
    EXPECT_EQ(b.list.cell(0, 2), "自动播放");
    EXPECT_EQ(stored(), "[MP3]\r\n\r\n");
}

TEST_F(PlayModesTest, ASongWhoseNameTheFileCannotHoldKeepsEveryOtherEntry) {
    b.files.addFile("/music", "sysmp3.ini", "[MP3]\r\nb.mp3=1\r\n");
    // A line beginning with a bracket reads as a section header in an INI file, so an entry for
    // this song could not be read back. The mark is refused, and the entry of b.mp3 stays in its
    // section.
    start({{"[x] a.mp3", 1}, {"b.mp3", 1}});
    b.list.setCurrentRow(0);
    b.app.onMenuSelected(Name::manualPlayItem);
    EXPECT_EQ(b.list.cell(0, 2), "自动播放");
    EXPECT_EQ(stored(), "[MP3]\r\nb.mp3=1\r\n");
    EXPECT_EQ(b.list.cell(1, 2), "手动播放");
}

TEST_F(PlayModesTest, TheLoadReadsTheFileOnce) {
    std::string ini = "[MP3]\r\n";
    for (int i = 0; i < 50; ++i)
        ini += std::to_string(i) + ".mp3=" + std::to_string(i % 2) + "\r\n";
    b.files.addFile("/music", "sysmp3.ini", ini);
    std::vector<std::pair<std::string, long long>> songs;
    songs.reserve(50);
    for (int i = 0; i < 50; ++i) songs.emplace_back(std::to_string(i) + ".mp3", 1);
    start(songs);
    // The count must not grow with the number of songs: a lookup that read the section per row
    // would give at least 50 here.
    EXPECT_EQ(b.settings.sectionReads(), 2) << "one for the songs, one for the operator's section";
    for (int row = 0; row < 50; ++row) {
        // The number comes from the row's own name, since the list need not be in numeric order;
        // stoi stops at the dot, so "12.mp3" gives 12 and an automatic mode.
        const int number = std::stoi(b.list.cell(row, 0));
        EXPECT_EQ(b.list.cell(row, 2), number % 2 ? "手动播放" : "自动播放") << number;
    }
}

// An entry spelled exactly like a song belongs to that song. An entry that matches no song exactly
// serves the songs that differ from it in case alone, be it one or several.
TEST_F(PlayModesTest, NamesThatDifferOnlyInCaseKeepTheirOwnEntries) {
    struct Case {
        const char* ini;
        std::vector<std::string> songs;
        std::vector<std::string> shown;  // in the list's order
    };
    const Case cases[] = {
        // Written where case does not count: the one song of that name still reads it.
        {"[MP3]\r\nINTRO.MP3=1\r\n", {"intro.mp3"}, {"手动播放"}},
        // Each song's own entry.
        {"[MP3]\r\nIntro.mp3=1\r\nintro.mp3=2\r\n",
         {"Intro.mp3", "intro.mp3"},
         {"手动播放", "未知"}},
        // Another song bears the entry's spelling: it is that song's alone.
        {"[MP3]\r\nIntro.mp3=1\r\n", {"Intro.mp3", "intro.mp3"}, {"手动播放", "自动播放"}},
        // Neither is spelled so: the entry serves both.
        {"[MP3]\r\nINTRO.mp3=1\r\n", {"Intro.mp3", "intro.mp3"}, {"手动播放", "手动播放"}},
        {"[mp3]\r\nintro.mp3=1\r\n", {"intro.mp3"}, {"手动播放"}},
        // Beyond ASCII too, as Windows takes the two names for one file.
        {"[MP3]\r\nÉMILE.MP3=1\r\n", {"émile.mp3"}, {"手动播放"}},
        {"[MP3]\r\nΩΔΗ.mp3=1\r\n", {"ωδη.mp3"}, {"手动播放"}},
        {"[MP3]\r\nÉmile.mp3=1\r\n", {"Émile.mp3", "émile.mp3"}, {"手动播放", "自动播放"}},
    };
    for (const auto& c : cases) {
        fake::FakeBackend again;
        again.files.addFile("/music", "sysmp3.ini", c.ini);
        for (const auto& name : c.songs) again.addSong(name, 1);
        again.create();
        std::vector<std::string> shown;
        shown.reserve(static_cast<size_t>(again.list.rowCount()));
        for (int row = 0; row < again.list.rowCount(); ++row)
            shown.push_back(again.list.cell(row, 2));
        std::vector<std::string> names = again.list.column(0);
        // The modes in the table are given by row, so the order of the names is checked along with
        // them.
        EXPECT_EQ(names, c.songs) << c.ini;
        EXPECT_EQ(shown, c.shown) << c.ini;
    }
}

TEST_F(PlayModesTest, MarkingOneOfTwoNamesThatDifferInCaseLeavesTheOther) {
    b.files.addFile("/music", "sysmp3.ini", "[MP3]\r\nIntro.mp3=1\r\n");
    start({{"Intro.mp3", 1}, {"intro.mp3", 1}});
    b.list.setCurrentRow(1);
    // Manual and then automatic leaves intro.mp3 with an entry of its own at 0. Had the marks gone
    // to the entry of the other spelling, Intro.mp3 would have ended at 0 and its row at
    // automatic.
    b.app.onMenuSelected(Name::manualPlayItem);
    b.app.onMenuSelected(Name::autoPlayItem);
    EXPECT_EQ(stored(), "[MP3]\r\nIntro.mp3=1\r\nintro.mp3=0\r\n");
    EXPECT_EQ(b.list.column(2), (std::vector<std::string>{"手动播放", "自动播放"}));

    // A song alone with an entry of another spelling updates that entry.
    fake::FakeBackend alone;
    alone.files.addFile("/music", "sysmp3.ini", "[MP3]\r\nINTRO.MP3=1\r\n");
    alone.addSong("intro.mp3", 1);
    alone.create();
    alone.list.setCurrentRow(0);
    alone.app.onMenuSelected(Name::autoPlayItem);
    // The key keeps the spelling it had in the file; only its value changes.
    EXPECT_EQ(alone.files.contents("/music/sysmp3.ini"), "[MP3]\r\nINTRO.MP3=0\r\n");
}

// Whatever the reason a mark cannot be saved, the outcome is the same four things: a note with the
// song's name, an unchanged row, an unchanged file and the song among the unsaved marks.
TEST_F(PlayModesTest, AMarkThatCannotBeSavedKeepsTheRowAsTheFileHoldsItAndSaysSo) {
    struct Case {
        const char* what;
        // Applied after the start, so the rows have been loaded from a readable file before saving
        // becomes impossible.
        std::function<void(fake::FakeBackend&)> spoil;
        std::string song;
        std::string shown;  // what the file holds for the song
    };
    const Case cases[] = {
        {"read-only folder", [](fake::FakeBackend& f) { f.files.failWrites(true); }, "a.mp3",
         "自动播放"},
        {"read-only file", [](fake::FakeBackend& f) { f.files.makeReadOnly("/music/sysmp3.ini"); },
         "a.mp3", "自动播放"},
        {"unreadable file",
         [](fake::FakeBackend& f) { f.files.makeUnreadable("/music/sysmp3.ini"); }, "a.mp3",
         "自动播放"},
        {"a name the file cannot hold", [](fake::FakeBackend&) {}, "[x] a.mp3", "自动播放"},
        {"a name the encoding cannot hold", [](fake::FakeBackend&) {}, "乙.mp3", "自动播放"},
        {"a manual song that stays manual",
         [](fake::FakeBackend& f) { f.files.makeReadOnly("/music/sysmp3.ini"); }, "b.mp3",
         "手动播放"},
    };
    for (const auto& c : cases) {
        fake::FakeBackend f;
        // ISO 8859-1 is the fake's legacy code page: this file holds no 乙.
        f.files.addFile("/music", "sysmp3.ini", "[MP3]\r\nb.mp3=1\r\nCaf\xE9.mp3=1\r\n");
        // b.mp3 is in the folder in each case; when it is the song under test it must not be added
        // twice.
        if (c.song != "b.mp3") f.addSong(c.song, 1);
        f.addSong("b.mp3", 1);
        f.create();
        const std::string before = *f.files.contents("/music/sysmp3.ini");
        c.spoil(f);
        // The song's row depends on how its name sorts against b.mp3, so it is looked up instead
        // of assumed.
        f.list.setCurrentRow(f.list.cell(0, 0) == c.song ? 0 : 1);
        // The command has to ask for a change: b.mp3 is already manual in the file, so it is
        // switched to automatic, and the others to manual.
        f.app.onMenuSelected(c.song == "b.mp3" ? Name::autoPlayItem : Name::manualPlayItem);
        EXPECT_EQ(f.label.text(), "模式未保存：" + c.song) << c.what;
        EXPECT_EQ(f.list.cell(f.list.currentRow(), 2), c.shown) << c.what;
        EXPECT_EQ(f.files.contents("/music/sysmp3.ini"), before) << c.what;
        EXPECT_EQ(f.app.modeMarks().unsavedMarks(), std::vector<std::string>{c.song}) << c.what;
    }
    // A mark that is saved leaves the status line alone.
    start({{"a.mp3", 1}});
    b.list.setCurrentRow(0);
    const std::string status = b.label.text();
    b.app.onMenuSelected(Name::manualPlayItem);
    EXPECT_EQ(b.label.text(), status);
    EXPECT_TRUE(b.app.modeMarks().unsavedMarks().empty());
}

// While a song plays the countdown rewrites the status line every second; the note that a mark
// was not saved must outlast it, up to the operator's next command.
TEST_F(PlayModesTest, TheNoteOfAnUnsavedMarkStaysUntilTheNextCommand) {
    // Both songs last 200 s, so the five ticks below come nowhere near an end that would change
    // the selection or the status line.
    start({{"a.mp3", 200'000}, {"b.mp3", 200'000}});
    b.list.setCurrentRow(0);
    b.app.onClicked(Name::playStopButton);
    b.files.makeReadOnly("/music/sysmp3.ini");
    b.list.setCurrentRow(1);
    b.app.onMenuSelected(Name::manualPlayItem);
    for (int i = 0; i < 5; ++i) b.app.onTick();
    EXPECT_EQ(status(), "模式未保存：b.mp3");
    b.app.onListRightClick();  // opening the menu is no command yet
    EXPECT_EQ(status(), "模式未保存：b.mp3");
    // The next command shows the countdown as it stands, not as it stood.
    b.app.onClicked(Name::pauseButton);
    EXPECT_EQ(status(), "状态:暂停");
    b.app.onClicked(Name::pauseButton);
    // The five ticks under the note were counted all the same: 200 - 5 = 195 s, shown as 03:15.
    EXPECT_EQ(status(), "正在播放：a.mp3   03:15");

    // A saved mark of the song takes it off the list of unsaved ones.
    EXPECT_EQ(b.app.modeMarks().unsavedMarks(), std::vector<std::string>{"b.mp3"});
    // Passing false makes the file writable again, so the same mark now goes through.
    b.files.makeReadOnly("/music/sysmp3.ini", false);
    b.list.setCurrentRow(1);
    b.app.onMenuSelected(Name::manualPlayItem);
    EXPECT_TRUE(b.app.modeMarks().unsavedMarks().empty());
    EXPECT_EQ(b.list.cell(1, 2), "手动播放");
    EXPECT_EQ(stored(), "[MP3]\r\nb.mp3=1\r\n\r\n");
}

TEST_F(PlayModesTest, TheNoteGivesTheStatusLineBackWhatItShowedBefore) {
    start({{"a.mp3", 1}, {"b.mp3", 1}});
    ASSERT_EQ(status(), "就绪！");
    b.files.makeReadOnly("/music/sysmp3.ini");
    b.list.setCurrentRow(0);
    b.app.onMenuSelected(Name::manualPlayItem);
    // The second failure comes while the note of the first is showing. The text kept for later
    // must still be the one from before a.mp3's note, or the line would go back to a stale note.
    b.list.setCurrentRow(1);
    b.app.onMenuSelected(Name::manualPlayItem);
    EXPECT_EQ(status(), "模式未保存：b.mp3");
    EXPECT_EQ(b.app.modeMarks().unsavedMarks(), (std::vector<std::string>{"a.mp3", "b.mp3"}));
    b.files.makeReadOnly("/music/sysmp3.ini", false);
    // Only b.mp3 is marked again. The earlier mark of a.mp3 is not made up for, so the file below
    // holds a single entry.
    b.app.onMenuSelected(Name::manualPlayItem);
    EXPECT_EQ(status(), "就绪！") << "the text before the first unsaved mark";
    EXPECT_EQ(stored(), "[MP3]\r\nb.mp3=1\r\n\r\n");
}

TEST_F(PlayModesTest, TheMenusModeItemsMarkTheRowThatWasRightClicked) {
    start({{"a.mp3", 1'000}, {"b.mp3", 5'000}, {"c.mp3", 5'000}});
    play(0);
    // The right click fixes the row the mode items will act on, here row 0, whatever is selected
    // by the time one of them is chosen.
    b.app.onListRightClick();
    b.advance(1'000);  // a.mp3 ends: b.mp3 follows and is selected while the menu is open
    ASSERT_EQ(b.list.currentRow(), 1);
    b.app.onMenuSelected(Name::manualPlayItem);
    EXPECT_EQ(b.list.column(2), (std::vector<std::string>{"手动播放", "自动播放", "自动播放"}));
    EXPECT_EQ(stored(), "[MP3]\r\na.mp3=1\r\n\r\n");

    // A right click below the rows selects none: the items then mark nothing.
    b.list.setCurrentRow(-1);
    b.app.onListRightClick();
    // A row selected after the right click does not become the menu's row.
    b.list.setCurrentRow(0);
    b.app.onMenuSelected(Name::manualPlayItem);
    EXPECT_EQ(stored(), "[MP3]\r\na.mp3=1\r\n\r\n");
}

// Blanks around a key are lost when the file is read, so " sp.mp3" and "sp.mp3" share the key
// sp.mp3. One such song alone can use that entry; with both in the folder, the entry is read for
// the song spelled exactly so.
TEST_F(PlayModesTest, AKeysBlanksAreTrimmedAndOnlyTwoSongsOfOneKeyAreRefused) {
    struct Case {
        const char* ini;
        std::vector<std::string> songs;  // in the list's order
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"[MP3]\r\n sp.mp3 = 1\r\n", {" sp.mp3", "b.mp3"}, {"手动播放", "自动播放"}},
        {"[MP3]\r\nsp.mp3=1\r\n", {" sp.mp3", "b.mp3"}, {"手动播放", "自动播放"}},
        // The entry is the one of the song spelled so.
        {"[MP3]\r\nsp.mp3=1\r\n", {" sp.mp3", "sp.mp3"}, {"自动播放", "手动播放"}},
    };
    for (const auto& c : cases) {
        fake::FakeBackend f;
        f.files.addFile("/music", "sysmp3.ini", c.ini);
        for (const auto& name : c.songs) f.addSong(name, 1);
        f.create();
        ASSERT_EQ(f.list.column(0), c.songs) << c.ini;
        EXPECT_EQ(f.list.column(2), c.shown) << c.ini;
    }

    start({{" sp.mp3", 1}, {"b.mp3", 1}});
    b.list.setCurrentRow(0);
    b.app.onMenuSelected(Name::manualPlayItem);
    EXPECT_EQ(stored(), "[MP3]\r\nsp.mp3=1\r\n\r\n");
    // The name comes back without its blank, so the show check says so.
    EXPECT_EQ(testing_support::startReport(b),
              "就绪！ 演出检查：1 个问题 |  sp.mp3：sysmp3.ini 记不住这个名字的播放方式");

    // With both songs present, an entry written for one could not be told from an entry for the
    // other, so marking either is refused and the file stays as the start left it.
    fake::FakeBackend both;
    both.addSong(" sp.mp3", 1);
    both.addSong("sp.mp3", 1);
    both.create();
    for (const int row : {0, 1}) {
        both.list.setCurrentRow(row);
        both.app.onMenuSelected(Name::manualPlayItem);
        EXPECT_EQ(both.label.text(), "模式未保存：" + both.list.cell(row, 0));
        EXPECT_EQ(both.list.cell(row, 2), "自动播放");
    }
    EXPECT_EQ(both.files.contents("/music/sysmp3.ini"), "[MP3]\r\n\r\n");
}

// ISO 8859-1 is the fake's legacy code page: C3 A9 is "Ã©" in it and "é" in UTF-8, as GBK's
// 谢幕 (D0BB C4BB) is valid UTF-8 too.
TEST_F(PlayModesTest, ALegacyFileThatIsValidUtf8TooKeepsItsMarksAndItsEncoding) {
    // The bytes alone do not settle the encoding: C3 A9 could be either name. The songs in the
    // folder do, and here one is called "Ã©.mp3", so the file counts as legacy.
    startWithModes("[MP3]\r\n\xC3\xA9.mp3=1\r\n\r\n", {{"Ã©.mp3", 1}, {"Müller.mp3", 1}});
    EXPECT_EQ(b.list.column(0), (std::vector<std::string>{"Müller.mp3", "Ã©.mp3"}));
    EXPECT_EQ(b.list.column(2), (std::vector<std::string>{"自动播放", "手动播放"}));
    b.list.setCurrentRow(0);
    b.app.onMenuSelected(Name::manualPlayItem);
    // The ü is added as the single byte FC. As UTF-8 it would be C3 BC, which would mix two
    // encodings in one file and put the first entry's reading at risk.
    EXPECT_EQ(stored(), "[MP3]\r\n\xC3\xA9.mp3=1\r\nM\xFCller.mp3=1\r\n\r\n");
    b.list.setCurrentRow(1);
    b.app.onMenuSelected(Name::autoPlayItem);
    EXPECT_EQ(stored(), "[MP3]\r\n\xC3\xA9.mp3=0\r\nM\xFCller.mp3=1\r\n\r\n");

    // Songs named in UTF-8 keep a UTF-8 file UTF-8.
    fake::FakeBackend utf8;
    // The same key bytes as above, but the folder now holds "é.mp3", so they are read as UTF-8 and
    // the ü is added as C3 BC.
    utf8.files.addFile("/music", "sysmp3.ini", "[MP3]\r\n\xC3\xA9.mp3=1\r\n");
    utf8.addSong("é.mp3", 1);
    utf8.addSong("ü.mp3", 1);
    utf8.create();
    EXPECT_EQ(utf8.list.column(2), (std::vector<std::string>{"手动播放", "自动播放"}));
    utf8.list.setCurrentRow(1);
    utf8.app.onMenuSelected(Name::manualPlayItem);
    EXPECT_EQ(utf8.files.contents("/music/sysmp3.ini"),
              "[MP3]\r\n\xC3\xA9.mp3=1\r\n\xC3\xBC.mp3=1\r\n");
}

TEST_F(PlayModesTest, ASettingsFileNamedInAnotherCaseIsTheSettingsFile) {
    b.files.addFile("/music", "SYSMP3.INI", "[MP3]\r\na.mp3=1\r\n");
    start({{"a.mp3", 1}, {"b.mp3", 1}});
    EXPECT_EQ(b.list.column(2), (std::vector<std::string>{"手动播放", "自动播放"}));
    b.list.setCurrentRow(1);
    b.app.onMenuSelected(Name::manualPlayItem);
    EXPECT_EQ(b.files.contents("/music/SYSMP3.INI"), "[MP3]\r\na.mp3=1\r\nb.mp3=1\r\n");
    // The fake looks up contents by exact spelling, so a second file written under the lower-case
    // name would be found here.
    EXPECT_EQ(b.files.contents("/music/sysmp3.ini"), std::nullopt) << "no second file";
}

// A file that is there but cannot be read must not be treated as missing: writing a fresh one
// would lose the marks it holds. The start reports it, the rows fall back to automatic, and a
// later mark is refused without a write.
TEST_F(PlayModesTest, AnUnreadableSettingsFileIsSaidAndNeverWritten) {
    struct Case {
        const char* what;
        std::function<void(fake::FakeBackend&)> spoil;
        std::string status;
    };
    const Case cases[] = {
        {"no read permission",
         [](fake::FakeBackend& f) { f.files.makeUnreadable("/music/sysmp3.ini"); },
         "就绪！ 演出检查：1 个问题 | 设置文件无法读取"},
        {"and a key taken",
         [](fake::FakeBackend& f) {
             f.files.makeUnreadable("/music/sysmp3.ini");
             f.hotKeys.holdElsewhere(platform::KeyCode::Up);
         },
         "就绪！ 演出检查：2 个问题 | 设置文件无法读取 | ↑ 被占用"},
        {"a folder of that name",
         [](fake::FakeBackend& f) {
             // The file has to go first, as the folder takes its very name.
             f.files.removeFile("/music/sysmp3.ini");
             f.files.addFolder("/music", "sysmp3.ini");
         },
         "就绪！ 演出检查：1 个问题 | 设置文件无法读取"},
    };
    for (const auto& c : cases) {
        fake::FakeBackend f;
        f.files.addFile("/music", "sysmp3.ini", "[MP3]\r\na.mp3=1\r\n");
        f.addSong("a.mp3", 1);
        // Applied before the start, since it is the first read of the file that has to fail.
        c.spoil(f);
        f.create();
        EXPECT_EQ(testing_support::startReport(f), c.status) << c.what;
        // The file says manual for a.mp3; the row shows automatic because that entry could not be
        // read.
        EXPECT_EQ(f.list.cell(0, 2), "自动播放") << c.what;
        const int writes = f.files.writes();
        f.list.setCurrentRow(0);
        f.app.onMenuSelected(Name::manualPlayItem);
        EXPECT_EQ(f.label.text(), "模式未保存：a.mp3") << c.what;
        EXPECT_EQ(f.files.writes(), writes) << c.what;
    }
}

TEST_F(PlayModesTest, WritesCutShortLeaveNothingAfterTheNextStart) {
    b.files.addFile("/music", "sysmp3.ini", "[MP3]\r\n\r\n");
    // Names a write in progress leaves behind if it is cut short: the settings file's name,
    // ".tmp", a number, a dash and a number, with nothing after it.
    const std::vector<std::string> leftovers = {"sysmp3.ini.tmp4711-0", "sysmp3.ini.tmp1-12"};
    // Near misses that must survive the cleanup: no number at all, no dash, no second number, a
    // letter for the first number, something after the second, another file's name, and another
    // ending.
    const std::vector<std::string> kept = {
        "sysmp3.ini.tmp",        "sysmp3.ini.tmp12", "sysmp3.ini.tmp1-", "sysmp3.ini.tmpx-1",
        "sysmp3.ini.tmp1-2.mp3", "other.ini.tmp1-2", "sysmp3.ini.bak"};
    for (const auto& name : leftovers) b.files.addFile("/music", name, "[MP3]\r\n");
    for (const auto& name : kept) b.files.addFile("/music", name, "x");
    start({});
    std::vector<std::string> expected = {"sysmp3.ini"};
    // The names are expected in the order the files were added, with the two leftovers gone.
    expected.insert(expected.end(), kept.begin(), kept.end());
    EXPECT_EQ(b.files.namesIn("/music/"), expected);
}

TEST_F(PlayModesTest, TheCheckMarkShowsTheSelectedSongsMode) {
    b.files.addFile("/music", "sysmp3.ini", "[MP3]\r\nb.mp3=1\r\nc.mp3=2\r\n");
    start({{"a.mp3", 1}, {"b.mp3", 1}, {"c.mp3", 1}});
    struct Case {
        int row;
        bool automatic, manual;
    };
    // Rows are visited more than once, so a check mark left over from the previous popup would
    // show. The value 2 of c.mp3 is neither mode, and row -1 means no selection; both leave the
    // two items unchecked.
    const Case cases[] = {{0, true, false},   {1, false, true}, {2, false, false},
                          {-1, false, false}, {1, false, true}, {0, true, false}};
    for (const auto& c : cases) {
        b.list.setCurrentRow(c.row);
        const int popups = b.menu.popups();
        b.app.onListRightClick();
        EXPECT_EQ(b.menu.isChecked(Name::autoPlayItem), c.automatic) << c.row;
        EXPECT_EQ(b.menu.isChecked(Name::manualPlayItem), c.manual) << c.row;
        EXPECT_EQ(b.menu.popups(), popups + 1);
    }
}

TEST_F(PlayModesTest, WithoutASelectedRowTheModeItemsAreGreyed) {
    start({{"a.mp3", 1}});
    b.list.setCurrentRow(-1);
    b.app.onListRightClick();
    EXPECT_FALSE(b.menu.isEnabled(Name::autoPlayItem));
    EXPECT_FALSE(b.menu.isEnabled(Name::manualPlayItem));
    EXPECT_TRUE(b.menu.isEnabled(Name::playItem)) << "a play without a row plays the first";
    // The items must come back as well: a greyed state kept from the last popup would lock them
    // for good.
    b.list.setCurrentRow(0);
    b.app.onListRightClick();
    EXPECT_TRUE(b.menu.isEnabled(Name::autoPlayItem));
    EXPECT_TRUE(b.menu.isEnabled(Name::manualPlayItem));
}

TEST_F(PlayModesTest, ARowStillAtItsScanValueIsNotChecked) {
    b.addSong("a.mp3", 1);
    b.list.insertRow(0, "a.mp3");
    // The row is put in by hand and no start is run, so the column holds "0" and not the text of a
    // mode. Although 0 in the file means automatic, this cell must not be taken for it.
    b.list.setCell(0, 2, "0");
    b.list.setCurrentRow(0);
    b.app.onListRightClick();
    EXPECT_FALSE(b.menu.isChecked(Name::autoPlayItem));
    EXPECT_FALSE(b.menu.isChecked(Name::manualPlayItem));
}

}  // namespace
}  // namespace melodane
