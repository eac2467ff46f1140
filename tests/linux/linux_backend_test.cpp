// What the Linux backend adds beyond the shared contract: the program on the real window from
// start to close, key presses from the X server, lock keys and auto-repeat, files that are
// not what they seem, and a timer that keeps its schedule.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <xcb/xtest.h>

#include <X11/keysym.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <random>
#include <thread>

#include "platform/linux/linux_backend.h"
#include "platform/linux/linux_collator.h"
#include "platform/linux/startup.h"
#include "platform/linux/unique_fd.h"
#include "platform/linux/xcb_hot_keys.h"
#include "tests/linux/linux_contract_backend.h"
#include "tests/linux/linux_test_support.h"

namespace melodane::linux_backend {
namespace {

// A round trip to the X server: every request sent before it has been handled.
void syncWith(xcb_connection_t* c) {
    // X answers the requests of one connection in order, so waiting for any reply proves that
    // everything sent earlier on c was handled. The focus itself is not used. The reply belongs to
    // the caller and is freed with std::free. This orders nothing that other connections have
    // sent.
    const std::unique_ptr<xcb_get_input_focus_reply_t, void (*)(void*)> reply(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr), &std::free);
}

namespace fs = std::filesystem;
using testing::fixture;
using testing::readRaw;
using testing::runEventLoop;
using testing::runEventLoopUntil;
using testing::ScopedEnv;
using testing::TempFolders;
using testing::writeRaw;

// ---------------------------------------------------------------- the program on the window

TEST(LinuxProgram, StartsFillsTheListInNaturalOrderAndReleasesTheKeysOnClose) {
    // The files hold a single x, so the list is built from names alone. Of the four names,
    // notes.txt must stay out and 1 Einzug.MP3 must come in despite its capitals, which leaves
    // three rows. Natural order puts 2 before 10, where a plain comparison of characters would put
    // 10 first.
    TempFolders folders;
    const std::string dir = folders.make();
    for (const char* name : {"10 Auszug.mp3", "2 Rede.mp3", "1 Einzug.MP3", "notes.txt"}) {
        writeRaw(dir + "/" + name, "x");
    }
    // Only 2 Rede.mp3 has an entry. The value 1 shows as 手动播放 in the mode column, and a song with
    // no entry shows as 自动播放. The copy of the file read next is compared again after the window
    // has closed.
    writeRaw(dir + "/sysmp3.ini", "[MP3]\r\n2 Rede.mp3=1\r\n\r\n");
    const std::string settingsBefore = *readRaw(dir + "/sysmp3.ini");

    LinuxBackend backend(dir);
    App app(backend.platform());
    backend.window().bind(&app);
    ASSERT_TRUE(backend.window().create());

    auto& list = backend.window().songList();
    ASSERT_EQ(list.rowCount(), 3);
    const std::vector<std::array<std::string, 3>> expected = {
        {"1 Einzug.MP3", dir + "/1 Einzug.MP3", "自动播放"},
        {"2 Rede.mp3", dir + "/2 Rede.mp3", "手动播放"},
        {"10 Auszug.mp3", dir + "/10 Auszug.mp3", "自动播放"},
    };
    for (int row = 0; row < 3; ++row) {
        // Column 0 is the file name, 1 the full path and 2 the play mode. The name keeps the
        // spelling it has on disk.
        for (int column = 0; column < 3; ++column) {
            EXPECT_EQ(list.cell(row, column), expected[row][column]) << row << "," << column;
        }
    }
    EXPECT_EQ(backend.window().windowTitle().toStdString(), "Melodane");
    EXPECT_EQ(backend.window().statusLabel().text(), "就绪！");

    // Without an X server there are no hot keys, yet the program must still start, fill its list
    // and close. The value is kept so that the check after closing is made only if the keys were
    // held before.
    const bool keysAvailable = backend.hotKeys().available();
    if (keysAvailable) {
        EXPECT_NE(app.hotKeys().idOf(Operation::PlayStop), 0);
        // Held: another client cannot have them now.
        const XcbConnection other = connectToDisplay();
        // The grab is tried from a second connection because X refuses a key only when a different
        // client holds it. A repeated grab by the holder itself would succeed and prove nothing.
        KeyGrabber grabber(other.get());
        EXPECT_FALSE(grabber.grab(grabber.keycodesOf(XK_Right)));
    }

    backend.window().close();
    EXPECT_FALSE(backend.window().isVisible());
    if (keysAvailable) {
        const XcbConnection other = connectToDisplay();
        KeyGrabber grabber(other.get());
        EXPECT_TRUE(grabber.grab(grabber.keycodesOf(XK_Right))) << "released on close";
    }
    EXPECT_EQ(readRaw(dir + "/sysmp3.ini"), settingsBefore) << "nothing written at shut-down";
    // The app is declared after the backend and is therefore destroyed first. Unbinding here keeps
    // the window from holding a pointer to an App that no longer exists while the backend is taken
    // down. The other tests that bind an App end the same way.
    backend.window().bind(nullptr);
}

// The tree gets the rows in batches while they come in; a row selected meanwhile stays the
// selected one.
TEST(LinuxProgram, ARowSelectedWhileRowsComeInStaysSelected) {
    LinuxBackend backend(executableFolder());
    auto& list = backend.window().songList();
    // The list puts each name in its sorted place whatever row is asked for. After b and d the
    // rows are b, d, so row 1 is d. Adding a and c gives a, b, c, d, and the selection has to
    // follow d from row 1 to row 3.
    list.insertRow(0, "b.mp3");
    list.insertRow(0, "d.mp3");
    list.setCurrentRow(1);
    list.insertRow(0, "a.mp3");
    list.insertRow(0, "c.mp3");
    EXPECT_EQ(list.currentRow(), 3);
    EXPECT_EQ(list.cell(list.currentRow(), 0), "d.mp3");
    // The tree widget must hold all four rows by the time it is read here, with none still waiting
    // in a batch.
    EXPECT_EQ(backend.window().tree().topLevelItemCount(), 4);
}

// Sets the C library's locale variables for one test and puts back what was there.
class LocaleVariables {
public:
    // An unset variable is saved as nullopt and an empty one as an empty string, because the cases
    // of the test tell the two apart. The value is copied into a string at once, since the pointer
    // from getenv may not survive a later setenv.
    LocaleVariables() {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    // Restoring in the destructor also covers a test that leaves early through a failed ASSERT.
    // Otherwise the locale set here would change the sorting in the tests that run after it.
    ~LocaleVariables() {
        for (const auto& [name, value] : saved_) set(name, value ? value->c_str() : nullptr);
    }
    LocaleVariables(const LocaleVariables&) = delete;
    LocaleVariables& operator=(const LocaleVariables&) = delete;
    // A null value removes the variable, while an empty string leaves it set but empty. The last
    // argument of setenv lets it overwrite a value that is already there.
    static void set(const char* name, const char* value) {
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    static constexpr const char* kNames[] = {"LC_ALL", "LC_COLLATE", "LANG"};

private:
    // The name pointers refer to the literals in kNames, which live as long as the program, so
    // only the values need a copy.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(LinuxProgram, ListsTheNamesInTheOrderOfTheCollationLocale) {
    // Declared first and so destroyed last: the variables are put back only after the backend and
    // the window built under the changed locale are gone.
    LocaleVariables restore;
    struct Case {
        const char* all;
        const char* collate;
        const char* lang;
        const char* locale;
    };
    // The first variable that is set and not empty decides, in the order LC_ALL, LC_COLLATE, LANG.
    // What follows a dot or an at sign is cut, so de_DE.UTF-8@euro gives de_DE. C and POSIX give
    // an empty name and do not fall through: LC_COLLATE=C.UTF-8 wins over LANG=zh_CN.UTF-8.
    const Case cases[] = {
        {nullptr, nullptr, "zh_CN.UTF-8", "zh_CN"},
        {nullptr, "fr_FR.UTF-8", "zh_CN", "fr_FR"},
        {"de_DE.UTF-8@euro", "fr_FR", "zh_CN", "de_DE"},
        {"", "", "zh_CN.GB18030", "zh_CN"},
        {nullptr, "C.UTF-8", "zh_CN.UTF-8", ""},
        {"POSIX", nullptr, nullptr, ""},
        {nullptr, nullptr, nullptr, ""},
    };
    // Each round writes all three variables, with null removing one, so nothing carries over from
    // the case before.
    for (const auto& c : cases) {
        LocaleVariables::set("LC_ALL", c.all);
        LocaleVariables::set("LC_COLLATE", c.collate);
        LocaleVariables::set("LANG", c.lang);
        EXPECT_EQ(LinuxCollator::userLocale(), c.locale) << c.locale;
    }

    // LANG names another language than LC_COLLATE, so the expected order can only come from the
    // collation variable. These are set before the backend is made, so that the whole start sees
    // them.
    LocaleVariables::set("LC_ALL", nullptr);
    LocaleVariables::set("LC_COLLATE", "zh_CN.UTF-8");
    LocaleVariables::set("LANG", "en_US.UTF-8");
    TempFolders folders;
    const std::string dir = folders.make();
    for (const char* name :
         {"张三.mp3", "王五.mp3", "李四.mp3", "安静.mp3", "10 安静.mp3", "2 张三.mp3"}) {
        writeRaw(dir + "/" + name, "x");
    }
    LinuxBackend backend(dir);
    App app(backend.platform());
    backend.window().bind(&app);
    ASSERT_TRUE(backend.window().create());
    std::vector<std::string> order;
    // The expected order is by pinyin: an, li, wang, zhang. Plain code points would put 张 (U+5F20)
    // before 李 (U+674E) and 王 (U+738B), so the test tells the two apart. Names that begin with a
    // number come first, and 2 stands before 10.
    auto& list = backend.window().songList();
    order.reserve(static_cast<size_t>(list.rowCount()));
    for (int row = 0; row < list.rowCount(); ++row) order.push_back(list.cell(row, 0));
    EXPECT_EQ(order, (std::vector<std::string>{"2 张三.mp3", "10 安静.mp3", "安静.mp3", "李四.mp3",
                                               "王五.mp3", "张三.mp3"}));
    backend.window().close();
    backend.window().bind(nullptr);
}

// Searches depth first, comparing an item's own caption before going into its submenu, so items
// nested under 操作 are found from the root. The caption must match exactly. The result is null when
// nothing matches, and callers that go on to use the pointer should assert it first.
QAction* menuAction(QMenu& menu, const std::string& caption) {
    for (QAction* action : menu.actions()) {
        if (action->text().toStdString() == caption) return action;
        if (action->menu() != nullptr) {
            if (QAction* inner = menuAction(*action->menu(), caption)) return inner;
        }
    }
    return nullptr;
}

// What Qt sends on a right-click, or on the Menu key for the widget with the focus.
void contextMenuEvent(QWidget& target, QContextMenuEvent::Reason reason) {
    // sendEvent delivers before it returns, so the event may live on the stack and a caller can
    // check the menu on the next line without running the event loop.
    QContextMenuEvent event(reason, QPoint(10, 10), target.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(&target, &event);
}

// The menu remembers the row it was opened on, and its mode items write that row to the settings
// file. Each step below therefore compares the exact bytes of the file as well as the column
// shown. The songs are not playable, which the last part uses to see a failed play reported.
TEST(LinuxProgram, RightClickMenuAndButtonsReachTheLogic) {
    TempFolders folders;
    const std::string dir = folders.make();
    writeRaw(dir + "/b.mp3", "not a song");
    writeRaw(dir + "/a.mp3", "not a song");
    LinuxBackend backend(dir);
    App app(backend.platform());
    MainWindow& window = backend.window();
    window.bind(&app);
    ASSERT_TRUE(window.create());
    window.songList().setCurrentRow(0);
    QWidget& rows = *window.tree().viewport();

    // Keys and the header do not open it.
    contextMenuEvent(window.tree(), QContextMenuEvent::Keyboard);
    contextMenuEvent(rows, QContextMenuEvent::Keyboard);
    contextMenuEvent(*window.tree().header()->viewport(), QContextMenuEvent::Mouse);
    EXPECT_FALSE(window.menu().root().isVisible());

    // The event goes to the viewport of the tree, where the rows are drawn. The header's viewport
    // and keyboard events were shown above to open nothing.
    contextMenuEvent(rows, QContextMenuEvent::Mouse);
    QAction* automatic = menuAction(window.menu().root(), "自动播放");
    ASSERT_NE(automatic, nullptr);
    EXPECT_TRUE(window.menu().root().isVisible());
    EXPECT_TRUE(automatic->isChecked()) << "a song without an entry plays automatically";
    window.menu().root().hide();

    QAction* manual = menuAction(window.menu().root(), "手动播放");
    ASSERT_NE(manual, nullptr);
    manual->trigger();
    // The expected bytes pin the form of the file: CRLF line ends, the section first, the new
    // entry after the last one in it, and the blank line kept at the end. A song's first mark adds
    // one line and touches nothing else.
    EXPECT_EQ(readRaw(dir + "/sysmp3.ini"), std::string("[MP3]\r\na.mp3=1\r\n\r\n"));
    EXPECT_EQ(window.songList().cell(0, 2), "手动播放");
    EXPECT_EQ(window.songList().cell(1, 2), "自动播放");
    contextMenuEvent(rows, QContextMenuEvent::Mouse);
    EXPECT_FALSE(automatic->isChecked());
    EXPECT_TRUE(manual->isChecked()) << "a manual song shows its mark";
    window.menu().root().hide();

    // The selection moves on while the menu is open, as an automatic hand-over moves it: the
    // mode item still marks the row that was right-clicked.
    window.songList().setCurrentRow(1);  // the right button's press selects the row
    contextMenuEvent(rows, QContextMenuEvent::Mouse);
    ASSERT_TRUE(window.menu().root().isVisible());
    // The menu was opened on row 1 and the selection now goes to row 0. The trigger that follows
    // must write b.mp3, the row clicked, and not a.mp3, the row selected.
    window.songList().setCurrentRow(0);
    manual->trigger();
    window.menu().root().hide();
    EXPECT_EQ(readRaw(dir + "/sysmp3.ini"), std::string("[MP3]\r\na.mp3=1\r\nb.mp3=1\r\n\r\n"));
    // The menu was hidden, so its remembered row no longer counts and the selected row 0 is used.
    // The entry for a.mp3 becomes 0 in place; it is not deleted.
    automatic->trigger();  // not from a menu opened anew: the selected row
    EXPECT_EQ(readRaw(dir + "/sysmp3.ini"), std::string("[MP3]\r\na.mp3=0\r\nb.mp3=1\r\n\r\n"));

    // findChildren returns the buttons in the order they were added to the window, and the first
    // is play. The caption is asserted right after, so a change in that order fails here and not
    // in some later check.
    auto* play = window.findChildren<QPushButton*>().front();
    ASSERT_EQ(play->text().toStdString(), "播放(→)");
    play->click();  // a file that does not play: said so, and the chain goes on
    EXPECT_EQ(window.statusLabel().text(), "无法播放：a.mp3");
    EXPECT_EQ(play->text().toStdString(), "播放") << "nothing plays";
    EXPECT_EQ(window.timer().interval(), 1000);
    window.close();
    window.bind(nullptr);
}

// Runs the event loop until `done` holds, for at most `milliseconds`.
template <typename Done>
bool runUntil(Done done, int milliseconds) {
    // The condition is tested before any waiting and once more when the time is used up, so one
    // that holds already costs nothing. The time is counted in slices of 20 ms asked for, not read
    // from a clock: 3000 allows 150 slices, which may take longer on a busy machine.
    for (int waited = 0; !done(); waited += 20) {
        if (waited >= milliseconds) return false;
        runEventLoop(20);
    }
    return true;
}

// Draws the widget into a picture of its own, so the comparison does not depend on what covers the
// window on the screen. QImage is used because its pixels can be read one by one.
QImage grabbed(QWidget& widget) { return widget.grab().toImage(); }

// The columns where two pictures of the same size differ; nothing when they are the same.
std::optional<std::pair<int, int>> differingColumns(const QImage& a, const QImage& b) {
    // Keeps the leftmost and the rightmost column with a difference. If only columns 40 and 52
    // differ, the result is 40 and 52, although those between are equal. One differing pixel
    // settles a column, hence the break. The pictures must be the same size, as b is read at the
    // coordinates of a.
    std::optional<std::pair<int, int>> span;
    for (int x = 0; x < a.width(); ++x) {
        for (int y = 0; y < a.height(); ++y) {
            if (a.pixel(x, y) == b.pixel(x, y)) continue;
            if (!span) span.emplace(x, x);
            span->second = x;
            break;
        }
    }
    return span;
}

// Three ways to give a key are covered: F9 and PageDown replace the default, an empty
// KeyPauseContinue leaves the button without any key in its caption, and the fourth button, which
// has no line in the file, keeps its default ↑.
TEST(LinuxProgram, TheButtonsNameTheKeysTheSettingsFileGives) {
    TempFolders folders;
    const std::string dir = folders.make();
    writeRaw(dir + "/a.mp3", "not a song");
    writeRaw(dir + "/sysmp3.ini",
             "[MP3]\r\n\r\n[Melodane]\r\nKeyPlayStop=F9\r\nKeyPauseContinue=\r\n"
             "KeyNext=PageDown\r\n");
    LinuxBackend backend(dir);
    App app(backend.platform());
    MainWindow& window = backend.window();
    window.bind(&app);
    ASSERT_TRUE(window.create());
    std::vector<std::string> captions;
    for (const auto* button : window.findChildren<QPushButton*>())
        captions.push_back(button->text().toStdString());
    EXPECT_EQ(captions,
              (std::vector<std::string>{"播放(F9)", "暂停", "下一首(PageDown)", "上一首(↑)"}));
    window.close();
    window.bind(nullptr);
}

TEST(LinuxProgram, TheStatusLineNamesThePlayingSongAndAlwaysShowsItsTime) {
    TempFolders folders;
    const std::string dir = folders.make();
    // The name is built to an exact length. It starts with 2 characters and grows by 11 at a time
    // to 101, is cut to 96, and the ending makes it 100. The leading 3 sorts it after the other
    // two songs.
    std::string longName = "3 ";
    while (longName.size() < 96) longName += "Festmarsch ";
    longName.resize(96);
    longName += ".mp3";
    ASSERT_EQ(longName.size(), 100u);
    for (const std::string& name : {std::string("1 a.mp3"), std::string("2 b.mp3"), longName}) {
        writeRaw((dir + '/').append(name), *readRaw(fixture("tone3s.mp3")));
    }
    LinuxBackend backend(dir);
    App app(backend.platform());
    MainWindow& window = backend.window();
    window.bind(&app);
    ASSERT_TRUE(window.create());
    // The text of the label and its accessible name are read together, because the drawn line may
    // be shortened while both of these must keep the full text.
    auto& label = *window.findChild<QLabel*>();
    const auto shown = [&] {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&label);
        return std::pair(label.text().toStdString(),
                         accessible ? accessible->text(QAccessible::Name).toStdString() : "");
    };

    // Row 0 is started and row 1 selected afterwards. From here the playing song and the selected
    // one differ, so a status line that followed the selection would name 2 b.mp3 and fail.
    window.songList().setCurrentRow(0);
    app.onClicked(Name::playStopButton);
    window.songList().setCurrentRow(1);
    ASSERT_TRUE(runUntil([&] { return label.text().endsWith("00:02"); }, 3000))
        << label.text().toStdString();
    const std::string playing = "正在播放：1 a.mp3   00:02";
    EXPECT_EQ(window.statusLabel().text(), playing) << "the song that plays, not the selected";
    EXPECT_EQ(shown(), std::pair(playing, playing));

    app.onClicked(Name::nextButton);  // the next row after the selected one: the long name
    const std::string whole = "正在播放：" + longName + "   00:03";
    ASSERT_EQ(window.statusLabel().text(), whole);
    EXPECT_EQ(shown(), std::pair(whole, whole)) << "read back whole, though drawn elided";
    // A precondition of the picture test below: unless the full text is wider than the label,
    // nothing would be shortened and the place of the time would prove nothing.
    ASSERT_GT(label.fontMetrics().horizontalAdvance(label.text()), label.width())
        << "the name is long enough to push the time out";
    // No event loop has run since the text was checked, so this picture still shows 00:03. The
    // second one is taken at 00:02 with the same name in front of it.
    const QImage before = grabbed(label);
    ASSERT_TRUE(runUntil([&] { return label.text().endsWith("00:02"); }, 3000));
    const QImage after = grabbed(label);
    ASSERT_EQ(before.size(), after.size());
    // Only the time changed, so the columns that changed are where it is drawn.
    const auto time = differingColumns(before, after);
    ASSERT_TRUE(time.has_value()) << "the time is not drawn inside the label";
    // The leftmost changed column must lie in the right half. Had the time been pushed past the
    // edge, no column would differ at all, and the assertion above would already have failed.
    EXPECT_GT(time->first, before.width() / 2) << "the time sits at the label's end";
    EXPECT_LT(time->second, before.width());
    window.close();
    window.bind(nullptr);
}

// The scan lets pending events through, so a close can arrive while create() is still running. It
// must end the scan early, make create() return false and leave no window and no registered key
// behind. The settings file with its empty section is there all the same.
TEST(LinuxProgram, ClosingTheWindowDuringTheScanStopsItAndClosesAfterCreation) {
    TempFolders folders;
    const std::string dir = folders.make();
    for (int i = 0; i < 50; ++i) writeRaw(dir + "/" + std::to_string(i) + ".mp3", "x");

    LinuxBackend backend(dir);
    App app(backend.platform());
    backend.window().bind(&app);
    // Arrives with the first pending messages the scan lets through.
    QTimer::singleShot(0, &backend.window(), [&] { backend.window().close(); });
    EXPECT_FALSE(backend.window().create());
    EXPECT_TRUE(app.creationAborted());
    EXPECT_FALSE(backend.window().isVisible());
    // Fewer than the 50 files on disk are listed, which shows that the scan stopped and did not
    // merely hide a finished list.
    EXPECT_LT(backend.window().songList().rowCount(), 50);
    EXPECT_EQ(app.hotKeys().idOf(Operation::PlayStop), 0) << "no key registered after an abort";
    EXPECT_EQ(readRaw(dir + "/sysmp3.ini"), std::string("[MP3]\r\n\r\n"));
    backend.window().bind(nullptr);
}

// Qt draws a progress bar whose minimum equals its maximum as a moving busy bar. A maximum of 0
// comes up when the length is not known, so the range of the widget must stay open even then, with
// the value held at 0.
TEST(LinuxProgram, ProgressBarIsNeverABusyIndicator) {
    LinuxBackend backend(executableFolder());
    auto& bar = backend.window().progress();
    const auto* widget = backend.window().findChild<QProgressBar*>();
    ASSERT_NE(widget, nullptr);
    struct Case {
        int maximum, position, shownValue;
    };
    // A position beyond the maximum is held at it: 20 of 10 shows 10. All cases run on the same
    // bar, so the step from a maximum of 0 to one of 10 is tested too, and the maximum must be set
    // before the position it limits.
    for (const Case& c : {Case{0, 0, 0}, Case{0, 5, 0}, Case{10, 20, 10}, Case{10, 3, 3}}) {
        bar.setMaximum(c.maximum);
        bar.setPosition(c.position);
        EXPECT_LT(widget->minimum(), widget->maximum()) << c.maximum;
        EXPECT_EQ(widget->value(), c.shownValue) << c.maximum << "/" << c.position;
    }
}

// The path stays in column 1 for the code that reads cells, while the user sees only the name and
// the mode. Hiding the column keeps the indexes 0, 1 and 2 as the other tests use them.
TEST(LinuxProgram, PathColumnIsPresentButHidden) {
    LinuxBackend backend(executableFolder());
    const QTreeWidget& tree = backend.window().tree();
    EXPECT_EQ(tree.columnCount(), 3);
    EXPECT_FALSE(tree.isColumnHidden(0));
    EXPECT_TRUE(tree.isColumnHidden(1));
    EXPECT_FALSE(tree.isColumnHidden(2));
    EXPECT_EQ(tree.headerItem()->text(1).toStdString(), "路径");
}

TEST(LinuxProgram, CellsKeepBytesThatAreNotUtf8) {
    LinuxBackend backend(executableFolder());
    auto& list = backend.window().songList();
    // The byte E9 followed by a dot is not valid UTF-8. Linux allows such file names, and a trip
    // through plain Unicode text would replace the byte and leave a path that names no file. What
    // comes back from a cell must equal what was put in, byte for byte.
    const std::string latin1Name = "caf\xe9.mp3";
    const int row = list.insertRow(0, latin1Name);
    list.setCell(row, 1, "/music/" + latin1Name);
    EXPECT_EQ(list.cell(row, 0), latin1Name);
    EXPECT_EQ(list.cell(row, 1), "/music/" + latin1Name);
}

// ---------------------------------------------------------------- hot keys from the X server

class FakeKeyboard {
public:
    // The connection is borrowed and must outlive this object. The KeyGrabber is used here only to
    // look up keycodes; this class grabs no key.
    explicit FakeKeyboard(xcb_connection_t* c) : c_(c), keys_(c) {}
    // A keysym may sit on several keys, and the first is pressed. If the keyboard map has none for
    // it, at() throws, so the test fails instead of pressing a wrong key.
    xcb_keycode_t code(xcb_keysym_t keysym) const { return keys_.keycodesOf(keysym).at(0); }
    void down(xcb_keysym_t keysym) { send(XCB_KEY_PRESS, keysym); }
    void up(xcb_keysym_t keysym) { send(XCB_KEY_RELEASE, keysym); }
    void tap(xcb_keysym_t keysym) {
        down(keysym);
        up(keysym);
    }

private:
    // The event is made inside the X server and passes through its grabs as a real key would.
    // Waiting for the server after each one keeps presses and releases in the order sent and puts
    // them ahead of whatever the test does next.
    void send(uint8_t type, xcb_keysym_t keysym) {
        xcb_test_fake_input(c_, type, code(keysym), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_aux_sync();
    }
    void xcb_aux_sync() { syncWith(c_); }
    xcb_connection_t* c_;
    KeyGrabber keys_;
};

class HotKeyPresses : public ::testing::Test {
protected:
    void SetUp() override {
        // The hot keys and the fake keyboard use two connections, so the presses come from
        // outside, as from a user. A skip here ends the test before its body runs.
        if (!hotKeys_.available()) GTEST_SKIP() << "no X server";
        input_ = connectToDisplay();
        keyboard_.emplace(input_.get());
        hotKeys_.onPressed = [this](int id) { pressed_.push_back(id); };
    }
    // Runs the event loop until `count` presses have come, or 5 s; every press that came.
    std::vector<int> presses(size_t count) {
        for (int i = 0; i < 100 && pressed_.size() < count; ++i) runEventLoop(50);
        // The exchange empties the list, so the next call reports only what came after this one.
        // Since the wait ends at the count asked for, a surplus press that arrives later goes
        // unseen here. Tests that must prove a key did nothing use pressesUntil with a second key
        // as the end mark.
        return std::exchange(pressed_, {});
    }
    // Runs the event loop until the press of `id` has come, or 5 s; every press that came.
    // Events keep their order, so what an earlier key brought has come before it.
    std::vector<int> pressesUntil(int id) {
        // The key waited for serves as a marker. It is pressed last, and once its id has come,
        // every earlier key has either reported or never will. That proves an absence without
        // waiting out a fixed time.
        const auto seen = [&] { return std::find(pressed_.begin(), pressed_.end(), id); };
        for (int i = 0; i < 100 && seen() == pressed_.end(); ++i) runEventLoop(50);
        return std::exchange(pressed_, {});
    }

    XcbHotKeys hotKeys_;
    // Must stand before keyboard_, which holds the raw connection: members are destroyed in
    // reverse, so the keyboard goes first.
    XcbConnection input_;
    std::optional<FakeKeyboard> keyboard_;
    std::vector<int> pressed_;
};

TEST_F(HotKeyPresses, EachPressReachesItsIdOnce) {
    ASSERT_TRUE(hotKeys_.registerKey(33001, KeyCode::Right));
    ASSERT_TRUE(hotKeys_.registerKey(33004, KeyCode::Down));
    keyboard_->tap(XK_Right);
    keyboard_->tap(XK_Down);
    keyboard_->tap(XK_Right);
    EXPECT_EQ(presses(3), (std::vector<int>{33001, 33004, 33001}));
    // Left has no id and must bring nothing. Down follows as the marker, so a list holding only
    // 33004 proves it. The same pattern shows below that Right is silent once it is unregistered.
    keyboard_->tap(XK_Left);  // not registered
    keyboard_->tap(XK_Down);
    EXPECT_EQ(pressesUntil(33004), std::vector<int>{33004});
    hotKeys_.unregisterKey(33001);
    keyboard_->tap(XK_Right);
    keyboard_->tap(XK_Down);
    EXPECT_EQ(pressesUntil(33004), std::vector<int>{33004});
    hotKeys_.unregisterKey(33004);
}

// The server reports a held key as press after press. For an ordinary id only the first may count,
// and the next real press after a release must count again, which the second half of the test
// checks.
TEST_F(HotKeyPresses, AHeldKeyRunsOnceWhateverItsAutoRepeat) {
    ASSERT_TRUE(hotKeys_.registerKey(33001, KeyCode::Right));
    ASSERT_TRUE(hotKeys_.registerKey(33004, KeyCode::Down));
    keyboard_->down(XK_Right);
    runEventLoop(1500);  // well past the server's auto-repeat delay
    keyboard_->up(XK_Right);
    keyboard_->tap(XK_Down);  // comes after the release, so Right is up once it is here
    EXPECT_EQ(pressesUntil(33004), (std::vector<int>{33001, 33004}));
    keyboard_->tap(XK_Right);
    EXPECT_EQ(presses(1), std::vector<int>{33001}) << "the next press counts again";
    hotKeys_.unregisterKey(33001);
    hotKeys_.unregisterKey(33004);
}

TEST_F(HotKeyPresses, AHeldKeyOfALevelStepRunsOnEveryRepeat) {
    // Repeating belongs to the id and not to the key: the same F6 registered later under 33008
    // must run once again. It is set before the id is registered.
    hotKeys_.repeatWhileHeld(33007);
    ASSERT_TRUE(hotKeys_.registerKey(33007, KeyCode::F6));
    ASSERT_TRUE(hotKeys_.registerKey(33004, KeyCode::Down));
    keyboard_->down(XK_F6);
    runEventLoop(1500);  // well past the server's auto-repeat delay
    keyboard_->up(XK_F6);
    keyboard_->tap(XK_Down);
    const std::vector<int> got = pressesUntil(33004);
    // The exact number depends on the repeat rate of the server, so the test asks only for more
    // than three in a second and a half.
    EXPECT_GT(std::count(got.begin(), got.end(), 33007), 3) << "the repeats run too";
    hotKeys_.unregisterKey(33007);
    ASSERT_TRUE(hotKeys_.registerKey(33008, KeyCode::F6));
    keyboard_->down(XK_F6);
    runEventLoop(1500);
    keyboard_->up(XK_F6);
    keyboard_->tap(XK_Down);
    EXPECT_EQ(pressesUntil(33004), (std::vector<int>{33008, 33004})) << "another id, once";
    hotKeys_.unregisterKey(33008);
    hotKeys_.unregisterKey(33004);
}

// The X server matches a grab against the exact state of the modifiers, and a lock that is on
// counts as one. A key grabbed without modifiers alone would go dead as soon as Num Lock is lit.
// Shift, in contrast, must make it a different key.
TEST_F(HotKeyPresses, LockKeysDoNotMatterButOtherModifiersDo) {
    ASSERT_TRUE(hotKeys_.registerKey(33001, KeyCode::Right));
    ASSERT_TRUE(hotKeys_.registerKey(33004, KeyCode::Down));
    // Each lock is tapped twice, on and off, which leaves the keyboard as it was found for the
    // next round and the next test.
    for (const xcb_keysym_t lock : {XK_Num_Lock, XK_Caps_Lock}) {
        keyboard_->tap(lock);  // on
        keyboard_->tap(XK_Right);
        keyboard_->tap(lock);  // off again
        keyboard_->tap(XK_Down);
        EXPECT_EQ(pressesUntil(33004), (std::vector<int>{33001, 33004})) << lock;
    }
    keyboard_->down(XK_Shift_L);
    keyboard_->tap(XK_Right);
    keyboard_->up(XK_Shift_L);
    keyboard_->tap(XK_Down);
    EXPECT_EQ(pressesUntil(33004), std::vector<int>{33004}) << "Shift+Right is not the hot key";
    hotKeys_.unregisterKey(33001);
    hotKeys_.unregisterKey(33004);
}

TEST_F(HotKeyPresses, AKeyWithModifiersRunsOnlyWithExactlyThoseWhateverTheLocks) {
    // Not Ctrl+Alt+F9: the keyboard map makes that a switch to another console.
    ASSERT_TRUE(hotKeys_.registerKey(33001, Key(KeyCode::F9, platform::kCtrl | platform::kShift)));
    // The same key with and without modifiers is held under two ids at once, and neither
    // registration may shut out the other.
    ASSERT_TRUE(hotKeys_.registerKey(33002, KeyCode::F9));
    ASSERT_TRUE(hotKeys_.registerKey(33003, Key(KeyCode::PageDown, platform::kAlt)));
    // Apart in time: a release and a press of one key in the same millisecond read as a repeat.
    const auto tapF9 = [this] {
        keyboard_->tap(XK_F9);
        runEventLoop(30);
    };
    keyboard_->down(XK_Control_L);
    keyboard_->down(XK_Shift_L);
    tapF9();
    keyboard_->up(XK_Shift_L);
    tapF9();  // Ctrl alone: neither key
    keyboard_->up(XK_Control_L);
    tapF9();
    keyboard_->tap(XK_Num_Lock);
    keyboard_->down(XK_Control_L);
    keyboard_->down(XK_Shift_L);
    tapF9();
    keyboard_->up(XK_Shift_L);
    keyboard_->up(XK_Control_L);
    keyboard_->tap(XK_Num_Lock);
    // XK_Next is the X name of the PageDown key, registered above only together with Alt.
    keyboard_->tap(XK_Next);  // without Alt: not the key
    keyboard_->down(XK_Alt_L);
    keyboard_->tap(XK_Next);
    keyboard_->up(XK_Alt_L);
    // In order: Ctrl+Shift+F9 gives 33001, Ctrl+F9 nothing, F9 alone 33002, Ctrl+Shift+F9 under
    // Num Lock 33001 again, PageDown alone nothing, and Alt+PageDown 33003. The last doubles as
    // the marker that ends the wait.
    EXPECT_EQ(pressesUntil(33003), (std::vector<int>{33001, 33002, 33001, 33003}));
    for (const int id : {33001, 33002, 33003}) hotKeys_.unregisterKey(id);
}

TEST(XcbKeys, EveryKeyOfTheVocabularyHasAKeysym) {
    // A key code without a keysym could never be registered, so a code added to the vocabulary
    // without its entry in the table fails here. The samples below pin one key of each group; a
    // letter maps to the lower-case keysym, which is the one X lists for the unshifted key.
    for (int c = 1; c <= platform::kLastKeyCode; ++c) {
        EXPECT_NE(keysymOf(static_cast<KeyCode>(c)), 0u) << c;
    }
    EXPECT_EQ(keysymOf(KeyCode::Q), static_cast<xcb_keysym_t>(XK_q));
    EXPECT_EQ(keysymOf(KeyCode::F24), static_cast<xcb_keysym_t>(XK_F24));
    EXPECT_EQ(keysymOf(KeyCode::Numpad9), static_cast<xcb_keysym_t>(XK_KP_9));
    EXPECT_EQ(keysymOf(KeyCode::Digit7), static_cast<xcb_keysym_t>(XK_7));
}

TEST(HotKeysWithoutX, AreUnavailableAndTheRestRuns) {
    // Removes DISPLAY for this test only. It is declared before the keys so that they are made
    // without a display and gone before the variable comes back.
    const ScopedEnv noDisplay("DISPLAY", nullptr);
    XcbHotKeys keys;
    EXPECT_FALSE(keys.available());
    EXPECT_FALSE(keys.registerKey(33001, KeyCode::Right));
    // Unregistering an id that was never taken has to do nothing, because callers do it without
    // asking first whether keys are available.
    keys.unregisterKey(33001);
}

// ---------------------------------------------------------------- the window under X input

// The mouse of the X server, through XTEST, as a user's.
class FakeMouse {
public:
    explicit FakeMouse(xcb_connection_t* c) : c_(c) {}
    // The pointer is moved first, as a button event happens wherever the pointer is. With detail 0
    // the motion is in absolute coordinates of the root window. Button 3 is the right one, and
    // button 1 in clickAt the left.
    void rightClickAt(QPoint global) {
        xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root(),
                            static_cast<int16_t>(global.x()), static_cast<int16_t>(global.y()), 0);
        xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 3, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 3, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        syncWith(c_);
    }
    void clickAt(QPoint global) {
        xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root(),
                            static_cast<int16_t>(global.x()), static_cast<int16_t>(global.y()), 0);
        xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        syncWith(c_);
    }

private:
    // Takes the root window of the first screen, to which the global positions given by the tests
    // refer.
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root; }
    xcb_connection_t* c_;
};

bool eventually(const std::function<bool()>& done) {
    // Waits in up to 100 slices of 50 ms, about five seconds, and returns as soon as the condition
    // holds. It is tested once more at the end, so a change made by the last slice still counts.
    for (int i = 0; i < 100 && !done(); ++i) runEventLoop(50);
    return done();
}

// The real program on the X server: hot keys wired as run() wires them.
class ProgramUnderX : public ::testing::Test {
protected:
    // GoogleTest calls TearDown even when SetUp skips. If the skip comes before the backend is
    // made, TearDown finds it empty and returns; if it comes after create(), the open window is
    // closed there.
    void SetUp() override {
        input_ = connectToDisplay();
        if (!input_) GTEST_SKIP() << "no X server";
        dir_ = folders_.make();
        std::filesystem::copy_file(fixture("tone3s.mp3"), dir_ + "/1 a.mp3");
        std::filesystem::copy_file(fixture("tone3s.mp3"),
                                   dir_ + "/2 b.mp3");  // none ends meanwhile
        backend_.emplace(dir_);
        app_.emplace(backend_->platform());
        backend_->window().bind(&*app_);
        // The server reports only an id, and the App turns it into the command. The handler
        // captures this fixture, so TearDown clears it before the App goes.
        backend_->hotKeys().onPressed = [this](int id) { app_->onHotKey(id); };
        ASSERT_TRUE(backend_->window().create());
        if (!backend_->hotKeys().available()) GTEST_SKIP() << "no key grabs here";
        keyboard_.emplace(input_.get());
        mouse_.emplace(input_.get());
        // The window must be mapped where its widgets say before the mouse goes there.
        ASSERT_TRUE(eventually([&] { return backend_->window().isVisible(); }));
        runEventLoop(300);
    }
    void TearDown() override {
        if (!backend_) return;
        // An open menu holds the mouse and the keyboard, so it is hidden before the window closes.
        // The handler and the binding are dropped last, as app_ is destroyed before backend_.
        backend_->window().menu().root().hide();
        backend_->window().close();
        backend_->hotKeys().onPressed = nullptr;
        backend_->window().bind(nullptr);
    }
    // Translates a height within the rows, header not counted, into a place on the screen. The 40
    // pixels from the left put the point inside the first column.
    QPoint rowsPoint(int y) {
        return backend_->window().tree().viewport()->mapToGlobal(QPoint(40, y));
    }
    // The caption doubles as the sign of the state: 停止 while a song plays, 播放 with its key while
    // none does.
    QString playCaption() {
        return backend_->window().findChildren<QPushButton*>().front()->text();
    }

