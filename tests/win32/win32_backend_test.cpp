// What the Win32 backend must do beyond the shared contract: the window as the layout table
// draws it, text outside the system code page, and the profile functions' limits.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>

#include "app/layout.h"
#include "platform/win32/control_ids.h"
#include "platform/win32/mci_player.h"
#include "platform/win32/services.h"
#include "platform/win32/utf.h"
#include "tests/win32/test_host.h"

namespace melodane::win32::test {

using platform::MediaPlayer;

namespace {

// The player with its events on a test window, as the main window hosts it.
struct HostedPlayer {
    HostedPlayer() {
        player.setEvents(
            host.hwnd(),
            [this] {
                ++ended;
                endedAt = GetTickCount64();
            },
            [this] { ++problemEvents; });
        host.setMessageHook([this](UINT message, WPARAM wParam, LPARAM lParam) {
            return player.handleMessage(message, wParam, lParam);
        });
    }
    // Runs the window's events until `done` holds or the time is up; whether it holds.
    bool runUntil(const std::function<bool()>& done, int timeoutMs) {
        const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
        while (!done()) {
            if (GetTickCount64() >= deadline) return false;
            host.runFor(10);
        }
        return true;
    }
    bool waitForEnds(int count, int timeoutMs = 5000) {
        return runUntil([&] { return ended >= count; }, timeoutMs);
    }
    // Plays from `fromMs` and notes when.
    void play(long long fromMs = -1) {
        playedAt = GetTickCount64();
        player.play(fromMs);
    }
    long long msFromPlayToEnd() const { return static_cast<long long>(endedAt - playedAt); }

    ControlHost host;
    MciPlayer player;
    int ended = 0;
    int problemEvents = 0;
    ULONGLONG playedAt = 0;
    ULONGLONG endedAt = 0;
};

// short1s.mp3 holds 1.5 s of sound (MCI reads 1567 ms with the encoder's padding); a few
// milliseconds are left for the clocks' steps.
constexpr long long kShortSongMs = 1500 - 30;

std::string menuText(HMENU menu, int position) {
    wchar_t text[64] = {};
    GetMenuStringW(menu, static_cast<UINT>(position), text, 64, MF_BYPOSITION);
    return narrow(text);
}

}  // namespace

TEST(Win32Window, ControlsSitWhereTheLayoutPutsThemAt96Dpi) {
    ControlHost host;
    ASSERT_TRUE(host.ok());
    if (GetDpiForWindow(host.hwnd()) != 96) GTEST_SKIP() << "the table's pixels hold at 96 DPI";
    for (const auto& c : controlLayouts()) {
        HWND child = GetDlgItem(host.hwnd(), controlId(c.name));
        if (c.kind == ControlKind::Timer || c.kind == ControlKind::MediaPlayer) {
            EXPECT_EQ(child, nullptr) << c.id;
            continue;
        }
        ASSERT_NE(child, nullptr) << c.id;
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, host.hwnd(), reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, c.left) << c.id;
        EXPECT_EQ(r.top, c.top) << c.id;
        EXPECT_EQ(r.right - r.left, c.width) << c.id;
        EXPECT_EQ(r.bottom - r.top, c.height) << c.id;
        EXPECT_TRUE(IsWindowVisible(child) || !IsWindowVisible(host.hwnd())) << c.id;
        EXPECT_TRUE(IsWindowEnabled(child)) << c.id;
    }
    HWND list = host.controls().list().hwnd();
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(list, GWL_STYLE));
    EXPECT_EQ(style & LVS_TYPEMASK, static_cast<DWORD>(LVS_REPORT));
    EXPECT_NE(style & LVS_SINGLESEL, 0u);
    EXPECT_EQ(style & LVS_SORTASCENDING, 0u) << "the natural order is kept by insertion";
    int index = 0;
    for (const auto& column : songListColumns()) {
        EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(index++), 0),
                  column.width)
            << column.header;
    }
}