    TempFolders folders_;
    std::string dir_;
    // app_ is declared after backend_ because it is built from the backend's platform. The input
    // connection likewise stands before the keyboard and the mouse that borrow it.
    std::optional<LinuxBackend> backend_;
    std::optional<App> app_;
    XcbConnection input_;
    std::optional<FakeKeyboard> keyboard_;
    std::optional<FakeMouse> mouse_;
};

// The presses of one key that reach a widget, the server's auto-repeats among them: a filter
// installed after the widget's own ones, so that it sees each press before they take it.
class KeyPressCounter final : public QObject {
public:
    // Qt asks the filter installed last first, so the counter has to be made after the menu has
    // its own filters. It counts a single key and ignores the rest.
    KeyPressCounter(QObject& watched, int key) : key_(key) { watched.installEventFilter(this); }
    int presses() const { return presses_; }
    int releases() const { return releases_; }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        const auto type = event->type();
        if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) &&
            static_cast<QKeyEvent*>(event)->key() == key_) {
            ++(type == QEvent::KeyPress ? presses_ : releases_);
        }
        // Returning false passes the event on, so counting does not alter what the widget and its
        // own filters get to see.
        return false;
    }

private:
    int key_;
    int presses_ = 0;
    int releases_ = 0;
};

TEST_F(ProgramUnderX, ArrowKeysRunTheirCommandsWhileTheMenuIsOpen) {
    MainWindow& window = backend_->window();
    // The height of a real row is measured and its middle clicked, so the test does not depend on
    // the font or the style.
    const int rowHeight = window.tree().visualItemRect(window.tree().topLevelItem(0)).height();
    mouse_->rightClickAt(rowsPoint(rowHeight / 2));  // on the first row
    ASSERT_TRUE(eventually([&] { return window.menu().root().isVisible(); }));
    EXPECT_EQ(window.songList().currentRow(), 0) << "a right-click on a row selects it";

    keyboard_->tap(XK_Right);
    EXPECT_TRUE(eventually([&] { return playCaption().toStdString() == "停止"; }))
        << "Right plays while the menu has the keyboard";
    // Down moves the selection to row 1, which gives the held Up below a row to move away from.
    keyboard_->tap(XK_Down);
    EXPECT_TRUE(eventually([&] { return window.songList().currentRow() == 1; }));
    // Held until the server has repeated it: it still moves one song.
    const KeyPressCounter up(window.menu().root(), Qt::Key_Up);
    keyboard_->down(XK_Up);
    EXPECT_TRUE(eventually([&] { return up.presses() >= 3; })) << "the server repeats a held key";
    // A release between the repeats would be the key going up whenever Qt reads it before the
    // press that follows: on a loaded machine the next repeat ran the command again.
    EXPECT_EQ(up.releases(), 0) << "the server's repeats come without releases";
    keyboard_->up(XK_Up);
    // The server has the release already, but the filter counts it only when the event loop runs.
    // The number read here is therefore still the one from before, and the next line can wait for
    // it to grow.
    const int releases = up.releases();
    EXPECT_TRUE(eventually([&] { return up.releases() > releases; }));
    EXPECT_EQ(window.songList().currentRow(), 0) << "a held Up moves one song";
    EXPECT_TRUE(window.menu().root().isVisible()) << "the menu stays open";
    EXPECT_EQ(window.menu().root().activeAction(), nullptr) << "the arrows do not move in it";
}

TEST_F(ProgramUnderX, TheSettingsDialogFromTheMenuTakesAPressedKeyIntoTheFile) {
    MainWindow& window = backend_->window();
    mouse_->rightClickAt(rowsPoint(5));
    ASSERT_TRUE(eventually([&] { return window.menu().root().isVisible(); }));
    const QList<QAction*> items = window.menu().root().actions();
    ASSERT_GE(items.size(), 2);
    EXPECT_EQ(items.back()->text().toStdString(), "设置…") << "the last item";
    const auto operations =
        std::find_if(items.begin(), items.end(), [](QAction* a) { return a->menu() != nullptr; });
    ASSERT_NE(operations, items.end());
    ASSERT_NE(operations + 1, items.end());
    EXPECT_TRUE((*(operations + 1))->isSeparator())
        << "a separator after 操作, before the window items";
    // The item is triggered directly and the menu hidden by hand, since no real click closes it.
    // The dialog is then waited for instead of being expected at once.
    items.back()->trigger();
    window.menu().root().hide();
    ASSERT_TRUE(eventually([&] { return window.settingsDialog() != nullptr; }));
    SettingsDialog& dialog = *window.settingsDialog();
    // The dialog must be the active window as well as visible, otherwise the fake key presses
    // below would go to another window.
    ASSERT_TRUE(eventually([&] { return dialog.isVisible() && dialog.isActiveWindow(); }));
    EXPECT_NE(app_->hotKeys().idOf(Operation::PlayStop), 0)
        << "a dialog left open behind the slides keeps the keys";

    // The fields are found by object name: keyField0 belongs to PlayStop and keyField3 to the next
    // song. Renaming either breaks this test before anything is clicked.
    auto* field = dialog.findChild<QPushButton*>(QStringLiteral("keyField0"));
    auto* next = dialog.findChild<QPushButton*>(QStringLiteral("keyField3"));
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("okButton"));
    auto* message = dialog.findChild<QLabel*>(QStringLiteral("messageLabel"));
    auto* swap = dialog.findChild<QPushButton*>(QStringLiteral("swapButton"));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(next, nullptr);
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(message, nullptr);
    ASSERT_NE(swap, nullptr);
    EXPECT_EQ(field->text().toStdString(), "Right");
    EXPECT_FALSE(swap->isVisible());
    mouse_->clickAt(field->mapToGlobal(field->rect().center()));
    ASSERT_TRUE(eventually([&] { return field->text().toStdString() == "请按键…"; }));
    // While a field waits, the hot keys are let go. If they stayed held, pressing one of them
    // would run its command instead of being entered in the field.
    EXPECT_EQ(app_->hotKeys().idOf(Operation::PlayStop), 0) << "released while the field waits";
    keyboard_->down(XK_Shift_L);
    keyboard_->tap(XK_F9);
    keyboard_->up(XK_Shift_L);
    ASSERT_TRUE(eventually([&] { return field->text().toStdString() == "Shift+F9"; }));
    EXPECT_NE(app_->hotKeys().idOf(Operation::PlayStop), 0) << "back once it has its key";

    // Down is 下一首's: asked about, not taken, until 交换.
    mouse_->clickAt(field->mapToGlobal(field->rect().center()));
    ASSERT_TRUE(eventually([&] { return field->text().toStdString() == "请按键…"; }));
    // Down already belongs to another command. The field keeps Shift+F9 and the other keeps Down
    // until the swap is confirmed, so at no time do two commands share a key.
    keyboard_->tap(XK_Down);
    ASSERT_TRUE(eventually([&] { return swap->isVisible(); }));
    EXPECT_EQ(message->text().toStdString(), "Down 已用于 下一首：交换？");
    EXPECT_EQ(field->text().toStdString(), "Shift+F9");
    EXPECT_EQ(next->text().toStdString(), "Down");
    mouse_->clickAt(swap->mapToGlobal(swap->rect().center()));
    ASSERT_TRUE(eventually([&] { return !swap->isVisible(); }));
    EXPECT_EQ(field->text().toStdString(), "Down");
    EXPECT_EQ(next->text().toStdString(), "Shift+F9");
    EXPECT_EQ(message->text().toStdString(), "");
    mouse_->clickAt(ok->mapToGlobal(ok->rect().center()));
    ASSERT_TRUE(eventually([&] { return window.settingsDialog() == nullptr; }));

    // The file is searched for single lines, not compared whole, because the dialog may write
    // further settings beside these. Together the two lines show that the swap was saved for both
    // commands.
    const auto file = readRaw(dir_ + "/sysmp3.ini");
    ASSERT_TRUE(file.has_value());
    EXPECT_NE(file->find("[Melodane]\r\n"), std::string::npos) << *file;
    EXPECT_NE(file->find("KeyPlayStop=Down\r\n"), std::string::npos) << *file;
    EXPECT_NE(file->find("KeyNext=Shift+F9\r\n"), std::string::npos) << *file;
    EXPECT_NE(app_->hotKeys().idOf(Operation::PlayStop), 0);
    const auto buttons = window.findChildren<QPushButton*>();
    ASSERT_GE(buttons.size(), 4);
    EXPECT_EQ(playCaption().toStdString(), "播放(↓)") << "the buttons name the new keys";
    EXPECT_EQ(buttons[2]->text().toStdString(), "下一首(Shift+F9)");
    // The key is pressed through the server once more, so that the new grab is proved and not only
    // the caption.
    keyboard_->tap(XK_Down);
    EXPECT_TRUE(eventually([&] { return playCaption().toStdString() == "停止"; }))
        << "the new key plays at once";
}