TEST(Win32Window, PathColumnCannotBeDraggedOrDoubleClickedOpen) {
    ControlHost host;
    ASSERT_TRUE(host.ok());
    HWND list = host.controls().list().hwnd();
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    ASSERT_NE(header, nullptr);
    host.controls().list().insertRow(0, "a song with a long name.mp3");
    host.controls().list().setCell(0, 1, "C:\\a folder with a long name\\a song.mp3");
    const auto notify = [&](UINT code, int item, HDITEMW* change = nullptr) {
        NMHEADERW n{};
        n.hdr.hwndFrom = header;
        n.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(header));
        n.hdr.code = code;
        n.iItem = item;
        n.pitem = change;
        return SendMessageW(list, WM_NOTIFY, n.hdr.idFrom, reinterpret_cast<LPARAM>(&n));
    };
    EXPECT_EQ(notify(HDN_BEGINTRACKW, 1), TRUE) << "dragging the path column's divider";
    EXPECT_EQ(notify(HDN_BEGINTRACKW, 0), FALSE) << "the name column stays resizable";
    notify(HDN_DIVIDERDBLCLICKW, 1);
    HDITEMW wider{};
    wider.mask = HDI_WIDTH;
    wider.cxy = 120;
    EXPECT_EQ(notify(HDN_ITEMCHANGINGW, 1, &wider), TRUE);
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, LVSCW_AUTOSIZE);
    EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0), 0);
}

TEST(Win32Window, ControlsShowTheirInitialCaptions) {
    ControlHost host;
    ASSERT_TRUE(host.ok());
    auto& controls = host.controls();
    EXPECT_EQ(controls.button(Name::按钮1).caption(), "播放(→)");
    EXPECT_EQ(controls.button(Name::按钮4).caption(), "上一首(↑)");
    EXPECT_EQ(controls.label().text(), "");
    EXPECT_EQ(controls.progress().maximum(), 100);
    HWND bar = GetDlgItem(host.hwnd(), controlId(Name::进度条1));
    EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 100);
    EXPECT_EQ(controls.timer().interval(), 0);
}

TEST(Win32Window, ButtonsAloneShowTheHandCursor) {
    ControlHost host;
    ASSERT_TRUE(host.ok());
    const HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
    const LPARAM overClient = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
    for (const auto& c : controlLayouts()) {
        HWND child = GetDlgItem(host.hwnd(), controlId(c.name));
        if (!child) continue;
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        EXPECT_EQ(host.controls().setCursorFor(child, overClient), c.handCursor) << c.id;
        EXPECT_EQ(GetCursor() == hand, c.handCursor) << c.id;
        // Over a border the system's own cursor stays.
        EXPECT_FALSE(host.controls().setCursorFor(child, MAKELPARAM(HTBORDER, WM_MOUSEMOVE)));
    }
}

TEST(Win32Window, ProgressBarDrawsAtMostFullWhileReadingBackWhatWasWritten) {
    ControlHost host;
    ASSERT_TRUE(host.ok());
    auto& bar = host.controls().progress();
    HWND hwnd = GetDlgItem(host.hwnd(), controlId(Name::进度条1));
    struct Case {
        int maximum, position, drawnMaximum, drawnPosition;
    };
    const Case cases[] = {
        {185, 200, 185, 185}, {185, 17, 185, 17}, {0, 1, 1, 0}, {70000, 69999, 70000, 69999}};
    for (const auto& c : cases) {
        bar.setMaximum(c.maximum);
        bar.setPosition(c.position);
        EXPECT_EQ(bar.position(), c.position);
        EXPECT_EQ(SendMessageW(hwnd, PBM_GETRANGE, FALSE, 0), c.drawnMaximum) << c.maximum;
        EXPECT_EQ(SendMessageW(hwnd, PBM_GETPOS, 0, 0), c.drawnPosition) << c.position;
    }
}