TEST_F(ProgramUnderX, ARightClickBelowTheRowsSelectsNoneBeforeTheMenuOpens) {
    MainWindow& window = backend_->window();
    // A row is selected first, so that the change to -1 is visibly the work of the click.
    window.songList().setCurrentRow(1);
    // Two rows fill only the top of the list, so ten pixels above the bottom edge lies in the
    // empty part below them.
    mouse_->rightClickAt(rowsPoint(window.tree().viewport()->height() - 10));
    ASSERT_TRUE(eventually([&] { return window.menu().root().isVisible(); }));
    EXPECT_EQ(window.songList().currentRow(), -1);
    QAction* manual = menuAction(window.menu().root(), "手动播放");
    ASSERT_NE(manual, nullptr);
    EXPECT_FALSE(menuAction(window.menu().root(), "自动播放")->isChecked()) << "no row, no mark";
    EXPECT_FALSE(manual->isEnabled()) << "greyed: nothing to mark";
    EXPECT_FALSE(menuAction(window.menu().root(), "自动播放")->isEnabled());
    EXPECT_TRUE(menuAction(window.menu().root(), "播放")->isEnabled());
    manual->trigger();  // on no row: nothing to mark
    EXPECT_EQ(window.songList().cell(0, 2), "自动播放");
    EXPECT_EQ(window.songList().cell(1, 2), "自动播放");
}

TEST(HotKeysOffscreen, TakeNoKeyBesideAnXDisplay) {
    const XcbConnection other = connectToDisplay();
    if (!other) GTEST_SKIP() << "no X server";
    // The choice goes by the name of the Qt platform, not by whether an X server can be reached.
    // One was reached just above, and still no key may be taken from the other programs of that
    // display.
    auto keys = hotKeysFor("offscreen");
    EXPECT_FALSE(keys->available());
    EXPECT_FALSE(keys->registerKey(33001, KeyCode::Right));
    KeyGrabber grabber(other.get());
    EXPECT_TRUE(grabber.grab(grabber.keycodesOf(XK_Right))) << "Right is free for others";
    // Gives Right back at once, so that this check does not hold the key any longer than it needs.
    grabber.ungrab(grabber.keycodesOf(XK_Right));
}

// ---------------------------------------------------------------- program folder

TEST(ProgramFolder, AnInstalledProgramAsksForTheSongFolder) {
    struct Case {
        FolderFacts facts;
        bool asks;
    };
    // Songs in the folder settle it: then the program never asks, not even in an install folder
    // that cannot be written. Without songs it asks when the folder cannot be written or is the
    // install folder, since either alone is enough.
    const Case cases[] = {
        {{.holdsSongs = true, .writable = true, .installFolder = false}, false},
        {{.holdsSongs = true, .writable = false, .installFolder = true}, false},
        {{.holdsSongs = false, .writable = true, .installFolder = false}, false},
        {{.holdsSongs = false, .writable = false, .installFolder = false}, true},
        {{.holdsSongs = false, .writable = true, .installFolder = true}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shouldAskForFolder(c.facts), c.asks)
            << c.facts.holdsSongs << c.facts.writable << c.facts.installFolder;
    }
    TempFolders folders;
    const std::string empty = folders.make();
    EXPECT_FALSE(factsOf(empty).holdsSongs);
    EXPECT_TRUE(factsOf(empty).writable);
    // A settings file by itself counts as holding songs. The folder was chosen before, so the
    // program does not ask again even if the songs are gone.
    writeRaw(empty + "/sysmp3.ini", "[MP3]\r\n\r\n");
    EXPECT_TRUE(factsOf(empty).holdsSongs);
    const std::string songs = folders.make();
    writeRaw(songs + "/Einzug.MP3", "x");
    EXPECT_TRUE(factsOf(songs).holdsSongs);
    EXPECT_FALSE(factsOf(songs).installFolder);
}

TEST(ProgramFolder, FolderArgumentsBecomeAbsoluteWithoutATrailingSlash) {
    const std::string here = std::filesystem::current_path().string();
    // Doubled slashes and single dots are folded away, and a relative name is taken from the
    // current folder.
    EXPECT_EQ(absoluteFolder("/music/feier/"), "/music/feier");
    EXPECT_EQ(absoluteFolder("/music//feier/./"), "/music/feier");
    EXPECT_EQ(absoluteFolder("feier"), here + "/feier");
    // The root becomes an empty string by the same rule of no trailing slash. Adding a slash and a
    // name to it still gives a correct path, /a.mp3, without a doubled slash.
    EXPECT_EQ(absoluteFolder("/"), "");
}

TEST(ProgramFolder, TheDialogRemembersTheLastFolderInTheUsersConfig) {
    TempFolders folders;
    const std::string config = folders.make();
    const std::string first = folders.make();
    const std::string second = folders.make();
    // Sends the per-user settings into a folder of this test, so that neither the real settings of
    // the user are changed nor an earlier choice affects the result.
    const ScopedEnv configHome("XDG_CONFIG_HOME", config.c_str());
    StderrLog log(true);

    // Answers the dialog once it is up: `choose` empty cancels it. `opened`: the folder it
    // opened at.
    struct Answer {
        std::string choose;
        std::string opened;
        QTimer poll;
        // askForSongFolder returns only when its dialog is closed, so the answer has to come from
        // inside the dialog's own event loop. The timer looks every 50 ms for an active modal file
        // dialog and stops itself before answering, so it answers once.
        explicit Answer(std::string folder) : choose(std::move(folder)) {
            QObject::connect(&poll, &QTimer::timeout, [this] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (dialog == nullptr) return;
                poll.stop();
                opened = dialog->directory().absolutePath().toStdString();
                if (choose.empty()) {
                    dialog->reject();
                    return;
                }
                // In a folder with nothing selected, "Choose" takes that folder.
                dialog->setDirectory(QString::fromStdString(choose));
                // accept is a protected slot of QFileDialog and cannot be called from here
                // directly; invoking it by name goes around that.
                QMetaObject::invokeMethod(dialog, "accept");  // what its button does
            });
            poll.start(50);
        }
    };
    {
        // Must be made before the question is asked, as nobody could start the timer afterwards.
        // The block around it ends the timer before the next question.
        const Answer answer(first);
        EXPECT_EQ(askForSongFolder(log), first);
    }
    {
        const Answer answer(second);
        EXPECT_EQ(askForSongFolder(log), second);
        EXPECT_EQ(answer.opened, first) << "opens at the folder chosen last";
    }
    {
        const Answer answer("");
        EXPECT_EQ(askForSongFolder(log), std::nullopt) << "cancelled";
        // A cancelled question also opens at the last choice, and it does not overwrite it: the
        // file checked below still names the second folder.
        EXPECT_EQ(answer.opened, second);
    }
    const auto saved = readRaw(config + "/Melodane/melodane.ini");
    ASSERT_TRUE(saved.has_value());
    EXPECT_NE(saved->find(second), std::string::npos);
    for (const auto& song : {first, second}) {
        EXPECT_EQ(std::distance(fs::directory_iterator(song), fs::directory_iterator()), 0)
            << "nothing written into the song folder";
    }
}

// ---------------------------------------------------------------- large display

TEST(LinuxDisplay, TypeGrowsWithTheWindowTheTimeTurnsRedAndThePlaceIsKept) {
    TempFolders folders;
    const std::string config = folders.make();
    const ScopedEnv configHome("XDG_CONFIG_HOME", config.c_str());
    platform::DisplayContent content{
        "3 颁奖典礼.mp3",    "1:02:03", 100,          40,    "下一首：10 Auszug.mp3（自动）",
        "连播剩余：1:02:18", false,     "音量 −6 dB", "压低"};
    QRect kept;
    {
        DisplayWindow display;
        display.open();
        display.show(content);
        auto* time = display.findChild<QLabel*>(QStringLiteral("displayTimeLeft"));
        ASSERT_NE(time, nullptr);
        int previousPixels = 0;
        for (const QSize size : {QSize(400, 240), QSize(800, 480), QSize(1600, 900)}) {
            display.resize(size);
            // A window manager may apply a new size later, so the loop runs until it has arrived
            // before anything is measured.
            runEventLoopUntil([&] { return display.size() == size; }, 2000);
            // The time takes at least a third of the height, with one pixel allowed for rounding:
            // at 240 the label must be 79 high or more, at 900 at least 299.
            EXPECT_GE(time->height() * 3, size.height() - 3) << size.height();
            EXPECT_GT(time->font().pixelSize(), previousPixels) << "type grows with the window";
            EXPECT_LE(QFontMetrics(time->font()).horizontalAdvance(time->text()), time->width())
                << "the time left is never cut";
            previousPixels = time->font().pixelSize();
        }
        for (auto* label : display.findChildren<QLabel*>()) {
            EXPECT_EQ(label->accessibleName(), label->text()) << "what a screen reader hears";
        }
        // The colour is remembered before the change, because it depends on the desktop's palette;
        // the test can only ask that the same one returns.
        const QColor normal = time->palette().color(QPalette::WindowText);
        content.lastSeconds = true;
        display.show(content);
        EXPECT_EQ(time->palette().color(QPalette::WindowText), QColor(Qt::red));
        content.lastSeconds = false;
        display.show(content);
        EXPECT_EQ(time->palette().color(QPalette::WindowText), normal);
        display.setGeometry(120, 90, 640, 360);
        runEventLoopUntil([&] { return display.geometry() == QRect(120, 90, 640, 360); }, 2000);
        // Reads what the window really got, which a window manager may have altered, and compares
        // the next start with that. Closing saves it, so it must be read first.
        kept = display.geometry();
        display.close();
        EXPECT_FALSE(display.isOpen());
    }
    DisplayWindow next;
    next.open();
    runEventLoopUntil([&] { return next.geometry() == kept; }, 2000);
    EXPECT_EQ(next.geometry(), kept) << "the next start finds it where it was";
}

TEST(LinuxDisplay, TheLevelRowAndTheMeterShowWhatTheyAreGiven) {
    TempFolders folders;
    const ScopedEnv configHome("XDG_CONFIG_HOME", folders.make().c_str());
    DisplayWindow display;
    std::optional<platform::MediaPlayer::Meter> reading;
    // The window fetches its reading through this function. The test changes the variable behind
    // it and then waits for the window to pick up the new value by itself.
    display.readMeter = [&reading] { return reading; };
    display.open();
    platform::DisplayContent content;
    content.level = "音量 −6 dB";
    content.dip = "压低";
    display.show(content);
    auto* sound = display.findChild<QLabel*>(QStringLiteral("displaySound"));
    auto* meter = display.findChild<QWidget*>(QStringLiteral("displayMeter"));
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(sound->text(), QStringLiteral("音量 −6 dB  压低"));
    const auto bars = meter->findChildren<QProgressBar*>();
    ASSERT_EQ(bars.size(), 2);
    const struct {
        const char* what;
        std::optional<platform::MediaPlayer::Meter> reading;
        const char* said;
        int peak;
        bool red;
    } cases[] = {
        {"music", platform::MediaPlayer::Meter{-12.34, -18.0}, "峰值 −12.3 dBFS 响度 −18.0 dBFS",
         95, false},
        {"above -1 dBFS", platform::MediaPlayer::Meter{-0.5, -9.0}, "峰值 −0.5 dBFS 响度 −9.0 dBFS",
         119, true},
        {"silence", platform::MediaPlayer::Meter{}, "", 0, false},
        {"nothing plays", std::nullopt, "", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reading = c.reading;
        // Waiting for the accessible text shows that the new reading has arrived, and only then
        // are the bars compared. A reading of silence and no reading at all must look the same: no
        // text, an empty bar and no red.
        EXPECT_TRUE(runEventLoopUntil(
            [&] { return meter->accessibleName() == QString::fromUtf8(c.said); }, 2000));
        EXPECT_EQ(bars[0]->value(), c.peak) << "the peak's bar is the upper";
        EXPECT_EQ(bars[0]->styleSheet().contains(QStringLiteral("red")), c.red);
    }
}

// Qt reads the per-user file as it opens it: a FIFO there held the start with no window (it
// waits for a writer), and a device or a folder is no settings file either.
TEST(LinuxDisplay, ThePerUserFileIsTakenOnlyWhenItIsARegularFile) {
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> make;  // false: cannot be made here
        const char* reason;
    };
    const Case cases[] = {
        {"FIFO", [](const std::string& at) { return ::mkfifo(at.c_str(), 0644) == 0; },
         "not a regular file"},
        // A device of its own, beside the link: a write through a link to /dev/null would
        // replace the system's (Qt's save follows links). Only root may make one.
        {"link to a device",
         [](const std::string& at) {
             const std::string device = fs::path(at).parent_path() / "null-device";
             if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) return false;
             fs::create_symlink(device, at);
             return true;
         },
         "not a regular file"},
        {"folder", [](const std::string& at) { return fs::create_directory(at); },
         "a folder, not a file"},
    };
    // Collects the lines, so that the test can compare both the wording and the number of the
    // messages.
    class Lines final : public platform::Log {
    public:
        bool enabled() const override { return true; }
        void writeLine(const std::string& line) override { lines.push_back(line); }
        std::vector<std::string> lines;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolders folders;
        const std::string config = folders.make();
        const ScopedEnv configHome("XDG_CONFIG_HOME", config.c_str());
        fs::create_directory(config + "/Melodane");
        const std::string file = config + "/Melodane/melodane.ini";
        if (!c.make(file)) {
            // Only the device needs rights that an ordinary user lacks. A FIFO or a folder that
            // cannot be made is a failure of the test, not a reason to pass over the case.
            EXPECT_STREQ(c.name, "link to a device") << "could not be made";
            continue;  // only root makes a device
        }
        // A reader stuck on the FIFO is let go, so that the failure is reported, not a hang.
        std::atomic<bool> finished = false, unblocked = false;
        // Waits up to ten seconds for the main thread to finish. If it does not, the FIFO is
        // opened for writing, which lets a blocked open go on, and closed half a second later,
        // which ends a read with end of file. The flag then makes the test fail.
        std::thread watchdog([&] {
            for (int i = 0; i < 200 && !finished; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (finished) return;
            unblocked = true;
            const UniqueFd writer(::open(file.c_str(), O_WRONLY | O_NONBLOCK));
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        });
        Lines log;
        {
            // The file is read when the window opens and written when it closes, so one round
            // gives exactly the two messages expected below. The block also ends the window before
            // the watchdog is told that all is done.
            DisplayWindow display;
            display.log = &log;
            display.open();
            display.close();
        }
        finished = true;
        watchdog.join();
        EXPECT_FALSE(unblocked) << "waited on the file";
        EXPECT_EQ(log.lines,
                  (std::vector<std::string>{
                      "melodane: program settings not read: " + file + ": " + c.reason,
                      "melodane: program settings not written: " + file + ": " + c.reason}));
        struct stat st {};
        // lstat looks at the link itself. stat would follow it to the device and miss a link that
        // had been replaced by a regular file.
        ASSERT_EQ(::lstat(file.c_str(), &st), 0);
        EXPECT_FALSE(S_ISREG(st.st_mode)) << "left as it was";
    }
}

// ---------------------------------------------------------------- media player