TEST(Win32Window, MenuTreeIsTheLayoutsWithTheSubmenuInside) {
    ControlHost host;
    ASSERT_TRUE(host.ok());
    HMENU menu = host.controls().menu().handle();
    ASSERT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_EQ(menuText(menu, 0), "自动播放");
    EXPECT_EQ(menuText(menu, 1), "手动播放");
    EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(menuText(menu, 3), "操作");
    HMENU operations = GetSubMenu(menu, 3);
    ASSERT_NE(operations, nullptr);
    const char* expected[] = {"播放", "暂停", "下一首", "上一首"};
    ASSERT_EQ(GetMenuItemCount(operations), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(menuText(operations, i), expected[i]);
    // Each item's command names it again.
    EXPECT_EQ(PopupMenu::itemOf(static_cast<int>(GetMenuItemID(operations, 2))), Name::下一首);
    EXPECT_EQ(PopupMenu::itemOf(static_cast<int>(GetMenuItemID(menu, 1))), Name::手动播放);
    EXPECT_EQ(PopupMenu::itemOf(controlId(Name::按钮1)), std::nullopt);
}

TEST(Win32Files, PatternMatchesTheLongNameOnly) {
    struct Case {
        const wchar_t* name;
        const wchar_t* pattern;
        bool matches;
    };
    const Case cases[] = {
        {L"a.mp3", L"*.mp3", true},
        {L"SONG.MP3", L"*.mp3", true},
        {L".mp3", L"*.mp3", true},
        {L"乙 Einzug.Mp3", L"*.mp3", true},
        {L"b.mp3x", L"*.mp3", false},
        {L"B~1.MP3", L"*.mp3", true},
        {L"a.mp3.txt", L"*.mp3", false},
        {L"mp3", L"*.mp3", false},
        {L"ab", L"a?", true},
        {L"a", L"a?", false},
        {L"x.mp3.mp3", L"*.mp3", true},
        {L"aXbXc", L"*b*c", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matchesPattern(c.name, c.pattern), c.matches) << narrow(c.name);
    }
}

TEST(Win32Files, RunDirectoryIsTheProgramsFolder) {
    FileSystem files;
    const std::string folder = files.runDirectory();
    EXPECT_TRUE(files.fileExists(folder + "\\fixtures\\tone3s.mp3")) << folder;
}

// A name outside the system's code page lists and plays all the same.
TEST(Win32Unicode, SongNamedOutsideTheCodePageIsFoundAndPlays) {
    TempFolders folders;
    const std::string folder = folders.make();
    const std::string name = "🎵 Ωmega 乙 Ünï.mp3";
    std::filesystem::copy_file(pathOf(fixture("tone3s.mp3")), pathOf(folder + "\\" + name));
    FileSystem files;
    auto search = files.find(folder + "\\", "*.mp3");
    EXPECT_EQ(search->next(), name);
    EXPECT_EQ(search->next(), "");

    MciPlayer player;
    ASSERT_TRUE(player.open(folder + "\\" + name));
    EXPECT_EQ(player.lengthSeconds(), 3);
    EXPECT_TRUE(player.play(-1));
    EXPECT_EQ(player.state(), MciPlayer::Playing);
    player.stop();
    EXPECT_EQ(player.state(), MciPlayer::Stopped);
}

// The profile functions write the file in the ANSI code page: a character it lacks would be
// stored as "?" and read back as another song's entry.
TEST(Win32Settings, KeysOutsideTheAnsiCodePageAreNeitherWrittenNorLookedUp) {
    struct Case {
        const char* key;
        bool in936;   // Chinese (GBK)
        bool in1252;  // Western
    };
    const Case cases[] = {
        {"a.mp3", true, true}, {"乙.mp3", true, false},  {"Ω.mp3", true, false},
        {"é.mp3", true, true}, {"Ä.mp3", false, true},   {"🎵.mp3", false, false},
        {"€.mp3", true, true}, {"한.mp3", false, false},
    };
    const UINT codePage = GetACP();
    if (codePage != 936 && codePage != 1252) GTEST_SKIP() << "code page " << codePage;
    TempFolders folders;
    ProfileSettings settings;
    for (const auto& c : cases) {
        const bool storable = codePage == 936 ? c.in936 : c.in1252;
        const std::string file = folders.make() + "\\sysmp3.ini";
        const std::string before = "[MP3]\r\n?.mp3=1\r\n\r\n";
        writeBytes(file, before);
        EXPECT_EQ(isProfileKey(c.key), storable) << c.key << " in " << codePage;
        EXPECT_EQ(settings.write(file, "MP3", c.key, "0"), storable) << c.key;
        if (storable) {
            EXPECT_EQ(settings.read(file, "MP3", c.key, "x"), "0") << c.key;
            EXPECT_EQ(settings.read(file, "MP3", "?.mp3", "x"), "1") << c.key;
        } else {
            EXPECT_EQ(readBytes(file), before) << c.key;
            EXPECT_EQ(settings.read(file, "MP3", c.key, "x"), "x") << c.key;
        }
    }
}

TEST(Win32Settings, ValuesAreReadWhateverTheirLength) {
    TempFolders folders;
    const std::string file = folders.make() + "\\sysmp3.ini";
    const std::string value(3000, '7');
    writeBytes(file, "[MP3]\r\na.mp3=" + value + "\r\n");
    ProfileSettings settings;
    EXPECT_EQ(settings.read(file, "MP3", "a.mp3", "0"), value);
}

// ---------------------------------------------------------------- end of song

struct EndCase {
    const char* what;
    std::function<void(HostedPlayer&)> run;  // leaves the last play in p.playedAt
    int ends;                                // told in all
};

TEST(Win32Player, EndOfSongIsToldOncePerPlayThatReachesTheEnd) {
    const std::string song = fixture("short1s.mp3");
    const std::string other = fixture("tone3s.mp3");
    const std::vector<EndCase> cases = {
        {"played to its end", [](HostedPlayer& p) { p.play(); }, 1},
        {"stopped halfway",
         [](HostedPlayer& p) {
             p.play();
             p.host.runFor(500);
             p.player.stop();
         },
         0},
        {"another file opened halfway",
         [&](HostedPlayer& p) {
             p.play();
             p.host.runFor(500);
             p.player.open(other);
         },
         0},
        {"paused halfway",
         [](HostedPlayer& p) {
             p.play();
             p.host.runFor(500);
             p.player.pauseToggle();
         },
         0},
        {"restarted halfway",
         [](HostedPlayer& p) {
             p.play();
             p.host.runFor(500);
             p.play(0);
         },
         1},
        {"played again after its end",
         [](HostedPlayer& p) {
             p.play();
             ASSERT_TRUE(p.waitForEnds(1));
             p.play();
         },
         2},
        {"restarted after its end, before the end was seen",
         [](HostedPlayer& p) {
             p.play();
             Sleep(2500);  // the end's notification waits in the queue
             p.play(0);
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HostedPlayer p;
        ASSERT_TRUE(p.player.open(song));
        c.run(p);
        if (c.ends > 0) {
            ASSERT_TRUE(p.waitForEnds(c.ends));
            EXPECT_GE(p.msFromPlayToEnd(), kShortSongMs) << "told before the sound had played";
        }
        p.host.runFor(1500);
        EXPECT_EQ(p.ended, c.ends);
        EXPECT_EQ(p.problemEvents, 0);
    }
}

TEST(Win32Player, EndOfSongAfterPauseAndResumeComesWhenTheRestHasPlayed) {
    HostedPlayer p;
    ASSERT_TRUE(p.player.open(fixture("short1s.mp3")));
    p.play();
    p.host.runFor(500);
    p.player.pauseToggle();
    p.host.runFor(1500);
    EXPECT_EQ(p.ended, 0) << "while paused";
    const ULONGLONG resumed = GetTickCount64();
    p.player.pauseToggle();
    ASSERT_TRUE(p.waitForEnds(1));
    EXPECT_GE(static_cast<long long>(p.endedAt - resumed), kShortSongMs - 600);
    p.host.runFor(1000);
    EXPECT_EQ(p.ended, 1);
}

// ---------------------------------------------------------------- problems

TEST(Win32Player, WhatIsNoPlayableFileCannotBeOpenedAndNothingBlocks) {
    TempFolders folders;
    const std::string folder = folders.make();
    std::vector<std::string> paths = {
        fixture("not-an-mp3.mp3"),
        fixture("missing.mp3"),
        "",
        folder,
        folder + "\\CON.mp3",
        folder + "\\nul",
        folder + "\\COM1.mp3",
        "\\\\.\\NUL",
        "\\\\.\\C:",
        "//./NUL",
        "\\\\?\\GLOBALROOT\\Device\\Null",
        "CONOUT$",
    };
    // A FIFO beside the fixtures (made by the build where the host has them): opening it for
    // reading would wait for a writer.
    const std::string fifo = fixture("fifo.mp3");
    if (FileSystem().fileExists(fixture("fifo-made"))) paths.push_back(fifo);
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        HostedPlayer p;
        ASSERT_TRUE(p.player.open(fixture("tone3s.mp3")));
        EXPECT_EQ(p.player.problem(), MediaPlayer::Problem::None);
        EXPECT_FALSE(p.player.open(path));
        EXPECT_EQ(p.player.problem(), MediaPlayer::Problem::CannotOpen);
        EXPECT_EQ(p.player.state(), MediaPlayer::Other);
        EXPECT_EQ(p.player.lengthSeconds(), 0);
        EXPECT_FALSE(p.player.play(-1));
        p.host.runFor(50);
        EXPECT_EQ(p.problemEvents, 0) << "no file is open to have a problem";
        ASSERT_TRUE(p.player.open(fixture("tone3s.mp3")));
        EXPECT_EQ(p.player.problem(), MediaPlayer::Problem::None);
    }
}

// Run with Wine's audio drivers disabled (the win32_no_sound_output test); skipped where a
// sound output is there.
TEST(Win32NoSoundOutput, SongOpensWithoutOutputAndEveryPlayTriesAgain) {
    if (waveOutGetNumDevs() != 0) GTEST_SKIP() << "a sound output is there";
    HostedPlayer p;
    EXPECT_TRUE(p.player.open(fixture("tone3s.mp3")));
    EXPECT_EQ(p.player.problem(), MediaPlayer::Problem::NoDevice);
    EXPECT_EQ(p.player.state(), MediaPlayer::Other);
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(p.player.play(-1));
        EXPECT_EQ(p.player.problem(), MediaPlayer::Problem::NoDevice);
    }
    p.host.runFor(300);
    EXPECT_EQ(p.problemEvents, 0) << "the problem stayed what the open said";
    EXPECT_EQ(p.ended, 0);
    EXPECT_FALSE(p.player.open(fixture("missing.mp3")));
    EXPECT_EQ(p.player.problem(), MediaPlayer::Problem::CannotOpen);
}

// ---------------------------------------------------------------- hot keys

// Wine repeats a held hot key with the keyboard, MOD_NOREPEAT or not.
TEST(Win32HotKeys, HeldKeyRunsItsCommandOnceUntilItIsReleased) {
    ControlHost host;
    HotKeyService keys(host.hwnd());
    host.setMessageHook([&](UINT message, WPARAM wParam, LPARAM) {
        return message == WM_TIMER && keys.onTimer(wParam);
    });
    // Keys no desktop uses, so that the presses sent here change nothing else.
    constexpr int kHeld = 33001, kOther = 33002;
    constexpr WORD kHeldKey = VK_F20, kOtherKey = VK_F21;
    ASSERT_TRUE(keys.registerKey(kHeld, kHeldKey));
    ASSERT_TRUE(keys.registerKey(kOther, kOtherKey));
    const auto send = [](WORD key, bool down) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
        return SendInput(1, &input, sizeof(input)) == 1;
    };
    const auto runUntilReleased = [&](int id) {
        for (int waited = 0; keys.isHeld(id) && waited < 2000; waited += 20) host.runFor(20);
        return !keys.isHeld(id);
    };

    ASSERT_TRUE(send(kHeldKey, true));
    EXPECT_TRUE(keys.takePress(kHeld)) << "the first press";
    for (int repeat = 1; repeat <= 5; ++repeat) {
        host.runFor(60);
        EXPECT_FALSE(keys.takePress(kHeld)) << "repeat " << repeat << " of a held key";
    }
    EXPECT_TRUE(keys.takePress(kOther)) << "another key while the first is held";
    send(kHeldKey, false);
    EXPECT_TRUE(runUntilReleased(kHeld));
    EXPECT_TRUE(runUntilReleased(kOther));
    ASSERT_TRUE(send(kHeldKey, true));
    EXPECT_TRUE(keys.takePress(kHeld)) << "pressed again after its release";
    send(kHeldKey, false);
    EXPECT_TRUE(runUntilReleased(kHeld));

    // A key unregistered while held holds nothing when registered again.
    ASSERT_TRUE(send(kHeldKey, true));
    EXPECT_TRUE(keys.takePress(kHeld));
    keys.unregisterKey(kHeld);
    ASSERT_TRUE(keys.registerKey(kHeld, kHeldKey));
    EXPECT_TRUE(keys.takePress(kHeld));
    send(kHeldKey, false);
    EXPECT_TRUE(runUntilReleased(kHeld));
    keys.unregisterKey(kHeld);
    keys.unregisterKey(kOther);
}

}  // namespace melodane::win32::test