TEST(LinuxPlayer, OpensOnlyFilesThatDecode) {
    TempFolders folders;
    const std::string dir = folders.make();
    const std::string tone = *readRaw(fixture("tone3s.mp3"));
    struct Case {
        const char* what;
        std::string bytes;
        bool opens;
    };
    const std::vector<Case> cases = {
        {"empty", "", false},
        {"an ID3 tag and nothing else", std::string("ID3\x04\0\0\0\0\0\0", 10), false},
        {"random bytes", std::string(4096, '\xff'), false},
        {"the first half of a song", tone.substr(0, tone.size() / 2), true},
        {"a song with junk after it", tone + std::string(1000, 'x'), true},
        // The length walker skips it; the decoder must as well.
        {"100 KB of junk before the first frame", std::string(100'000, 'x') + tone, true},
    };
    LinuxPlayer linuxPlayer;
    auto& player = linuxPlayer.engine();
    // All cases use one player and one path, so the player must judge the new contents each time
    // and not what it learnt of the path before. A failed open has to clear the length and the
    // state left by the previous case.
    for (const auto& c : cases) {
        const std::string path = dir + "/case.mp3";
        writeRaw(path, c.bytes);
        EXPECT_EQ(player.open(path), c.opens) << c.what;
        EXPECT_EQ(player.state(),
                  c.opens ? platform::MediaPlayer::Stopped : platform::MediaPlayer::Other)
            << c.what;
        if (c.opens) {
            player.play(-1);
            EXPECT_EQ(player.state(), platform::MediaPlayer::Playing) << c.what;
            // Junk counts in a bit rate's guess; the walk beside the sound sets it right.
            EXPECT_TRUE(runEventLoopUntil([&] { return player.lengthSeconds() <= 3; }, 1'000))
                << c.what;
        } else {
            EXPECT_EQ(player.lengthSeconds(), 0) << c.what;
        }
    }
    // The file of the last case is still in place, and it opens. Removing a file on Linux takes
    // away only its name; the data stays for whoever has it open, so the sound goes on.
    EXPECT_TRUE(player.open(dir + "/case.mp3"));
    player.play(-1);
    fs::remove(dir + "/case.mp3");  // gone while open: plays on from what is open
    runEventLoop(200);
    EXPECT_EQ(player.state(), platform::MediaPlayer::Playing);
}

TEST(LinuxPlayer, PlayingFromBeyondTheEndEndsAtOnce) {
    LinuxPlayer linuxPlayer;
    auto& player = linuxPlayer.engine();
    ASSERT_TRUE(player.open(fixture("short1s.mp3")));
    // Sixty seconds lie far beyond the end of the file. The player must come to the ordinary state
    // after an end and neither hang nor stay in Playing with nothing to play.
    player.play(60000);
    runEventLoop(500);
    EXPECT_EQ(player.state(), platform::MediaPlayer::Stopped);
}

// A file cut short while it plays (overwritten, a stick pulled) is said as a failed open is;
// one whose length was only guessed too long ends where its sound does.
TEST(LinuxPlayer, AFileCutShortWhilePlayingIsSaidAndClosed) {
    TempFolders folders;
    const std::string path = folders.make() + "/cut.mp3";
    const std::string tone = *readRaw(fixture("tone3s.mp3"));
    writeRaw(path, tone);
    LinuxPlayer linuxPlayer;
    auto& player = linuxPlayer.engine();
    std::vector<platform::MediaPlayer::Problem> problems;
    int ended = 0;
    player.onProblemChanged = [&] { problems.push_back(player.problem()); };
    player.onEnded = [&] { ++ended; };
    ASSERT_TRUE(player.open(path));
    ASSERT_TRUE(player.play(-1));
    runEventLoop(300);
    // Shortens the same file in place, so the player's open descriptor is affected too. Removing
    // or replacing the file would leave it the old data. A third of a three-second song is reached
    // soon after the cut.
    fs::resize_file(path, tone.size() / 3);
    ASSERT_TRUE(runEventLoopUntil([&] { return !problems.empty(); }, 3'000));
    EXPECT_EQ(problems.back(), platform::MediaPlayer::Problem::CannotOpen);
    EXPECT_EQ(player.state(), platform::MediaPlayer::Other);
    EXPECT_EQ(player.lengthSeconds(), 0);
    // No end is reported, because a handler of the end would go on to the next song as if this one
    // had been heard.
    EXPECT_EQ(ended, 0);
}

// The exact length is walked beside the sound: open and play take the header's word, and the
// walk sets it right afterwards (two files joined, the first one's info header counting 4.3 s
// of the 6.6).
TEST(LinuxPlayer, TheLengthIsTheHeadersAtFirstAndTheWalksOnceKnown) {
    LinuxPlayer linuxPlayer;
    auto& player = linuxPlayer.engine();
    int known = 0;
    player.onLengthKnown = [&known] { ++known; };
    ASSERT_TRUE(player.open(fixture("length/joined.mp3")));
    ASSERT_TRUE(player.play(-1));
    // Lengths are whole seconds, rounded down: 4.3 s reads as 4 and the walked 6.6 s as 6. This is
    // read before the event loop runs again, so the result of the walk has not come through yet.
    EXPECT_EQ(player.lengthSeconds(), 4) << "the header's count, not yet the walk's";
    ASSERT_TRUE(runEventLoopUntil([&known] { return known == 1; }, 2'000));
    EXPECT_EQ(player.lengthSeconds(), 6);
    EXPECT_EQ(player.state(), platform::MediaPlayer::Playing) << "the walk left the sound alone";
    player.stop();
    ASSERT_TRUE(player.open(fixture("length/joined.mp3")));
    EXPECT_EQ(player.lengthSeconds(), 6) << "a file walked once is known from then on";
}

// What the player tells the window thread, and when.
class PlayerEvents {
public:
    using Clock = std::chrono::steady_clock;
    // Takes over two handlers of the player, replacing whatever was set, and records each call
    // with its time or its problem. The player must outlive this object, so it is declared after
    // the player in the tests.
    explicit PlayerEvents(sound::SoundEngine& player) : player_(player) {
        player.onEnded = [this] { ended_.push_back(Clock::now()); };
        player.onProblemChanged = [this] { problems_.push_back(player_.problem()); };
    }
    // The handlers capture this object. Clearing them keeps the player from calling into it while
    // the player itself is being shut down.
    ~PlayerEvents() {
        player_.onEnded = nullptr;
        player_.onProblemChanged = nullptr;
    }
    PlayerEvents(const PlayerEvents&) = delete;
    PlayerEvents& operator=(const PlayerEvents&) = delete;
    int endings() const { return static_cast<int>(ended_.size()); }
    bool waitForEnd(int milliseconds) {
        // Counts from the endings seen so far, so it waits for a new one and is not satisfied by
        // an end that came before the call.
        const size_t before = ended_.size();
        return runEventLoopUntil([&] { return ended_.size() > before; }, milliseconds);
    }
    // Valid only after at least one end has been recorded; the tests wait for one first.
    Clock::time_point lastEnd() const { return ended_.back(); }
    const std::vector<platform::MediaPlayer::Problem>& problems() const { return problems_; }

private:
    sound::SoundEngine& player_;
    std::vector<Clock::time_point> ended_;
    std::vector<platform::MediaPlayer::Problem> problems_;
};

// The default for the end is worked out afresh at each call, so with one argument the result is
// the time until now. Parts of a millisecond are cut off.
long long msSince(std::chrono::steady_clock::time_point start,
                  std::chrono::steady_clock::time_point end = std::chrono::steady_clock::now()) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count();
}

TEST(LinuxPlayer, TheEndComesOnceWhenTheLastSampleHasPlayed) {
    LinuxPlayer linuxPlayer;
    auto& player = linuxPlayer.engine();
    PlayerEvents events(player);
    ASSERT_TRUE(player.open(fixture("short1s.mp3")));  // 1.5 s
    const auto started = std::chrono::steady_clock::now();
    player.play(-1);
    runEventLoop(1000);
    const auto at = player.played();
    // The time that passed in this run, which a busy moment may stretch past the second asked
    // for, is the position's yardstick.
    const long long elapsed = msSince(started);
    ASSERT_TRUE(at.has_value());
    EXPECT_NEAR(static_cast<double>(at->positionUs) / 1000, static_cast<double>(elapsed), 150)
        << "the position follows the sound";

    // When the device will have played the last sample, by its own count: the latest position
    // seen, and the rest of the song from then on. A new stream that a loaded machine starts
    // late moves it with the end.
    auto soundEnds = std::chrono::steady_clock::now();
    // Each pass sets the expected end anew from the position: at 1,200,000 µs there are 300 ms
    // left from now. The lower limit of 0 keeps a position past the end from giving a time in the
    // past.
    ASSERT_TRUE(runEventLoopUntil(
        [&] {
            if (const auto now = player.played()) {
                soundEnds = std::chrono::steady_clock::now() +
                            std::chrono::microseconds(std::max(0LL, 1'500'000 - now->positionUs));
            }
            return events.endings() == 1;
        },
        3000));
    // Not when the decoder ran dry, a buffer earlier: when the device has played it all.
    EXPECT_GE(msSince(started, events.lastEnd()), 1450);
    EXPECT_LE(msSince(soundEnds, events.lastEnd()), 300) << "long after the sound had played";
    EXPECT_EQ(player.state(), platform::MediaPlayer::Stopped);
    EXPECT_FALSE(player.played().has_value());
    EXPECT_EQ(player.problem(), platform::MediaPlayer::Problem::None);
    // Runs on for a while to catch an end reported a second time.
    runEventLoop(300);
    EXPECT_EQ(events.endings(), 1);
    EXPECT_TRUE(events.problems().empty());
}

// A song heard to its end leaves the sound server's stream open, and the next song follows on
// it without the wait of a new stream: on the kept stream it is still a song of its own, counted
// from its first frame and heard whole before its end.
TEST(LinuxPlayer, TheSongAfterOneHeardToItsEndPlaysWholeOnTheKeptStream) {
    LinuxPlayer linuxPlayer;
    auto& player = linuxPlayer.engine();
    PlayerEvents events(player);
    ASSERT_TRUE(player.open(fixture("short1s.mp3")));  // 1.5 s
    player.play(-1);
    ASSERT_TRUE(events.waitForEnd(5000));

    ASSERT_TRUE(player.open(fixture("short1s.mp3")));
    ASSERT_TRUE(player.play(-1));
    const auto start = player.played();
    ASSERT_TRUE(start.has_value());
    // The counter of a kept stream does not start again with the song. If the first song's 1.5 s
    // were still counted, the position would be far over this limit.
    EXPECT_LT(start->positionUs, 300'000) << "the frames of the song before are not this one's";
    long long furthest = 0;
    ASSERT_TRUE(runEventLoopUntil(
        [&] {
            // The furthest position is followed because the player reports none once the song has
            // ended. It has to pass one of the 1.5 seconds; an end reported straight after the
            // start would leave it near 0.
            if (const auto at = player.played()) furthest = std::max(furthest, at->positionUs);
            return events.endings() == 2;
        },
        5000))
        << "no end: the song was never played";
    EXPECT_GE(furthest, 1'000'000) << "the end came before the song was heard";
    EXPECT_EQ(player.problem(), platform::MediaPlayer::Problem::None);
}

// The streams of this test's sound server (the recorders' are not among them).
int serverStreams() {
    // pactl prints one line for each playback stream, so the line ends are counted. The result is
    // -1 if the command cannot be started, which no caller takes for a number of streams.
    std::unique_ptr<FILE, int (*)(FILE*)> list(popen("pactl list short sink-inputs", "r"), pclose);
    if (!list) return -1;
    int lines = 0;
    for (int c = 0; (c = std::fgetc(list.get())) != EOF;) lines += c == '\n' ? 1 : 0;
    return lines;
}

// Plays replaced faster than the server creates their streams: each one replaced is closed
// once the server has made it, and the server is left with the last play's alone.
TEST(LinuxPlayer, PlaysReplacedAtOnceLeaveTheServerOnlyTheLastOnesStream) {
    LinuxPlayer linuxPlayer;
    auto& player = linuxPlayer.engine();
    const struct {
        const char* what;
        std::function<void()> replace;
    } cases[] = {
        {"a play from elsewhere", [&] { player.play(500); }},
        {"the next song",
         [&] {
             player.open(fixture("tone3s.mp3"));
             player.play(-1);
         }},
        {"a stop and a play",
         [&] {
             player.stop();
             player.play(-1);
         }},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(player.open(fixture("tone3s.mp3")));
        ASSERT_TRUE(player.play(-1));
        // The event loop does not run between the 300 replacements, so they pile up faster than
        // the server can answer. Afterwards it runs until the one stream of the last play is left.
        for (int i = 0; i < 300; ++i) c.replace();
        EXPECT_TRUE(runEventLoopUntil([] { return serverStreams() == 1; }, 5000))
            << c.what << ": " << serverStreams() << " streams on the server";
        EXPECT_EQ(player.problem(), platform::MediaPlayer::Problem::None) << c.what;
        player.stop();
    }
}

TEST(LinuxPlayer, NoEndForAPlayThatWasStoppedPausedOrReplaced) {
    LinuxPlayer linuxPlayer;
    auto& player = linuxPlayer.engine();
    PlayerEvents events(player);
    struct Case {
        const char* what;
        std::function<void()> cut;
    };
    const std::vector<Case> cases = {
        {"stopped", [&] { player.stop(); }},
        {"paused", [&] { player.pauseToggle(); }},
        {"another file opened", [&] { player.open(fixture("tone3s.mp3")); }},
        {"played again from the start", [&] { player.play(0); }},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(player.open(fixture("short1s.mp3")));
        player.play(-1);
        runEventLoop(1350);  // the last samples are written, not yet played
        c.cut();
        // The song would have ended about 150 ms after the cut. Waiting 600 ms goes well beyond
        // that, so an end still on its way from the old play would be seen.
        runEventLoop(600);
        EXPECT_EQ(events.endings(), 0) << c.what;
        player.stop();
    }
    // A paused song ends once it has played the rest: what was left at the pause by the
    // player's own position, however late a loaded machine paused it.
    ASSERT_TRUE(player.open(fixture("short1s.mp3")));
    player.play(-1);
    runEventLoop(1000);
    const auto pausedAt = player.played();
    player.pauseToggle();
    ASSERT_TRUE(pausedAt.has_value());
    // A pause at 1,000,000 µs leaves 500 ms. The 700 ms spent paused below are longer than that,
    // so an end that took no notice of the pause would come during it.
    const long long rest = (1'500'000 - pausedAt->positionUs) / 1000;
    runEventLoop(700);
    EXPECT_EQ(events.endings(), 0);
    const auto resumed = std::chrono::steady_clock::now();
    player.pauseToggle();
    ASSERT_TRUE(events.waitForEnd(2000));
    EXPECT_GE(msSince(resumed, events.lastEnd()), rest - 100) << rest << " ms were left";
    EXPECT_LE(msSince(resumed, events.lastEnd()), rest + 300) << rest << " ms were left";
}

// No sound server and no ALSA device (the test machine has no card): said at the play, which
// fails, and each later play tries again.
TEST(LinuxPlayer, WithNoOutputAtAllAPlaySaysSoAndTheNextPlayTriesAgain) {
    // Points the sound client at a socket that does not exist, before the player is made.
    const ScopedEnv noServer("PULSE_SERVER", "unix:/nonexistent/melodane-test-socket");
    LinuxPlayer linuxPlayer;
    auto& player = linuxPlayer.engine();
    ASSERT_TRUE(player.open(fixture("short1s.mp3")));
    EXPECT_EQ(player.lengthSeconds(), 1);
    // Opening needs no device: the file is decoded and its length known, and the missing output
    // shows only at the play. The state stays Stopped and not Other, as the file itself is in
    // order.
    EXPECT_EQ(player.problem(), platform::MediaPlayer::Problem::None);
    EXPECT_FALSE(player.play(-1));
    EXPECT_EQ(player.problem(), platform::MediaPlayer::Problem::NoDevice);
    EXPECT_EQ(player.state(), platform::MediaPlayer::Stopped);
    EXPECT_FALSE(player.play(-1));
    EXPECT_EQ(player.problem(), platform::MediaPlayer::Problem::NoDevice);
}

TEST(LinuxPlayer, ASongThatIsNotARegularFileCannotOpenAndNeverBlocks) {
    TempFolders folders;
    const std::string dir = folders.make();
    ASSERT_EQ(::mkfifo((dir + "/fifo.mp3").c_str(), 0600), 0);
    fs::create_directory(dir + "/folder.mp3");
    writeRaw(dir + "/gone.mp3", *readRaw(fixture("tone3s.mp3")));
    fs::remove(dir + "/gone.mp3");  // vanished since the scan
    fs::create_symlink(dir + "/fifo.mp3", dir + "/link-to-fifo.mp3");
    LinuxPlayer linuxPlayer;
    auto& player = linuxPlayer.engine();
    for (const std::string name : {"fifo.mp3", "folder.mp3", "gone.mp3", "link-to-fifo.mp3"}) {
        const std::string path = (dir + '/').append(name);
        // A good file is opened first, so that the state and the problem checked below are set by
        // the failed open and not left from the round before.
        ASSERT_TRUE(player.open(fixture("tone3s.mp3")));
        // The open runs on another thread, as opening a FIFO for reading waits for a writer. After
        // two seconds the failure is noted, and the writer opened here lets the thread go on;
        // otherwise get() would wait for ever.
        auto opening = std::async(std::launch::async, [&] { return player.open(path); });
        if (opening.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
            ADD_FAILURE() << name << ": open blocks";
            UniqueFd writer(::open((dir + "/fifo.mp3").c_str(), O_WRONLY));  // lets it go on
        }
        EXPECT_FALSE(opening.get()) << name;
        EXPECT_EQ(player.problem(), platform::MediaPlayer::Problem::CannotOpen) << name;
        EXPECT_EQ(player.state(), platform::MediaPlayer::Other) << name;
    }
    // A device that never ends is refused by its kind, before anyone tries to read it to the end.
    EXPECT_FALSE(player.open("/dev/zero"));
}

// ---------------------------------------------------------------- settings file

TEST(LinuxSettings, WritesReplaceTheFileWholeAndKeepWhatItWas) {
    TempFolders folders;
    const std::string dir = folders.make();
    LinuxSettingsStore settings;

    const std::string file = dir + "/sysmp3.ini";
    writeRaw(file, "[MP3]\r\na.mp3=1\r\n");
    ::chmod(file.c_str(), 0640);
    // The file is replaced as a whole, so the new one must be given the permissions of the old.
    // The unusual 0640 set above shows a default mode creeping in. A single entry in the folder
    // proves that the helper file is gone.
    ASSERT_TRUE(settings.write(file, "MP3", "b.mp3", "1"));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "permissions kept";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
        << "no temporary file left beside it";

    // Through a link: the linked file changes, the link stays a link.
    const std::string target = dir + "/real.ini";
    const std::string link = dir + "/linked.ini";
    writeRaw(target, "[MP3]\r\n");
    fs::create_symlink(target, link);
    ASSERT_TRUE(settings.write(link, "MP3", "c.mp3", "1"));
    EXPECT_TRUE(fs::is_symlink(link));
    // The entry is read from the target and not through the link. The fallback ? would show if the
    // write had gone to some other file.
    EXPECT_EQ(settings.read(target, "MP3", "c.mp3", "?"), "1");
}

TEST(LinuxSettings, AFileThatCannotBeReadOrWrittenIsLeftAlone) {
    TempFolders folders;
    const std::string dir = folders.make();
    LinuxSettingsStore settings;
    struct Case {
        const char* what;
        std::string file;
    };
    fs::create_directory(dir + "/folder.ini");
    writeRaw(dir + "/folder.ini/keep", "x");
    const Case cases[] = {
        {"a folder of that name", dir + "/folder.ini"},
        {"a folder that does not exist", dir + "/missing/sysmp3.ini"},
    };
    for (const auto& c : cases) {
        // A read that fails gives the caller's fallback, and a write that fails says so with
        // false. Neither makes the missing folder nor touches what lies in the existing one.
        EXPECT_EQ(settings.read(c.file, "MP3", "a.mp3", "fallback"), "fallback") << c.what;
        EXPECT_FALSE(settings.write(c.file, "MP3", "a.mp3", "1")) << c.what;
    }
    EXPECT_EQ(readRaw(dir + "/folder.ini/keep"), std::string("x"));
    EXPECT_FALSE(fs::exists(dir + "/missing"));
    // A line break inside a value would become lines of its own in the file, here a new section.
    // The write is refused before any file is made.
    EXPECT_FALSE(settings.write(dir + "/x.ini", "MP3", "a.mp3", "1\r\n[Evil]")) << "line break";
    EXPECT_FALSE(fs::exists(dir + "/x.ini"));
}

// A planted link must not make the program write elsewhere: read through it, write nothing.
TEST(LinuxSettings, ALinkToAFileInAnotherFolderIsReadButNeverWritten) {
    TempFolders folders;
    const std::string songs = folders.make();
    const std::string elsewhere = folders.make();
    writeRaw(elsewhere + "/victim", "[MP3]\r\na.mp3=1\r\n");
    // Named like the leftover of an interrupted write. Clearing leftovers goes by the place of the
    // link and must not follow it into this folder and delete the file there.
    writeRaw(elsewhere + "/victim.tmp1-1", "left by nobody of ours");
    struct Case {
        const char* what;
        std::string target;
    };
    const Case cases[] = {
        {"an absolute link", elsewhere + "/victim"},
        {"a relative one", "../" + fs::path(elsewhere).filename().string() + "/victim"},
        {"one to a file yet to be made", elsewhere + "/new.ini"},
    };
    LinuxSettingsStore settings;
    LinuxFileSystem files(songs);
    const std::string file = songs + "/sysmp3.ini";
    for (const auto& c : cases) {
        fs::remove(file);
        fs::create_symlink(c.target, file);
        // fs::exists follows the link and is false for a target yet to be made. Then the read
        // gives the fallback 0; otherwise it gives the 1 from the file there.
        const bool exists = fs::exists(file);
        EXPECT_EQ(settings.read(file, "MP3", "a.mp3", "0"), exists ? "1" : "0") << c.what;
        EXPECT_FALSE(settings.write(file, "MP3", "b.mp3", "1")) << c.what;
        // The file system's own write has to refuse as well, since a fresh settings file could
        // otherwise be made through the link.
        EXPECT_FALSE(files.writeFile(file, "[MP3]\r\n\r\n")) << c.what;
        settings.removeLeftovers(file);
        EXPECT_TRUE(fs::is_symlink(file)) << c.what;
    }
    EXPECT_EQ(readRaw(elsewhere + "/victim"), std::string("[MP3]\r\na.mp3=1\r\n"));
    EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 2)
        << "nothing made or removed there";

    // The program says so when the mark is not saved.
    fs::remove(file);
    fs::create_symlink(elsewhere + "/victim", file);
    writeRaw(songs + "/a.mp3", "not a song");
    writeRaw(songs + "/b.mp3", "not a song");
    LinuxBackend backend(songs);
    App app(backend.platform());
    backend.window().bind(&app);
    ASSERT_TRUE(backend.window().create());
    // The mark is read through the link, so the song shows as manual. Only the later attempt to
    // mark b.mp3 fails, and the status line names the song whose mode was not kept.
    EXPECT_EQ(backend.window().songList().cell(0, 2), "手动播放");
    backend.window().songList().setCurrentRow(1);
    app.onMenuSelected(Name::manualPlayItem);
    EXPECT_EQ(backend.platform().statusLabel.text(), "模式未保存：b.mp3");
    EXPECT_EQ(readRaw(elsewhere + "/victim"), std::string("[MP3]\r\na.mp3=1\r\n"));
}

// As folders copied from a Chinese Windows have them: GBK that is valid UTF-8 too (谢幕 is
// D0BB C4BB), the file named in capitals, or something there that cannot be read.
TEST(LinuxProgram, SettingsFilesAreTakenAsEveryWriterWroteThem) {
    struct Case {
        const char* what;
        std::string name;  // of the settings file, or of a folder in its place
        std::optional<std::string> bytes;
        std::string status;
        std::optional<std::string> after;  // once 片头.mp3 is marked manual
    };
    // Bytes that are valid in both encodings cannot be told apart by checking for UTF-8 alone. The
    // expected results show that 谢幕 is found by its GBK bytes, and that a new entry is written in
    // GBK too, in the file as it is spelt.
    const Case cases[] = {
        {"GBK that is valid UTF-8", "sysmp3.ini", "[MP3]\r\n\xD0\xBB\xC4\xBB.mp3=1\r\n\r\n",
         "就绪！", "[MP3]\r\n\xD0\xBB\xC4\xBB.mp3=1\r\n\xC6\xAC\xCD\xB7.mp3=1\r\n\r\n"},
        {"SYSMP3.INI", "SYSMP3.INI", "[MP3]\r\n\xD0\xBB\xC4\xBB.mp3=1\r\n", "就绪！",
         "[MP3]\r\n\xD0\xBB\xC4\xBB.mp3=1\r\n\xC6\xAC\xCD\xB7.mp3=1\r\n"},
        {"a folder named sysmp3.ini", "sysmp3.ini", std::nullopt, "就绪！ 演出检查：1 个问题",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolders folders;
        const std::string dir = folders.make();
        writeRaw(dir + "/谢幕.mp3", "not a song");
        writeRaw(dir + "/片头.mp3", "not a song");
        if (c.bytes) {
            writeRaw(dir + "/" + c.name, *c.bytes);
        } else {
            fs::create_directory(dir + "/" + c.name);
        }
        LinuxBackend backend(dir);
        App app(backend.platform());
        backend.window().bind(&app);
        ASSERT_TRUE(backend.window().create());
        auto& list = backend.window().songList();
        ASSERT_EQ(list.cell(0, 0), "片头.mp3");
        EXPECT_EQ(backend.platform().statusLabel.text(), c.status);
        EXPECT_EQ(list.cell(0, 2), "自动播放");
        // Where the settings can be read, 谢幕.mp3 in row 1 is manual. With a folder in their place,
        // no entry can be read and both songs are automatic.
        EXPECT_EQ(list.cell(1, 2), c.after ? "手动播放" : "自动播放");
        list.setCurrentRow(0);
        app.onMenuSelected(Name::manualPlayItem);
        if (c.after) {
            EXPECT_EQ(readRaw(dir + "/" + c.name), c.after);
            EXPECT_EQ(backend.platform().statusLabel.text(), c.status);
        } else {
            EXPECT_EQ(backend.platform().statusLabel.text(), "模式未保存：片头.mp3");
        }
        // Two songs and one settings file or folder make three. A fourth would mean that a
        // lower-case sysmp3.ini had been made beside SYSMP3.INI.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3)
            << "no second settings file";
    }
}

// Written by hand as a Chinese Windows writes it: GBK, where 乙 is D2 D2 and 甲 BC D7.
TEST(LinuxSettings, FilesFromAChineseWindowsAreReadAndUpdatedInGbk) {
    TempFolders folders;
    const std::string file = folders.make() + "/sysmp3.ini";
    // Song names and a section name are both in GBK, and a second section follows, so that a new
    // entry shows whether it lands at the end of its own section.
    const std::string before = "[MP3]\r\n\xD2\xD2.mp3=1\r\nb.mp3=1\r\n\r\n[\xBC\xD7]\r\nx=1\r\n";
    writeRaw(file, before);
    LinuxSettingsStore settings;
    EXPECT_EQ(settings.read(file, "MP3", "乙.mp3", "?"), "1");
    // 甲.mp3 is new and goes after b.mp3, before the blank line that closes the section. 乙.mp3
    // exists and has its value changed in place. The text around them stays as it was, byte for
    // byte.
    EXPECT_TRUE(settings.write(file, "MP3", "甲.mp3", "0"));
    EXPECT_TRUE(settings.write(file, "MP3", "乙.mp3", "0"));
    EXPECT_EQ(
        readRaw(file),
        std::string(
            "[MP3]\r\n\xD2\xD2.mp3=0\r\nb.mp3=1\r\n\xBC\xD7.mp3=0\r\n\r\n[\xBC\xD7]\r\nx=1\r\n"));
    EXPECT_EQ(settings.read(file, "甲", "x", "?"), "1");
    // A name that GBK cannot express is refused. Writing it in another encoding would mix two in
    // one file, and a substitute character would mark a song that does not exist.
    EXPECT_FALSE(settings.write(file, "MP3", "한.mp3", "1")) << "not in GBK";
}

// A FIFO opened for reading waits for a writer: the start-up hung on one named sysmp3.ini.
TEST(LinuxSettings, AFifoIsNeverOpenedNorWaitedFor) {
    TempFolders folders;
    const std::string file = folders.make() + "/sysmp3.ini";
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    auto done = std::async(std::launch::async, [&file] {
        LinuxSettingsStore settings;
        settings.removeLeftovers(file);
        // C++ does not fix the order in which these three calls run. That does no harm here, as
        // each has to give up on its own and leaves nothing that the others could notice.
        return std::make_tuple(settings.read(file, "MP3", "a.mp3", "fallback"),
                               settings.readSection(file, "MP3").size(),
                               settings.write(file, "MP3", "a.mp3", "1"));
    });
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Lets the blocked open return, so that the test ends.
        const int unblock = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
        // The future made by std::async waits for its thread when it is destroyed, so the thread
        // must be released and finished before the test can fail and return.
        done.wait();
        ::close(unblock);
        FAIL() << "the store waited on a FIFO";
    }
    const auto [value, entries, written] = done.get();
    EXPECT_EQ(value, "fallback");
    EXPECT_EQ(entries, 0u);
    EXPECT_FALSE(written);
    struct stat st {};
    // The FIFO must still be there: a write that replaced it with a regular file would also have
    // returned false wrongly or changed the type seen here.
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "left as it was";
}

// A write killed at any moment leaves the old file or the new one, never a part of either, and
// the next start removes what the killed writer left beside it.
TEST(LinuxSettings, AWriteKilledAtAnyMomentLeavesTheOldFileOrTheNew) {
    TempFolders folders;
    const std::string dir = folders.make();
    const std::string file = dir + "/sysmp3.ini";
    std::string padding;
    // Makes the file larger than 6 MiB, so that writing it takes long enough for a kill to fall in
    // the middle. The old and the new text differ only in the digit after x.mp3, and any cut or
    // mixture of them equals neither.
    for (int i = 0; padding.size() < (6u << 20); ++i) {
        padding += "Lied " + std::to_string(i) + ".mp3=1\r\n";
    }
    const std::string oldText = "[MP3]\r\nx.mp3=0\r\n" + padding;
    const std::string newText = "[MP3]\r\nx.mp3=1\r\n" + padding;
    writeRaw(file, oldText);
    // Kills fall anywhere within a few writes' time.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(LinuxSettingsStore().write(file, "MP3", "x.mp3", "1"));
    ASSERT_TRUE(LinuxSettingsStore().write(file, "MP3", "x.mp3", "0"));
    // Two writes are timed and the time doubled, so the kills are spread over about four writes on
    // this machine, whatever its speed.
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - started)
                          .count() *
                      2;
    // The fixed seed gives the same series of random numbers in every run; the delays still vary
    // with the measured time.
    std::mt19937 random(7);
    int sawOld = 0, sawNew = 0;
    for (int round = 0; round < 20; ++round) {
        LinuxSettingsStore settings;
        const pid_t writer = ::fork();
        if (writer == 0) {
            // The child writes 1 and 0 in turn and never leaves the loop, so it cannot go on into
            // the rest of the test. Only the kill ends it.
            for (int i = 0;; ++i) settings.write(file, "MP3", "x.mp3", i % 2 == 0 ? "1" : "0");
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % span));
        ::kill(writer, SIGKILL);
        int status = 0;
        ::waitpid(writer, &status, 0);
        // Read only after the killed process has been waited for, so nothing can change the file
        // any more. Either text is right, as the child may have been through several writes.
        const auto now = readRaw(file);
        ASSERT_TRUE(now) << "round " << round;
        const bool isOld = *now == oldText;
        const bool isNew = *now == newText;
        EXPECT_TRUE(isOld || isNew) << "round " << round << ": " << now->size() << " bytes";
        sawOld += isOld, sawNew += isNew;
    }
    // The shares are printed and not checked, because how many kills fall on either side is a
    // matter of timing.
    std::printf("kills: %d left the old file, %d the new one\n", sawOld, sawNew);
    // Each killed writer may have left its unfinished file. One call clears them all, and only the
    // settings file itself remains.
    LinuxSettingsStore().removeLeftovers(file);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
        << "the killed writers' new files are gone";
}

// ---------------------------------------------------------------- file search

TEST(LinuxFiles, PatternsMatchNamesWithoutRegardToCase) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    // A star stands for any run of characters, also an empty one, so .mp3 matches; a question mark
    // stands for exactly one, so sng.mp3 does not match s?ng*. The whole name must be used up,
    // which rules out a.mp3x. The last two cases make an early star take more characters when the
    // rest does not fit.
    const Case cases[] = {
        {"a.mp3", "*.mp3", true},
        {"A.MP3", "*.mp3", true},
        {".mp3", "*.mp3", true},
        {"a.b.mp3", "*.mp3", true},
        {"mp3", "*.mp3", false},
        {"a.mp3x", "*.mp3", false},
        {"a.mp", "*.mp3", false},
        {"乙.Mp3", "*.mp3", true},
        {"song.mp3", "s?ng*", true},
        {"sng.mp3", "s?ng*", false},
        {"x", "*", true},
        {"", "*", true},
        {"aaaaaaaab", "*a*a*b", true},
        {"aaaaaaaa", "*a*a*b", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matchesPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
    }
}

TEST(LinuxFiles, LinksToSongsAreListedBrokenLinksAreNot) {
    TempFolders folders;
    const std::string dir = folders.make();
    writeRaw(dir + "/real.mp3", "x");
    fs::create_symlink(dir + "/real.mp3", dir + "/link.mp3");
    // The target of this link does not exist. A song listed for it could not be opened, so it is
    // left out, while the link to real.mp3 is listed under the link's own name.
    fs::create_symlink(dir + "/gone.mp3", dir + "/broken.mp3");
    LinuxFileSystem files(dir);
    auto search = files.find(dir + "/", "*.mp3");
    std::vector<std::string> names;
    // An empty name marks the end of the search. The folder gives its entries in no fixed order,
    // so they are sorted before they are compared.
    for (std::string n = search->next(); !n.empty(); n = search->next()) names.push_back(n);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"link.mp3", "real.mp3"}));
}

TEST(LinuxFiles, RunDirectoryIsTheFolderOfTheExecutable) {
    // Linux gives the path of the running program through this link, which holds whatever the
    // current folder is or however the program was started.
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(executableFolder(), exe.parent_path().string());
}

// ---------------------------------------------------------------- timer

TEST(LinuxTimer, TicksStayOnTheScheduleFromArming) {
    SteadyTimer timer;
    using Clock = SteadyTimer::Clock;
    std::vector<Clock::duration> at;
    Clock::time_point armed;
    // Every handler takes its time, as one that repaints and writes files does; a timer that
    // counts the next period from the end of the handler falls behind by that much each tick.
    timer.onTick = [&] {
        // The time is taken before the sleep, so it is the moment the tick arrived and not the
        // moment its handler ended.
        at.push_back(Clock::now() - armed);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    constexpr int kInterval = 50;
    constexpr int kTicks = 30;
    armed = Clock::now();
    timer.setInterval(kInterval);
    // The limit is ten times the 1.5 s that the ticks should take, so a slow machine does not fail
    // here; lateness is judged separately below.
    ASSERT_TRUE(runEventLoopUntil([&] { return static_cast<int>(at.size()) >= kTicks; },
                                  kInterval * kTicks * 10))
        << "the timer stopped after " << at.size() << " ticks";
    timer.setInterval(0);
    for (size_t k = 0; k < at.size(); ++k) {
        // Tick k is due at k times 50 ms from arming, the 30th at 1500 ms. None may come before
        // its time, not even to catch up after a late one.
        EXPECT_GE(at[k], std::chrono::milliseconds(kInterval) * static_cast<int>(k + 1))
            << "tick " << k + 1 << " came early";
    }
    // A timer that drifts is late by more every tick; one on schedule is late by noise only.
    // The smallest lateness of the last few ticks shows drift without the noise of one.
    auto lateness = std::chrono::milliseconds(1000);
    // Looks at ticks 26 to 30. A timer that added the handler's 10 ms to every period would be 250
    // ms late at the 26th, far over the limit, while chance delays are unlikely to strike all
    // five.
    for (int k = kTicks - 5; k < kTicks; ++k) {
        lateness = std::min(lateness, std::chrono::duration_cast<std::chrono::milliseconds>(
                                          at[k] - std::chrono::milliseconds(kInterval) * (k + 1)));
    }
    EXPECT_LT(lateness.count(), 20);
}

TEST(LinuxTimer, WhileASongPlaysTheTicksKeepToTheSound) {
    using Clock = SteadyTimer::Clock;
    struct Case {
        const char* what;
        // With 8, the sound moves 80 ms in 100 ms, so a tick due after 100 ms of sound comes after
        // 125 ms. With 0 the sound stands still, and the ticks keep to the 100 ms of the steady
        // clock.
        int soundPer10Ms;  // how far the sound moves in 10 ms of the steady clock
        long long firstTicksMs;
    };
    // A device whose clock runs 20 % slow, and one that hangs: then the steady schedule.
    for (const Case& c : {Case{"slow device", 8, 125}, Case{"stalled device", 0, 100}}) {
        SteadyTimer timer;
        const auto start = Clock::now();
        bool playing = true;
        timer.audioClock = [&]() -> std::optional<AudioPosition> {
            if (!playing) return std::nullopt;
            const long long us =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
            // The position starts at five seconds, so the timer has to go by how far the sound
            // moves and not by where it stands.
            return AudioPosition{7, 5'000'000 + us * c.soundPer10Ms / 10};
        };
        std::vector<long long> at;
        timer.onTick = [&] { at.push_back(msSince(start)); };
        timer.setInterval(100);
        ASSERT_TRUE(runEventLoopUntil([&] { return at.size() >= 5; }, 3000)) << c.what;
        playing = false;  // stopped: the ticks go on from where the sound was
        ASSERT_TRUE(runEventLoopUntil([&] { return at.size() >= 8; }, 3000)) << c.what;
        timer.setInterval(0);
        for (size_t k = 0; k < at.size(); ++k) {
            // For the slow device the first five ticks are due at 125 to 625 ms. From then on the
            // sound is gone and the steps are 100 ms, so the sixth is due at 725 and the eighth at
            // 925. The stalled one stays at 100 ms throughout.
            const long long expected =
                k < 5 ? c.firstTicksMs * static_cast<long long>(k + 1)
                      : c.firstTicksMs * 5 + 100 * static_cast<long long>(k - 4);
            // One millisecond is allowed below the schedule because msSince cuts off fractions; a
            // tick at 124.9 ms reads as 124.
            EXPECT_GE(at[k], expected - 1) << c.what << ", tick " << k + 1;
            EXPECT_LT(at[k], expected + 25) << c.what << ", tick " << k + 1;
        }
    }
}

TEST(LinuxTimer, AnotherIntervalWrittenInsideATickRestartsFromThere) {
    SteadyTimer timer;
    int ticks = 0;
    timer.onTick = [&] {
        // Changed from inside the handler, while the timer is still dealing with the tick. The new
        // period counts from that tick, so the old one must not be armed again behind it.
        if (++ticks == 1) timer.setInterval(400);
    };
    timer.setInterval(100);
    runEventLoop(350);  // the first tick at 100, the next due at 500
    EXPECT_EQ(ticks, 1);
    // This run ends at about 650 ms: past the second tick, due at 500, and short of a third, due
    // at 900.
    runEventLoop(300);
    EXPECT_EQ(ticks, 2);
    timer.setInterval(0);
}

}  // namespace
}  // namespace melodane::linux_backend

namespace melodane::contract {
// Runs the tests of the shared contract on the Linux backend. Each gets a factory and not a
// finished backend, so it can make a fresh one of its own.
INSTANTIATE_TEST_SUITE_P(Linux, ContractTest,
                         testing::Values(BackendFactory(&linux_backend::makeLinuxBackend)));
}  // namespace melodane::contract
