// What the Win32 backend must do beyond the shared contract: the window as the layout table
// draws it, text outside the system code page, and the profile functions' limits.
#include <windows.h>

#include <commctrl.h>
#include <mmdeviceapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <optional>
#include <random>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/ini/ini_encoding.h"
#include "platform/win32/api_pointers.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/control_ids.h"
#include "platform/win32/display_window.h"
#include "platform/win32/dpi.h"
#include "platform/win32/remote_control.h"
#include "platform/win32/resource_ids.h"
#include "platform/win32/settings_dialog.h"
#include "platform/win32/steady_timer.h"
#include "platform/win32/utf.h"
#include "platform/win32/win32_backend.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_hot_keys.h"
#include "platform/win32/win32_player.h"
#include "platform/win32/win32_settings_store.h"
#include "tests/win32/test_host.h"
#include "window/layout.h"

namespace melodane::win32::test {

using platform::MediaPlayer;

namespace {

// The player with its events on a test window, as the main window hosts it.
struct HostedPlayer {
    // The hook hands each window message to the player before the host looks at it, which is how
    // the events set here find their way back. The counters therefore move while the host's loop
    // runs; a test that only sleeps sees them stand still.
    HostedPlayer() {
        win32Player.setEvents(
            host.hwnd(),
            [this] {
                ++ended;
                endedAt = GetTickCount64();
            },
            [this] { ++problemEvents; });
        host.setMessageHook([this](UINT message, WPARAM wParam, LPARAM lParam) {
            return win32Player.handleMessage(message, wParam, lParam);
        });
    }
    // Runs the window's events until `done` holds or the time is up; whether it holds.
    bool runUntil(const std::function<bool()>& done, int timeoutMs) {
        // The condition is tested before the clock and before each slice of 10 ms. One that holds
        // already gives true even with a timeout of 0, and one that comes later is noticed about
        // 10 ms after it at the latest, as long as the messages themselves are handled quickly.
        const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
        while (!done()) {
            if (GetTickCount64() >= deadline) return false;
            host.runFor(10);
        }
        return true;
    }
    // Waits for at least this many ends, so one told too often passes here. Tests that care run
    // the host a while longer and then compare the count exactly.
    bool waitForEnds(int count, int timeoutMs = 5000) {
        return runUntil([&] { return ended >= count; }, timeoutMs);
    }
    // Plays from `fromMs` and notes when.
    void play(long long fromMs = -1) {
        // The clock is read before the call, so the time up to the end includes whatever the start
        // of the sound takes. It can come out longer than the sound but not shorter, which suits
        // the lower bounds the tests check.
        playedAt = GetTickCount64();
        player.play(fromMs);
    }
    long long msFromPlayToEnd() const { return static_cast<long long>(endedAt - playedAt); }

    // The order of these members matters. The reference to the engine is bound from win32Player
    // and must come after it, and destruction runs backwards, so the player goes while the window
    // given to setEvents still exists.
    ControlHost host;
    Win32Player win32Player;
    sound::SoundEngine& player = win32Player.engine();
    int ended = 0;
    int problemEvents = 0;
    ULONGLONG playedAt = 0;
    ULONGLONG endedAt = 0;
};

// short1s.mp3 holds 1.5 s of sound once the encoder's delay and padding are trimmed. Its end
// is told once the device has played its last sample: a song is heard whole, up to the 20 ms
// the operator cannot hear; an end told at the start, or one left from an earlier play, comes
// far sooner.
constexpr long long kShortSongMs = 1500;
// With 1500 ms of sound, an end counts as early when it comes less than 1480 ms after the play.
// GetTickCount64 moves in steps of some 10 to 16 ms, which this margin takes up as well.
constexpr long long kEarlyEndMs = 20;

// Takes up to 63 characters. A separator, or a position the menu does not have, leaves the zeroed
// buffer as it is, so the result is an empty string and a wrong position shows up as a text that
// does not match.
std::string menuText(HMENU menu, int position) {
    wchar_t text[64] = {};
    GetMenuStringW(menu, static_cast<UINT>(position), text, 64, MF_BYPOSITION);
    return narrow(text);
}

// What the screen shows of a window, one colour per pixel, row by row.
struct Picture {
    int width = 0, height = 0;
    std::vector<DWORD> pixels;
    // Row times width plus column: in a picture 300 pixels wide, the pixel at x 10 and y 2 is
    // element 610. The coordinates are not checked, so they must lie inside the picture.
    DWORD at(int x, int y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

// Copies from the screen and not from the window, so what counts is what a person would see. The
// window must be shown, uncovered and painted before the call; anything lying over it would be in
// the picture too.
Picture screenshotOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    Picture picture;
    picture.width = r.right - r.left;
    picture.height = r.bottom - r.top;
    picture.pixels.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, picture.width, picture.height);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, picture.width, picture.height, screen, r.left, r.top, SRCCOPY);
    // GetDIBits requires that the bitmap is not selected into a device context, so the old one
    // goes back in before the pixels are read. DeleteObject below needs the same, as a selected
    // bitmap cannot be deleted.
    SelectObject(memory, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height;  // top row first
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel, a row is exactly width DWORDs with no padding after it. The rows
    // therefore lie in the vector just as Picture::at counts them.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(picture.height), picture.pixels.data(), &info,
              DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return picture;
}

// The columns where two pictures of the same size differ; nothing when they are the same.
std::optional<std::pair<int, int>> differingColumns(const Picture& a, const Picture& b) {
    std::optional<std::pair<int, int>> span;
    for (int x = 0; x < a.width; ++x) {
        for (int y = 0; y < a.height; ++y) {
            if (a.at(x, y) == b.at(x, y)) continue;
            // The columns are walked from left to right, so the first difference sets both ends
            // and later ones move the second alone: differences in columns 200, 203 and 240 give
            // 200 and 240. One differing pixel settles a column, hence the break.
            if (!span) span.emplace(x, x);
            span->second = x;
            break;
        }
    }
    return span;
}

}  // namespace

// Draws the label twice with texts that are equal but for the time, and looks at which columns of
// the screen changed. If the long name pushed the time out of the label, the two pictures would be
// the same and there would be no span at all.
TEST(Win32Window, TheStatusLineAlwaysShowsTheTimeOfALongName) {
    ControlHost host;
    ASSERT_TRUE(host.ok());
    ShowWindow(host.hwnd(), SW_SHOWNOACTIVATE);
    // Topmost, so that no ordinary window covers the label when the screen is copied, and without
    // activation, so that the focus stays where it was.
    SetWindowPos(host.hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    std::string longName = "3 ";
    while (longName.size() < 96) longName += "Festmarsch ";
    // The loop adds 11 characters at a time to the first 2 and stops at 101; the cut brings that
    // to exactly 96, and with the extension the name has 100 characters.
    longName.resize(96);
    longName += ".mp3";
    auto& label = host.controls().statusLabel();
    HWND hwnd = GetDlgItem(host.hwnd(), controlId(Name::statusLabel));
    const auto shownWith = [&](const std::string& time) {
        label.setText("正在播放：" + longName + "   " + time);
        // The text reaches the control with a later pass of the loop, so the loop must run before
        // the picture is taken. UpdateWindow then paints at once what is still waiting to be
        // drawn.
        host.runFor(100);
        UpdateWindow(hwnd);
        return screenshotOf(hwnd);
    };
    const Picture before = shownWith("03:05");
    EXPECT_EQ(label.text(), "正在播放：" + longName + "   03:05") << "the window text stays whole";
    const Picture after = shownWith("48:27");
    ASSERT_GT(before.width, 0);
    // Only the time changed, so the columns that changed are where it is drawn.
    const auto time = differingColumns(before, after);
    ASSERT_TRUE(time.has_value()) << "the time is not drawn inside the label";
    EXPECT_GT(time->first, before.width / 2) << "the time sits at the label's end";
    EXPECT_LT(time->second, before.width);
}

// With the functions of Windows 10 and with those of Windows 7 alone.
class Win32WindowAt96Dpi : public testing::TestWithParam<Dpi::Functions> {};

TEST_P(Win32WindowAt96Dpi, ControlsSitWhereTheLayoutPutsThem) {
    ControlHost host(GetParam());
    ASSERT_TRUE(host.ok());
    if (host.controls().dpi().forWindow(host.hwnd()) != 96) {
        GTEST_SKIP() << "the table's pixels hold at 96 DPI";
    }
    NONCLIENTMETRICSW metrics{};
    ASSERT_TRUE(host.controls().dpi().nonClientMetrics(metrics, 96));
    for (const auto& c : controlLayouts()) {
        HWND child = GetDlgItem(host.hwnd(), controlId(c.name));
        // These two kinds have no window of their own, so no child may carry their ids. They must
        // be passed over here, as the checks below would fail on a null handle.
        if (c.kind == ControlKind::Timer || c.kind == ControlKind::MediaPlayer) {
            EXPECT_EQ(child, nullptr) << c.id;
            continue;
        }
        ASSERT_NE(child, nullptr) << c.id;
        RECT r{};
        GetWindowRect(child, &r);
        // GetWindowRect gives screen coordinates, while the table counts from the client area's
        // corner. Mapping from a null window means from the screen, and the count of 2 converts
        // both corners of the rectangle in one call.
        MapWindowPoints(nullptr, host.hwnd(), reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, c.left) << c.id;
        EXPECT_EQ(r.top, c.top) << c.id;
        EXPECT_EQ(r.right - r.left, c.width) << c.id;
        EXPECT_EQ(r.bottom - r.top, c.height) << c.id;
        // The host is created hidden, and IsWindowVisible is false for a child as long as its
        // parent is hidden. The second half lets that pass, so this finds a hidden child only in a
        // host that is itself shown.
        EXPECT_TRUE(IsWindowVisible(child) || !IsWindowVisible(host.hwnd())) << c.id;
        EXPECT_TRUE(IsWindowEnabled(child)) << c.id;
        LOGFONTW font{};
        const auto handle = pointerFrom<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0));
        // GetObjectW gives 0 for a handle that is no font, and a control that was never given one
        // answers WM_GETFONT with null. Both stop the test before the empty LOGFONTW could be
        // compared.
        ASSERT_TRUE(handle && GetObjectW(handle, sizeof(font), &font)) << c.id;
        EXPECT_EQ(font.lfHeight, metrics.lfMessageFont.lfHeight) << c.id;
        EXPECT_STREQ(font.lfFaceName, metrics.lfMessageFont.lfFaceName) << c.id;
    }
    HWND list = host.controls().songList().hwnd();
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(list, GWL_STYLE));
    // The view type is a value of two bits and not a flag, so it is masked and compared whole.
    // LVS_LIST contains the bit of LVS_REPORT and would pass a plain test for that bit.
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

INSTANTIATE_TEST_SUITE_P(Functions, Win32WindowAt96Dpi,
                         testing::Values(Dpi::Functions::Newest, Dpi::Functions::Windows7),
                         [](const auto& param) {
                             // Names each instance after its set of functions, so that a failure
                             // says which one it happened with. Google Test accepts letters and
                             // digits in such a name, and each must be different.
                             return param.param == Dpi::Functions::Newest ? "Newest" : "Windows7";
                         });

// Where Windows 7 lacks the DPI functions, what it has gives the same figures at the system's
// DPI and scales the fonts to another.
TEST(Win32Dpi, Windows7FallbacksMatchTheNewerFunctions) {
    ControlHost host;
    ASSERT_TRUE(host.ok());
    const Dpi newest;
    const Dpi windows7(Dpi::Functions::Windows7);
    HDC screen = GetDC(nullptr);
    // The screen's vertical resolution stands for the system's DPI. On a system with one monitor
    // at that DPI both ways must arrive at the same figure; a second monitor with another scale
    // would give the newer functions a figure of their own.
    const auto system = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(windows7.forWindow(host.hwnd()), system);
    EXPECT_EQ(newest.forWindow(host.hwnd()), system) << "one monitor at the system's DPI";

    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // Both calls start from the same client area of 360 by 476 and grow it in place. The height
    // above 476 is checked as well, because two rectangles that were both left untouched would
    // also be equal.
    RECT fromNewest{0, 0, 360, 476};
    RECT fromWindows7 = fromNewest;
    ASSERT_TRUE(newest.adjustWindowRect(fromNewest, style, 0, system));
    ASSERT_TRUE(windows7.adjustWindowRect(fromWindows7, style, 0, system));
    EXPECT_TRUE(EqualRect(&fromNewest, &fromWindows7));
    EXPECT_GT(fromWindows7.bottom - fromWindows7.top, 476) << "a caption above the client area";

    NONCLIENTMETRICSW atSystem{};
    ASSERT_TRUE(windows7.nonClientMetrics(atSystem, system));
    // With a height of 0 each scaled figure below would be 0 too, and the comparisons would hold
    // without showing anything.
    ASSERT_NE(atSystem.lfMessageFont.lfHeight, 0);
    for (const UINT dpi : {system, 120u, 144u, 192u}) {
        NONCLIENTMETRICSW expected{}, fallback{};
        ASSERT_TRUE(newest.nonClientMetrics(expected, dpi));
        ASSERT_TRUE(windows7.nonClientMetrics(fallback, dpi));
        // The fallback must scale the height known at the system's DPI. With 96 there and a font
        // of -12, it is -15 at 120, -18 at 144 and -24 at 192. MulDiv rounds to the nearest whole
        // number, so an ordinary integer division could miss by one.
        EXPECT_EQ(fallback.lfMessageFont.lfHeight,
                  MulDiv(atSystem.lfMessageFont.lfHeight, static_cast<int>(dpi),
                         static_cast<int>(system)))
            << dpi;
        // Against the newer function one unit is allowed, which takes up a different rounding. The
        // face name must be the same, since only the size depends on the DPI.
        EXPECT_NEAR(fallback.lfMessageFont.lfHeight, expected.lfMessageFont.lfHeight, 1) << dpi;
        EXPECT_STREQ(fallback.lfMessageFont.lfFaceName, expected.lfMessageFont.lfFaceName) << dpi;
    }
}

// Tries the ways a user has of widening a column and checks that the path column refuses each of
// them. The name column serves as the counterpart: a list that refused all tracking would fail on
// it.
TEST(Win32Window, PathColumnCannotBeDraggedOrDoubleClickedOpen) {
    ControlHost host;
    ASSERT_TRUE(host.ok());
    HWND list = host.controls().songList().hwnd();
    HWND header = pointerFrom<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    ASSERT_NE(header, nullptr);
    // The long texts give an automatic width something to fit. With an empty path cell, a column
    // that stayed narrow would prove little.
    host.controls().songList().insertRow(0, "a song with a long name.mp3");
    host.controls().songList().setCell(0, 1, "C:\\a folder with a long name\\a song.mp3");
    // Sends the header's notification to the list, as the header does to its parent, and returns
    // the list's answer. For the beginning of a drag and for a change about to happen, TRUE
    // refuses and FALSE lets it go ahead. The change is passed along only where the notification
    // has one.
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
    // A double click on the divider and LVSCW_AUTOSIZE below both fit a column to its contents
    // without any drag. The width is read once after both and must still be 0, so opening the
    // column by either way shows.
    notify(HDN_DIVIDERDBLCLICKW, 1);
    HDITEMW wider{};
    wider.mask = HDI_WIDTH;
    wider.cxy = 120;
    // A change of width has to be refused at this point too, because it is announced for changes
    // that do not begin with a drag.
    EXPECT_EQ(notify(HDN_ITEMCHANGINGW, 1, &wider), TRUE);
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 1, LVSCW_AUTOSIZE);
    EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 1, 0), 0);
}

// The list keeps the texts and the control asks for them: what another program (a screen
// reader, the probe) reads from the control must be what the logic set, row for row.
TEST(Win32Window, ListGivesOutTheCellsTheLogicSetInTheirRows) {
    ControlHost host;
    ASSERT_TRUE(host.ok());
    auto& songs = host.controls().songList();
    HWND list = songs.hwnd();
    // Asks the control as another program would. LVM_GETITEMTEXTW returns the number of characters
    // copied without the terminating zero, and the buffer shrinks to that. The longest path here
    // has 317 characters, 304 for the folder and 13 for the name, so 2048 places hold it whole.
    const auto shown = [list](int row, int column) {
        std::wstring buffer(2048, L'\0');
        LVITEMW item{};
        item.iSubItem = column;
        item.pszText = buffer.data();
        item.cchTextMax = static_cast<int>(buffer.size());
        buffer.resize(static_cast<size_t>(SendMessageW(
            list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item))));
        return narrow(buffer);
    };
    const std::string deep = "C:\\" + std::string(300, 'x') + "\\";
    for (const std::string name : {"10 Marsch.mp3", "2 Rede.mp3", "歌 9.mp3", "1 Hymne.mp3"}) {
        // Row 0 is what is asked for, not where the name must go: the list keeps its own order, so
        // the other cells have to be written to the row that comes back. The names here go to rows
        // 0, 0, 2 and 0 in turn.
        const int row = songs.insertRow(0, name);
        songs.setCell(row, 1, deep + name);
        songs.setCell(row, 2, "0");
    }
    host.runFor(20);
    // After the scan's pass, as the mode load does for every row.
    for (int row = 0; row < songs.rowCount(); ++row) {
        // The rows stand in their final order by now, and row 1 is 2 Rede.mp3. Giving that one row
        // another text shows whether texts and rows have come apart since the insertion.
        songs.setCell(row, 2, row == 1 ? "手动播放" : "自动播放");
    }
    host.runFor(20);
    ASSERT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), 4);
    const std::vector<std::string> order{"1 Hymne.mp3", "2 Rede.mp3", "10 Marsch.mp3", "歌 9.mp3"};
    for (int row = 0; row < 4; ++row) {
        const std::string& name = order[static_cast<size_t>(row)];
        EXPECT_EQ(shown(row, 0), name) << row;
        EXPECT_EQ(shown(row, 1), deep + name) << "a path longer than MAX_PATH, whole";
        EXPECT_EQ(shown(row, 2), row == 1 ? "手动播放" : "自动播放") << row;
        // Compares what the logic reads back with what the control gives out, cell by cell, so the
        // two cannot drift apart without one of the checks failing.
        for (int column = 0; column < 3; ++column) {
            EXPECT_EQ(songs.cell(row, column), shown(row, column)) << row << "," << column;
        }
    }
    // A reader's buffer too short for the path gets as much of it as fits.
    wchar_t small[8] = {};
    LVITEMW item{};
    item.iSubItem = 1;
    item.pszText = small;
    // The size includes the terminating zero, so 8 places take 7 characters: the drive, the colon,
    // the backslash and four x. The return value is 7 as well and not the length of the whole
    // path.
    item.cchTextMax = 8;
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&item)), 7);
    EXPECT_EQ(std::wstring(small), widen(deep.substr(0, 7)));
}

TEST(Win32Window, StatusLineGetsTheLastTextOfABurstWithTheNextPass) {
    ControlHost host;
    ASSERT_TRUE(host.ok());
    auto& label = host.controls().statusLabel();
    HWND hwnd = GetDlgItem(host.hwnd(), controlId(Name::statusLabel));
    const auto controlText = [hwnd] {
        wchar_t text[256] = {};
        GetWindowTextW(hwnd, text, 256);
        return narrow(text);
    };
    // No message is handled during these 3000 texts. Each must read back at once from the label
    // object, while the control need show just the last one when the loop runs afterwards; that is
    // why the window text is not looked at inside this loop.
    for (int i = 0; i < 3000; ++i) {
        label.setText("当前文件:" + std::to_string(i) + " Lied.mp3");
        ASSERT_EQ(label.text(), "当前文件:" + std::to_string(i) + " Lied.mp3");
    }
    label.setText("就绪！");
    EXPECT_EQ(label.text(), "就绪！") << "the logic reads back what it set, at once";
    host.runFor(20);
    EXPECT_EQ(controlText(), "就绪！");
    // The update for the burst has been carried out by now. One more text shows that a later
    // setText asks for a new update and does not rely on one that is already over.
    label.setText("状态:停止");
    host.runFor(20);
    EXPECT_EQ(controlText(), "状态:停止") << "a single text later on";
}

TEST(Win32Window, ControlsShowTheirInitialCaptions) {
    ControlHost host;
    ASSERT_TRUE(host.ok());
    auto& controls = host.controls();
    EXPECT_EQ(controls.button(Name::playStopButton).caption(), "播放(→)");
    EXPECT_EQ(controls.button(Name::previousButton).caption(), "上一首(↑)");
    EXPECT_EQ(controls.statusLabel().text(), "");
    EXPECT_EQ(controls.progress().maximum(), 100);
    HWND bar = GetDlgItem(host.hwnd(), controlId(Name::progressBar));
    // The maximum is read from both sides, from the object above and here from the control. For
    // PBM_GETRANGE, FALSE asks for the upper end of the range and TRUE would ask for the lower.
    EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 100);
    EXPECT_EQ(controls.timer().interval(), 0);
}

TEST(Win32Window, ButtonsAloneShowTheHandCursor) {
    ControlHost host;
    ASSERT_TRUE(host.ok());
    const HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
    // Built like the lParam of WM_SETCURSOR: the low word says which part of the window the
    // pointer is over, the high word which mouse message caused the question.
    const LPARAM overClient = MAKELPARAM(HTCLIENT, WM_MOUSEMOVE);
    for (const auto& c : controlLayouts()) {
        HWND child = GetDlgItem(host.hwnd(), controlId(c.name));
        if (!child) continue;
        // The arrow is set anew for each child. Without this, a hand left by the button before
        // would still be there and pass for the answer of the next control.
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        // The return value says whether the cursor was set here, and the cursor itself is looked
        // at next. A call that returned true but set nothing would fail on the second check.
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
    HWND hwnd = GetDlgItem(host.hwnd(), controlId(Name::progressBar));
    struct Case {
        int maximum, position, drawnMaximum, drawnPosition;
    };
    // A position of 200 out of 185 reads back as 200 but is drawn as 185, a full bar. A maximum of
    // 0 is drawn as a range of 1 with the bar empty, though the position still reads back as 1.
    // The last case does not fit into the 16 bits that PBM_SETRANGE has for each limit.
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
    const int items = GetMenuItemCount(menu);
    // Separators and the submenu count as one place each: the two modes at 0 and 1, a separator,
    // 操作 at 3, another separator, then 大屏显示, 演出检查 and 设置… at 5, 6 and 7. An item added to the menu
    // moves the positions used below.
    ASSERT_EQ(items, 8);
    EXPECT_EQ(menuText(menu, 0), "自动播放");
    EXPECT_EQ(menuText(menu, 1), "手动播放");
    EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
    EXPECT_EQ(menuText(menu, 3), "操作");
    EXPECT_EQ(GetMenuState(menu, 4, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
    // The window items follow the separator; 设置… is the last of them, after 演出检查.
    EXPECT_EQ(menuText(menu, items - 2), "演出检查");
    EXPECT_EQ(menuText(menu, items - 1), "设置…");
    EXPECT_EQ(ContextMenu::itemOf(static_cast<int>(GetMenuItemID(menu, items - 1))),
              Name::settingsItem);
    HMENU operations = GetSubMenu(menu, 3);
    ASSERT_NE(operations, nullptr);
    const char* expected[] = {"播放", "暂停", "下一首", "上一首"};
    ASSERT_EQ(GetMenuItemCount(operations), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(menuText(operations, i), expected[i]);
    // Each item's command names it again.
    EXPECT_EQ(ContextMenu::itemOf(static_cast<int>(GetMenuItemID(operations, 2))), Name::nextItem);
    EXPECT_EQ(ContextMenu::itemOf(static_cast<int>(GetMenuItemID(menu, 1))), Name::manualPlayItem);
    EXPECT_EQ(menuText(menu, 5), "大屏显示");
    EXPECT_EQ(ContextMenu::itemOf(static_cast<int>(GetMenuItemID(menu, 5))), Name::displayItem);
    // Buttons and menu items both report through WM_COMMAND. The id of a button must give no menu
    // item, or a click on it would be taken for a choice in the menu.
    EXPECT_EQ(ContextMenu::itemOf(controlId(Name::playStopButton)), std::nullopt);
}

// ---------------------------------------------------------------- large display

RECT outerOf(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

// Follows one display through its life: opened, filled, resized, coloured, moved and closed. A
// second display is then opened to see where it comes up. The stored placement is deleted at the
// start, so the outcome does not depend on an earlier run.
TEST(Win32Display, TypeGrowsWithTheWindowTheTimeTurnsRedAndThePlaceIsKept) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Melodane", 0, KEY_SET_VALUE, &key) ==
        ERROR_SUCCESS) {
        RegDeleteValueW(key, L"DisplayPlacement");  // a first start
        RegCloseKey(key);
    }
    platform::DisplayContent content{
        "3 颁奖典礼 & Co.mp3", "1:02:03", 100,          40,    "下一首：10 Auszug.mp3（自动）",
        "连播剩余：1:02:18",   false,     "音量 −6 dB", "压低"};
    // Lives outside the block, because the first display is destroyed before the second one opens.
    // The second therefore has nothing but the stored placement to go by, and its place is
    // compared with this one.
    RECT kept{};
    {
        DisplayWindow display;
        display.open();
        HWND hwnd = FindWindowW(kDisplayWindowClass, nullptr);
        ASSERT_NE(hwnd, nullptr);
        EXPECT_TRUE(IsWindowVisible(hwnd));
        EXPECT_NE(GetForegroundWindow(), hwnd) << "opening it activates nothing";
        EXPECT_TRUE(GetWindowLongPtrW(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
        display.show(content);
        // Reads the text from the child window itself and not from the object, so it sees what was
        // handed to the control. The buffer holds 255 characters, far more than the texts used
        // here.
        const auto text = [hwnd](DisplayPart part) {
            wchar_t buffer[256] = {};
            GetWindowTextW(GetDlgItem(hwnd, displayControlId(part)), buffer, 256);
            return narrow(buffer);
        };
        EXPECT_EQ(text(DisplayPart::Song), content.song) << "an & is no prefix";
        EXPECT_EQ(text(DisplayPart::TimeLeft), content.timeLeft);
        EXPECT_EQ(text(DisplayPart::Next), content.next);
        EXPECT_EQ(text(DisplayPart::Chain), content.chain);
        HWND bar = GetDlgItem(hwnd, displayControlId(DisplayPart::Progress));
        EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 40);
        EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 100);

        HWND time = GetDlgItem(hwnd, displayControlId(DisplayPart::TimeLeft));
        int previousPixels = 0;
        // Three sizes from small to large, so each must give a larger font than the one before.
        // The place and the order among other windows are left alone; just the size changes.
        for (const SIZE size : {SIZE{400, 240}, SIZE{800, 480}, SIZE{1600, 900}}) {
            SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            RECT client{};
            GetClientRect(hwnd, &client);
            const RECT place = outerOf(time);
            // The time must take at least a third of the client area's height, with 3 pixels
            // allowed for rounding: a client area 301 high and a label 100 high give 300, which is
            // not below 298.
            EXPECT_GE((place.bottom - place.top) * 3, client.bottom - 3) << size.cy;
            LOGFONTW font{};
            GetObjectW(pointerFrom<HFONT>(SendMessageW(time, WM_GETFONT, 0, 0)), sizeof(font),
                       &font);
            // A negative lfHeight gives the height of the characters, hence the change of sign.
            // Starting from 0, the first size must already have a font of that kind.
            EXPECT_GT(-font.lfHeight, previousPixels) << "type grows with the window";
            previousPixels = -font.lfHeight;
        }
        // A static control asks its parent for colours with WM_CTLCOLORSTATIC before it draws.
        // Sending that message by hand makes the parent set the text colour in this device
        // context, where it can be read without looking at the screen.
        const auto timeColour = [hwnd, time] {
            HDC dc = GetDC(time);
            SendMessageW(hwnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                         reinterpret_cast<LPARAM>(time));
            const COLORREF colour = GetTextColor(dc);
            ReleaseDC(time, dc);
            return colour;
        };
        // Taken before the last seconds begin and compared again after them, so the test does not
        // need to know the usual colour. It shows that the red goes away again.
        const COLORREF normal = timeColour();
        content.lastSeconds = true;
        display.show(content);
        EXPECT_EQ(timeColour(), RGB(220, 0, 0));
        content.lastSeconds = false;
        display.show(content);
        EXPECT_EQ(timeColour(), normal);

        SetWindowPos(hwnd, nullptr, 120, 90, 640, 360, SWP_NOZORDER | SWP_NOACTIVATE);
        // The rectangle is read back and not put together from the numbers above, as the system
        // may grant another size than the one asked for. What was really there is what the next
        // window must take up.
        kept = outerOf(hwnd);
        display.close();
        EXPECT_FALSE(IsWindow(hwnd));
    }
    DisplayWindow next;
    next.open();
    const RECT again = outerOf(FindWindowW(kDisplayWindowClass, nullptr));
    EXPECT_TRUE(EqualRect(&again, &kept))
        << again.left << "," << again.top << " " << again.right - again.left << "x"
        << again.bottom - again.top;
}

// One place more than the length is reserved for the terminating zero that GetWindowTextW writes.
// The text is then cut to the number of characters copied, so a window without text gives an empty
// string.
std::string windowText(HWND window) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(
        static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return narrow(text);
}

// Runs the thread's messages until `done`, for at most two seconds; true when it came.
template <typename Done>
bool pumpUntil(Done done) {
    // Used where a test has no ControlHost whose loop could run. The condition is looked at again
    // after at most 20 ms even if no message comes, so it may also depend on time alone.
    const ULONGLONG deadline = GetTickCount64() + 2000;
    while (!done()) {
        if (GetTickCount64() >= deadline) return false;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
    return true;
}

TEST(Win32Display, TheLevelRowAndTheMeterShowWhatTheyAreGiven) {
    DisplayWindow display;
    std::optional<platform::MediaPlayer::Meter> reading;
    // The meter is fetched and not pushed: the display calls this for its readings while messages
    // are handled. Changing the variable is enough to give it the next case, and no value stands
    // for nothing playing.
    display.readMeter = [&reading] { return reading; };
    display.open();
    HWND hwnd = FindWindowW(kDisplayWindowClass, nullptr);
    ASSERT_NE(hwnd, nullptr);
    platform::DisplayContent content;
    // The level and the dip share one label and are joined by two spaces, in this order.
    content.level = "音量 −6 dB";
    content.dip = "压低";
    display.show(content);
    EXPECT_EQ(windowText(GetDlgItem(hwnd, displayControlId(DisplayPart::Sound))),
              "音量 −6 dB  压低");
    HWND peak = GetDlgItem(hwnd, displayControlId(DisplayPart::Meter));
    HWND loudness = GetDlgItem(hwnd, kDisplayLoudnessId);
    ASSERT_NE(peak, nullptr);
    ASSERT_NE(loudness, nullptr);
    EXPECT_LT(outerOf(peak).bottom, outerOf(loudness).bottom) << "the peak above the loudness";
    // The expected positions come to two steps a decibel, counted from -60: -12.34 gives 95.32 and
    // is drawn as 95, -18 gives 84, -0.5 gives 119 and -9 gives 102. The text keeps one decimal,
    // so -12.34 is said as 12.3. A Meter left as it is made stands for silence, with no text and
    // both bars empty.
    const struct {
        const char* what;
        std::optional<platform::MediaPlayer::Meter> reading;
        const char* said;
        LRESULT peak, loudness;
    } cases[] = {
        {"music", platform::MediaPlayer::Meter{-12.34, -18.0}, "峰值 −12.3 dBFS 响度 −18.0 dBFS",
         95, 84},
        {"silence", platform::MediaPlayer::Meter{}, "", 0, 0},
        {"above -1 dBFS", platform::MediaPlayer::Meter{-0.5, -9.0}, "峰值 −0.5 dBFS 响度 −9.0 dBFS",
         119, 102},
        {"nothing plays", std::nullopt, "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reading = c.reading;
        // A new reading shows with a later pass, so text and peak are waited for together, and the
        // loudness is looked at once they are right. The two empty cases each follow one with
        // sound, so a display that was never updated cannot pass them.
        EXPECT_TRUE(pumpUntil([&] {
            return windowText(peak) == c.said && SendMessageW(peak, PBM_GETPOS, 0, 0) == c.peak;
        }));
        EXPECT_EQ(SendMessageW(loudness, PBM_GETPOS, 0, 0), c.loudness);
    }
    display.close();
}

// Works the dialog by the messages a user's clicks and keys would cause. It checks what the fields
// show on the way and then the whole set of settings that comes out, so a field that changed
// something else on the side is found too.
TEST(Win32SettingsDialog, AKeyFieldTakesTheNextKeyAndOkGivesTheSettingsBack) {
    ControlHost host;
    ASSERT_TRUE(host.ok());
    Dpi dpi;
    SettingsDialog dialog(dpi);
    std::optional<OperatorSettings> accepted;
    int cancelled = 0;
    dialog.onAccepted = [&](const OperatorSettings& s) { accepted = s; };
    dialog.onCancelled = [&] { ++cancelled; };
    OperatorSettings current;
    // The settings hold milliseconds and the field shows seconds, so 2500 appears as 2.5. It is
    // part of the comparison at the end and must come back as 2500.
    current.fadeOutMs = 2500;
    ASSERT_TRUE(dialog.open(host.hwnd(), current, {"Speakers"}));
    EXPECT_FALSE(IsWindowEnabled(host.hwnd())) << "the main window waits for the dialog";
    EXPECT_EQ(windowText(dialog.hwnd()), "设置");
    EXPECT_EQ(windowText(dialog.control(DialogRole::FadeOutField)), "2.5");
    HWND field = dialog.control(DialogRole::KeyField, 0);
    EXPECT_EQ(windowText(field), "Right");
    HWND outputs = dialog.control(DialogRole::OutputList);
    EXPECT_EQ(SendMessageW(outputs, CB_GETCOUNT, 0, 0), 2) << "the default, then the system's";
    // A button tells its parent of a click by WM_COMMAND with its id and BN_CLICKED. Sending just
    // that needs no mouse, and the dialog has dealt with it by the time the call returns, so its
    // effect can be checked on the next line.
    const auto click = [&](HWND control) {
        SendMessageW(dialog.hwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), BN_CLICKED),
                     reinterpret_cast<LPARAM>(control));
    };
    click(field);
    EXPECT_EQ(windowText(field), "请按键…");
    SendMessageW(dialog.hwnd(), WM_KEYDOWN, VK_SHIFT, 0);  // half a key: the wait goes on
    EXPECT_EQ(windowText(field), "请按键…");
    // The key ends the wait, and the field shows its name. Shift before it neither ended the wait
    // nor was kept as a modifier, as the name is F9 alone.
    SendMessageW(dialog.hwnd(), WM_KEYDOWN, VK_F9, 0);
    EXPECT_EQ(windowText(field), "F9");
    click(dialog.control(DialogRole::NoKeyButton, 1));
    EXPECT_EQ(windowText(dialog.control(DialogRole::KeyField, 1)), "无");
    click(dialog.control(DialogRole::OkButton));
    ASSERT_TRUE(accepted.has_value());
    EXPECT_EQ(cancelled, 0);
    // Starts from what was given to the dialog and changes the two keys touched here: the first
    // command has F9, the second the empty key. Everything else must be as it went in.
    OperatorSettings expected = current;
    expected.keys[0] = platform::KeyCode::F9;
    expected.keys[1] = platform::Key{};
    EXPECT_EQ(*accepted, expected);
    EXPECT_FALSE(dialog.isOpen());
    EXPECT_TRUE(IsWindowEnabled(host.hwnd()));

    // The same object is opened a second time, after OK has closed it. The count of cancellations
    // was still 0 after the first round, so 1 belongs to this one. The main window must be enabled
    // again on this way out too.
    ASSERT_TRUE(dialog.open(host.hwnd(), current, {}));
    SendMessageW(dialog.hwnd(), WM_CLOSE, 0, 0);
    EXPECT_EQ(cancelled, 1) << "the frame's close button cancels";
    EXPECT_TRUE(IsWindowEnabled(host.hwnd()));
}

// A key another command has is asked about in the dialog, and moves only by "交换"; the keys
// are released only while a field waits for one.
TEST(Win32SettingsDialog, AKeyAnotherCommandHasIsAskedAboutAndSwappedOnlyOnRequest) {
    ControlHost host;
    ASSERT_TRUE(host.ok());
    Dpi dpi;
    SettingsDialog dialog(dpi);
    std::optional<OperatorSettings> accepted;
    // Records each call in its order. That shows when the wait began and ended and that no call
    // came in between, which a single flag with the last state could not tell.
    std::vector<bool> waits;
    dialog.onAccepted = [&](const OperatorSettings& s) { accepted = s; };
    dialog.onKeyWaiting = [&](bool waiting) { waits.push_back(waiting); };
    ASSERT_TRUE(dialog.open(host.hwnd(), OperatorSettings{}, {}));
    HWND message = dialog.control(DialogRole::MessageLabel);
    HWND swap = dialog.control(DialogRole::SwapButton);
    ASSERT_NE(message, nullptr);
    ASSERT_NE(swap, nullptr);
    EXPECT_EQ(windowText(message), "");
    EXPECT_FALSE(IsWindowVisible(swap)) << "no question, no swap";
    EXPECT_TRUE(waits.empty()) << "an open dialog keeps the keys";
    const auto click = [&](HWND control) {
        SendMessageW(dialog.hwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), BN_CLICKED),
                     reinterpret_cast<LPARAM>(control));
    };
    // The first field starts with Right and the fourth with Down. Pressing Down in the first one
    // therefore meets a key that is already given away.
    HWND playStop = dialog.control(DialogRole::KeyField, 0);
    HWND next = dialog.control(DialogRole::KeyField, 3);
    click(playStop);
    EXPECT_EQ(waits, std::vector<bool>{true});
    SendMessageW(dialog.hwnd(), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(waits, (std::vector<bool>{true, false})) << "the field has its key: they come back";
    // Both fields must still show their old keys while the question stands. If the swap is not
    // clicked, the settings stay without a command that lost its key unasked.
    EXPECT_EQ(windowText(playStop), "Right") << "not taken from 下一首";
    EXPECT_EQ(windowText(next), "Down");
    EXPECT_EQ(windowText(message), "Down 已用于 下一首：交换？");
    EXPECT_TRUE(IsWindowVisible(swap));
    click(swap);
    EXPECT_EQ(windowText(playStop), "Down");
    EXPECT_EQ(windowText(next), "Right");
    EXPECT_EQ(windowText(message), "");
    EXPECT_FALSE(IsWindowVisible(swap));
    click(dialog.control(DialogRole::OkButton));
    ASSERT_TRUE(accepted.has_value());
    // Starting from the default settings, the swap exchanges the keys of these two commands and
    // touches nothing else.
    OperatorSettings expected;
    expected.keys[0] = platform::KeyCode::Down;
    expected.keys[3] = platform::KeyCode::Right;
    EXPECT_EQ(*accepted, expected);
}

TEST(Win32Keys, EveryKeyOfTheVocabularyHasAVirtualKeyThatReadsBack) {
    // Goes through each code from 1 up to the last. A code without a virtual key gives 0 and stops
    // the test, and two codes that shared one virtual key would fail at the reading back, since
    // that can return just one of them.
    for (int c = 1; c <= platform::kLastKeyCode; ++c) {
        const auto code = static_cast<platform::KeyCode>(c);
        const UINT vk = virtualKeyOf(code);
        ASSERT_NE(vk, 0u) << c;
        EXPECT_EQ(keyOfVirtualKey(vk), platform::Key(code)) << c;
    }
    EXPECT_EQ(virtualKeyOf(platform::KeyCode::F9), static_cast<UINT>(VK_F9));
    EXPECT_EQ(virtualKeyOf(platform::KeyCode::Q), static_cast<UINT>('Q'));
    // Two modifiers at once show that their bits are combined and that the search does not stop at
    // the first one found.
    EXPECT_EQ(hotKeyModifiersOf(platform::kCtrl | platform::kWin),
              static_cast<UINT>(MOD_CONTROL | MOD_WIN));
}

TEST(Win32Files, PatternMatchesTheLongNameOnly) {
    struct Case {
        const wchar_t* name;
        const wchar_t* pattern;
        bool matches;
    };
    // The pattern must cover the whole name, and case does not count. Windows itself would find
    // b.mp3x through its short name, whose extension is cut to three letters; here it must not
    // match. In x.mp3.mp3 the star has to reach past the first .mp3, and in aXbXc the first star
    // takes aX and the second X.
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

// Wine shows the Unix side's FIFOs, sockets and links to devices with the attributes of files:
// each listed as a song, and opening the FIFO would wait for a writer.
TEST(Win32Files, TheScanListsOnlyFilesOnTheDiskAndLinksToThem) {
    if (!Win32FileSystem().fileExists(fixture("special-made"))) {
        GTEST_SKIP() << "the host made no special files";
    }
    // The scan runs on a thread of its own, because a thread that waits on a FIFO cannot be called
    // back. After 20 seconds the test gives up on it and sets it free below.
    auto done = std::async(std::launch::async, [] {
        std::vector<std::string> names;
        const auto search = Win32FileSystem().find(fixture("special") + "\\", "*.mp3");
        // An empty name says that the search is over. The names are sorted afterwards, so the
        // comparison does not depend on the order in which the folder lists them.
        for (std::string name = search->next(); !name.empty(); name = search->next()) {
            names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    });
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // A writer lets the waiting open return, so that the test ends.
        const UniqueFile writer(
            validOrNull(CreateFileW(widen(fixture("special\\fifo.mp3")).c_str(), GENERIC_WRITE, 0,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
        // The future of std::async waits in its destructor for the thread to finish. Leaving the
        // function with the scan still blocked would hang the test for good, so the scan is freed
        // and waited for before the failure is reported. The writer stays open until then.
        done.wait();
        FAIL() << "the scan waited on the FIFO";
    }
    EXPECT_EQ(done.get(), (std::vector<std::string>{"link.mp3", "song.mp3"}));
}

// The fixtures are copied beside the test program, so finding one under the returned folder shows
// that it is the program's folder, without asking for any particular spelling of the path.
TEST(Win32Files, RunDirectoryIsTheProgramsFolder) {
    Win32FileSystem files;
    const std::string folder = files.runDirectory();
    EXPECT_TRUE(files.fileExists(folder + "\\fixtures\\tone3s.mp3")) << folder;
}

// Another process's message runs a command only when it is a known word for this very folder,
// however the folder is written; anything else of any shape is not taken.
TEST(Win32Commands, AMessageIsTakenOnlyWithAKnownWordForTheSameFolder) {
    const std::wstring folder = moduleFolder();
    // The same folder in capitals must still count as the same one. CharUpperBuffW changes the
    // buffer in place and goes by the length it is given.
    std::wstring upper = folder;
    CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
    struct Case {
        ULONG_PTR tag;
        std::wstring text;
        std::optional<bool> sameFolder;  // none: not a command at all
        std::string word;                // "" for a word that is not known
    };
    // A message is a folder, a line break and a word. Capitals, a trailing backslash and a detour
    // through .. still name the same folder. Another folder gives a command all the same, marked
    // as not meant for this one. A word in the wrong case or with a line break after it is unknown
    // and comes back empty. Without a line break, or with another tag, there is no command.
    const Case cases[] = {
        {kCommandTag, folder + L"\n" + L"next", true, "next"},
        {kCommandTag, upper + L"\\\n" + L"stop", true, "stop"},
        {kCommandTag, folder + L"\\fixtures\\..\n" + L"raise", true, "raise"},
        {kCommandTag, folder + L"\\fixtures\n" + L"next", false, "next"},
        {kCommandTag, folder + L"\n" + L"Next", false, ""},
        {kCommandTag, folder + L"\n" + L"mark-auto", false, ""},
        {kCommandTag, folder + L"\n" + L"next\n", false, ""},
        {kCommandTag, folder + L"\n", false, ""},
        {kCommandTag, folder, std::nullopt, ""},
        {kCommandTag + 1, folder + L"\n" + L"next", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        std::wstring text = c.text;
        // The length is given in bytes and without a terminating zero: 30 characters make 60
        // bytes. The receiver must go by this length and cannot look for an end in the text.
        COPYDATASTRUCT data{c.tag, static_cast<DWORD>(text.size() * sizeof(wchar_t)), text.data()};
        const auto got = receiveCommand(data, folder);
        ASSERT_EQ(got.has_value(), c.sameFolder.has_value()) << narrow(c.text);
        if (!got) continue;
        EXPECT_EQ(got->word, c.word) << narrow(c.text);
        // The folder is compared for known words alone. For an unknown one the empty word already
        // says that nothing is to be done, and sameFolder is left open.
        if (!c.word.empty()) {
            EXPECT_EQ(got->sameFolder, *c.sameFolder) << narrow(c.text);
        }
    }
    // An odd byte count is no UTF-16 text.
    std::wstring text = folder + L"\nnext";
    COPYDATASTRUCT odd{kCommandTag, static_cast<DWORD>(text.size() * sizeof(wchar_t) - 1),
                       text.data()};
    EXPECT_FALSE(receiveCommand(odd, folder).has_value());
}

TEST(Win32Commands, TheCommandLineTakesEachWordInItsThreeFormsAndOneFolder) {
    struct Case {
        std::vector<std::wstring> arguments;
        StartLine::Action action;
        std::string command;
        std::wstring folder;
    };
    // A word may follow a slash, one dash or two, and the folder may stand before or after it. An
    // argument without such a sign is the folder. Another case, three dashes, two words, two
    // folders and an empty argument are usage errors; no argument at all is an ordinary start.
    const Case cases[] = {
        {{}, StartLine::Action::Run, "", L""},
        {{L"C:\\songs"}, StartLine::Action::Run, "", L"C:\\songs"},
        {{L"/play-stop"}, StartLine::Action::Command, "play-stop", L""},
        {{L"-fade-out", L"D:\\x"}, StartLine::Action::Command, "fade-out", L"D:\\x"},
        {{L"D:\\x", L"--stop"}, StartLine::Action::Command, "stop", L"D:\\x"},
        {{L"/Next"}, StartLine::Action::UsageError, "", L""},
        {{L"/next", L"/stop"}, StartLine::Action::UsageError, "", L""},
        {{L"a", L"b"}, StartLine::Action::UsageError, "", L""},
        {{L""}, StartLine::Action::UsageError, "", L""},
        {{L"---next"}, StartLine::Action::UsageError, "", L""},
    };
    for (const auto& c : cases) {
        const StartLine line = parseStartLine(c.arguments);
        const std::string shown = c.arguments.empty() ? "(none)" : narrow(c.arguments[0]);
        EXPECT_EQ(line.action, c.action) << shown;
        // After a usage error the caller has nothing to act on, so the command and the folder are
        // not compared in that case.
        if (line.action == StartLine::Action::UsageError) continue;
        EXPECT_EQ(line.command, c.command) << shown;
        EXPECT_EQ(line.folder, c.folder) << shown;
    }
}

// A name outside the system's code page lists and plays all the same.
TEST(Win32Unicode, SongNamedOutsideTheCodePageIsFoundAndPlays) {
    TempFolders folders;
    const std::string folder = folders.make();
    // The characters come from several scripts, so no single legacy code page holds them all. The
    // note lies outside the first 65536 characters and takes two UTF-16 units, which catches code
    // that counts one unit for each character.
    const std::string name = "🎵 Ωmega 乙 Ünï.mp3";
    std::filesystem::copy_file(pathOf(fixture("tone3s.mp3")), pathOf(folder + "\\" + name));
    Win32FileSystem files;
    auto search = files.find(folder + "\\", "*.mp3");
    EXPECT_EQ(search->next(), name);
    // The folder holds this one file, so the second call must report the end of the search.
    EXPECT_EQ(search->next(), "");

    Win32Player win32Player;
    auto& player = win32Player.engine();
    ASSERT_TRUE(player.open(folder + "\\" + name));
    EXPECT_EQ(player.lengthSeconds(), 3);
    EXPECT_TRUE(player.play(-1));
    EXPECT_EQ(player.state(), MediaPlayer::Playing);
    player.stop();
    EXPECT_EQ(player.state(), MediaPlayer::Stopped);
}

// The profile functions write the file in the ANSI code page: a character it lacks would be
// stored as "?" and read back as another song's entry.
TEST(Win32Settings, KeysOutsideTheAnsiCodePageAreNeitherWrittenNorLookedUp) {
    struct Case {
        const char* key;
        bool in936;   // Chinese (GBK)
        bool in1252;  // Western
    };
    // Each key says for both code pages whether it can be stored. The table has keys that both
    // hold, keys that just one of them holds, and keys that neither does, so in either page there
    // are some to write and some to refuse.
    const Case cases[] = {
        {"a.mp3", true, true}, {"乙.mp3", true, false},  {"Ω.mp3", true, false},
        {"é.mp3", true, true}, {"Ä.mp3", false, true},   {"🎵.mp3", false, false},
        {"€.mp3", true, true}, {"한.mp3", false, false},
    };
    const UINT codePage = GetACP();
    if (codePage != 936 && codePage != 1252) GTEST_SKIP() << "code page " << codePage;
    TempFolders folders;
    Win32SettingsStore settings;
    for (const auto& c : cases) {
        const bool storable = codePage == 936 ? c.in936 : c.in1252;
        const std::string file = folders.make() + "\\sysmp3.ini";
        // The entry for ?.mp3 is the trap. If a key were turned into ?.mp3 on its way to the file,
        // the write would change this entry to 0, and the lookup would find its value in place of
        // the default.
        const std::string before = "[MP3]\r\n?.mp3=1\r\n\r\n";
        writeBytes(file, before);
        EXPECT_EQ(isProfileKey(c.key), storable) << c.key << " in " << codePage;
        EXPECT_EQ(settings.write(file, "MP3", c.key, "0"), storable) << c.key;
        if (storable) {
            EXPECT_EQ(settings.read(file, "MP3", c.key, "x"), "0") << c.key;
            // The key that could be written has an entry of its own, and the one for ?.mp3 still
            // has its old value.
            EXPECT_EQ(settings.read(file, "MP3", "?.mp3", "x"), "1") << c.key;
        } else {
            // A refused write must leave the file byte for byte as it was. The lookup gives the
            // default x and not the 1 that belongs to the other entry.
            EXPECT_EQ(readBytes(file), before) << c.key;
            EXPECT_EQ(settings.read(file, "MP3", c.key, "x"), "x") << c.key;
        }
    }
}

TEST(Win32Settings, ValuesAreReadWhateverTheirLength) {
    TempFolders folders;
    const std::string file = folders.make() + "\\sysmp3.ini";
    // A reader with a buffer of fixed size would return the beginning of such a value. All 3000
    // characters have to come back.
    const std::string value(3000, '7');
    writeBytes(file, "[MP3]\r\na.mp3=" + value + "\r\n");
    Win32SettingsStore settings;
    EXPECT_EQ(settings.read(file, "MP3", "a.mp3", "0"), value);
}

// ---------------------------------------------------------------- end of song

struct EndCase {
    const char* what;
    // Leaves the player in whatever state the case is about. The checks after it measure from
    // playedAt, so a case that starts a second play decides by its choice of call which of the
    // plays is measured.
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
             // Half a second in, one second of sound is left. Stopping, and in the next cases
             // opening another file or pausing, must keep the end from being told once that second
             // has gone by.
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
             // Starting again from 0 sets playedAt anew. The end must come a whole song after this
             // moment, not after the first play, or it belongs to the play that was broken off.
             p.play(0);
         },
         1},
        {"played on after its end: nothing is left to play",
         [](HostedPlayer& p) {
             p.play();
             ASSERT_TRUE(p.waitForEnds(1));
             // Calls the engine directly, so that playedAt keeps the time of the first play. The
             // end that is checked afterwards is the one of that play, and no second one may
             // follow.
             p.player.play(-1);
         },
         1},
        {"played from the start after its end",
         [](HostedPlayer& p) {
             p.play();
             ASSERT_TRUE(p.waitForEnds(1));
             // Goes through the helper, which sets playedAt again. The second end is then measured
             // against the second play.
             p.play(0);
         },
         2},
        {"restarted after its end, before the end was seen",
         [](HostedPlayer& p) {
             p.play();
             // The 1.5 s of sound are over after this sleep, but no message has been handled. The
             // end still in the queue belongs to the first play; told after the restart, it would
             // come far too early and make the count 2.
             Sleep(2500);  // the end's notification waits in the queue
             p.play(0);
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own window and player, so neither a count nor a message that comes
        // late can pass from one case to the next.
        HostedPlayer p;
        ASSERT_TRUE(p.player.open(song));
        c.run(p);
        if (c.ends > 0) {
            ASSERT_TRUE(p.waitForEnds(c.ends));
            EXPECT_GE(p.msFromPlayToEnd(), kShortSongMs - kEarlyEndMs)
                << "told before the sound had played";
        }
        // Runs for as long as the whole song lasts. That is time enough for a surplus end, or for
        // one that should not come at all, to be told before the exact count is compared.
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
    // At most this much had played when the pause came.
    const auto played = static_cast<long long>(GetTickCount64() - p.playedAt);
    p.player.pauseToggle();
    // The pause lasts as long as the whole song. An end worked out from the clock at the start of
    // the play, without regard to the pause, would fall into this time.
    p.host.runFor(1500);
    EXPECT_EQ(p.ended, 0) << "while paused";
    const ULONGLONG resumed = GetTickCount64();
    p.player.pauseToggle();
    ASSERT_TRUE(p.waitForEnds(1));
    // The measured time is the most that can have been played, so the rest is at least the
    // remainder: with 510 ms measured, at least 1500 - 510 - 20 = 970 ms must pass after resuming.
    EXPECT_GE(static_cast<long long>(p.endedAt - resumed), kShortSongMs - played - kEarlyEndMs);
    p.host.runFor(1000);
    EXPECT_EQ(p.ended, 1);
}

// ---------------------------------------------------------------- length

// The length fixtures with their exact lengths (tests/fixtures/length/expected.txt): the
// player's whole seconds are the file's own. A file without a header whose bit rate varies,
// and two files joined, start from an estimate; the walk beside the playing sound sets it
// right.
TEST(Win32Player, LengthIsTheFilesOwnOnceWalked) {
    const auto expected = readBytes(fixture("length\\expected.txt"));
    ASSERT_TRUE(expected);
    std::istringstream lines(*expected);
    std::string name, length;
    std::vector<std::pair<std::string, long long>> cases;
    // The list has pairs of a name and a length in milliseconds, separated by white space. The
    // word none becomes -1, which marks the files that have no length to compare.
    while (lines >> name >> length)
        cases.emplace_back(name, length == "none" ? -1 : std::stoll(length));
    cases.emplace_back("vbr-noheader-8k.mp3", 30672);
    cases.emplace_back("joined.mp3", 6599);
    // Two cases were added by hand just above, so more than two means that the list was really
    // read. An empty or unreadable one would otherwise let the test pass with little done.
    ASSERT_GT(cases.size(), 2U);
    for (const auto& [file, exactMs] : cases) {
        SCOPED_TRACE(file);
        HostedPlayer p;
        const std::string path = fixture("length\\" + file);
        if (exactMs < 0) {
            // The walker sizes no frame here; libmpg123 still decodes a free-format stream.
            const bool decodes = file == "free-format.mp3";
            EXPECT_EQ(p.player.open(path), decodes);
            EXPECT_EQ(p.player.lengthSeconds() > 0, decodes);
            continue;
        }
        ASSERT_TRUE(p.player.open(path));
        // Whole seconds are cut off and not rounded: 30672 ms must show as 30, and 6599 ms as 6.
        const int seconds = static_cast<int>(exactMs / 1000);
        // The length may change after the file is opened, so it is waited for while the loop runs;
        // a single look could catch the estimate.
        EXPECT_TRUE(p.runUntil([&] { return p.player.lengthSeconds() == seconds; }, 5000))
            << p.player.lengthSeconds();
    }
}

// ---------------------------------------------------------------- problems

TEST(Win32Player, WhatIsNoPlayableFileCannotBeOpenedAndNothingBlocks) {
    TempFolders folders;
    const std::string folder = folders.make();
    // Beside a file that is missing, an empty path, a folder and a file without sound, these are
    // names that Windows gives to devices. Some keep that meaning with a folder in front and an
    // extension behind. Opening one could succeed or wait for input, so the player has to refuse
    // them.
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
    if (Win32FileSystem().fileExists(fixture("fifo-made"))) paths.push_back(fifo);
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        HostedPlayer p;
        // A good file is opened first, so that there is something to clear away. After the failed
        // open neither its length nor its state may remain, and play must have nothing to fall
        // back on.
        ASSERT_TRUE(p.player.open(fixture("tone3s.mp3")));
        EXPECT_EQ(p.player.problem(), MediaPlayer::Problem::None);
        EXPECT_FALSE(p.player.open(path));
        EXPECT_EQ(p.player.problem(), MediaPlayer::Problem::CannotOpen);
        EXPECT_EQ(p.player.state(), MediaPlayer::Other);
        EXPECT_EQ(p.player.lengthSeconds(), 0);
        EXPECT_FALSE(p.player.play(-1));
        // Gives an event that was wrongly put in the queue the time to arrive before the count is
        // checked.
        p.host.runFor(50);
        EXPECT_EQ(p.problemEvents, 0) << "no file is open to have a problem";
        // The same player must open a good file again, which shows that the failure does not
        // stick.
        ASSERT_TRUE(p.player.open(fixture("tone3s.mp3")));
        EXPECT_EQ(p.player.problem(), MediaPlayer::Problem::None);
    }
}

// Names that only look like devices, and the long-path form, are songs like any other.
TEST(Win32Player, NamesNearDeviceNamesAndLongPathsOpen) {
    TempFolders folders;
    const std::string folder = folders.make();
    const std::string inFolder = folder + "\\";
    for (const char* name : {"CONCERT.mp3", "COM10.mp3", "nul tone.mp3", "LPT.mp3"}) {
        std::filesystem::copy_file(pathOf(fixture("tone3s.mp3")), pathOf(inFolder + name));
    }
    // Each name comes close to a device name but is none: more letters after CON, two digits after
    // COM, more words after nul, and LPT without a digit. The last path is the first file once
    // more with the prefix for long paths.
    const std::vector<std::string> paths = {
        folder + "\\CONCERT.mp3",
        folder + "\\COM10.mp3",
        folder + "\\nul tone.mp3",
        folder + "\\LPT.mp3",
        "\\\\?\\" + folder + "\\CONCERT.mp3",
    };
    for (const auto& path : paths) {
        Win32Player win32Player;
        auto& player = win32Player.engine();
        EXPECT_TRUE(player.open(path)) << path;
        EXPECT_EQ(player.problem(), MediaPlayer::Problem::None) << path;
        EXPECT_EQ(player.lengthSeconds(), 3) << path;
    }
}

// A file gone after it played: the next play needs a fresh device (Wine 8.0's player asks for one
// after an end), cannot open it, and the change is told once, after the play has returned.
TEST(Win32Player, ProblemThatComesWhileAFileIsOpenIsToldOnce) {
    TempFolders folders;
    const std::string path = folders.make() + "\\song.mp3";
    std::filesystem::copy_file(pathOf(fixture("short1s.mp3")), pathOf(path));
    HostedPlayer p;
    ASSERT_TRUE(p.player.open(path));
    p.play();
    ASSERT_TRUE(p.waitForEnds(1));
    std::error_code error;
    // The rename uses the form that returns an error, since a player that still holds the file
    // open makes it fail. Then the situation cannot be set up, and the test is skipped instead of
    // failing.
    std::filesystem::rename(pathOf(path), pathOf(path + ".gone"), error);
    if (error) GTEST_SKIP() << "the player holds the file: " << error.message();
    p.player.play(-1);
    // No message has been handled since the play, so a count here would mean that the callback ran
    // inside the call, while the player was in the middle of it.
    EXPECT_EQ(p.problemEvents, 0) << "told inside the play";
    if (p.player.problem() == MediaPlayer::Problem::None) {
        GTEST_SKIP() << "the player played on without opening the file again";
    }
    EXPECT_EQ(p.player.problem(), MediaPlayer::Problem::CannotOpen);
    ASSERT_TRUE(p.runUntil([&] { return p.problemEvents > 0; }, 2000));
    p.player.play(-1);  // the same problem again: nothing new to tell
    p.host.runFor(200);
    EXPECT_EQ(p.problemEvents, 1);
    std::filesystem::rename(pathOf(path + ".gone"), pathOf(path));
    EXPECT_TRUE(p.player.play(-1)) << "back again";
    EXPECT_EQ(p.player.problem(), MediaPlayer::Problem::None);
    // The return to no problem is a change as well and is told like the first one, which makes
    // two.
    ASSERT_TRUE(p.runUntil([&] { return p.problemEvents > 1; }, 2000));
    // Stopping changes nothing about the problem, so after another 200 ms the count must still be
    // 2.
    p.player.stop();
    p.host.runFor(200);
    EXPECT_EQ(p.problemEvents, 2);
}

// The system's active render endpoints, asked directly.
UINT renderEndpoints() {
    // Declared before the pointers and therefore destroyed after them: COM objects must be
    // released while COM is still initialised on the thread. If a step fails, the count stays 0,
    // the same as for a system without an output.
    const ComApartment apartment;
    ComPtr<IMMDeviceEnumerator> enumerator;
    ComPtr<IMMDeviceCollection> devices;
    UINT count = 0;
    if (SUCCEEDED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                   __uuidof(IMMDeviceEnumerator), enumerator.putVoid())) &&
        SUCCEEDED(enumerator->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, devices.put()))) {
        devices->GetCount(&count);
    }
    return count;
}

// Run with Wine's audio drivers disabled (the win32_no_sound_output test); skipped where a
// sound output is there.
TEST(Win32NoSoundOutput, SongOpensWithoutOutputAndEveryPlayTriesAgain) {
    if (renderEndpoints() != 0) GTEST_SKIP() << "a sound output is there";
    HostedPlayer p;
    EXPECT_TRUE(p.player.open(fixture("tone3s.mp3")));
    EXPECT_EQ(p.player.state(), MediaPlayer::Stopped);
    EXPECT_EQ(p.player.lengthSeconds(), 3) << "from the file, with no device to ask";
    // The second attempt must give the same answer as the first. A player that took the first
    // failure for a start would return true or show another problem here.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(p.player.play(-1));
        EXPECT_EQ(p.player.problem(), MediaPlayer::Problem::NoDevice);
    }
    p.host.runFor(300);
    EXPECT_EQ(p.problemEvents, 0) << "the problem stayed what the open said";
    EXPECT_EQ(p.ended, 0);
    // What holds no frame is no song, output or not.
    for (const char* bad : {"missing.mp3", "not-an-mp3.mp3"}) {
        // The file is judged apart from the output. Without a device, a bad file must still give
        // CannotOpen and not NoDevice, and the good file opened before must leave no length
        // behind.
        EXPECT_FALSE(p.player.open(fixture(bad))) << bad;
        EXPECT_EQ(p.player.problem(), MediaPlayer::Problem::CannotOpen) << bad;
        EXPECT_EQ(p.player.lengthSeconds(), 0) << bad;
    }
}

// The list orders by the user's locale: pinyin in a Chinese session (code page 936 under
// Wine's zh_CN), accents second in any other.
TEST(Win32SongList, OrdersNamesByTheUsersLocale) {
    wchar_t locale[LOCALE_NAME_MAX_LENGTH] = {};
    ASSERT_GT(GetUserDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH), 0);
    // A locale name can carry a sort order after the region, so just its beginning is compared.
    const bool chinese = std::wstring_view(locale).starts_with(L"zh-CN");
    // Leading numbers are compared by value and ahead of the words, so 2 comes before 10 in both
    // lists. The Chinese names follow their pinyin: an, li, wang, zhang. In the other list É
    // counts as E, so Émile stands before eric; by character codes it would come after Zebra.
    const std::vector<std::string> expected =
        chinese ? std::vector<std::string>{"2 张三.mp3", "10 安静.mp3", "安静.mp3",
                                           "李四.mp3",   "王五.mp3",    "张三.mp3"}
                : std::vector<std::string>{"2 Zebra.mp3", "10 Émile.mp3", "Émile.mp3", "eric.mp3",
                                           "Zebra.mp3"};
    if (chinese) {
        EXPECT_EQ(GetACP(), 936u);
    }
    ControlHost host;
    auto& list = host.controls().songList();
    for (auto name = expected.rbegin(); name != expected.rend(); ++name) list.insertRow(0, *name);
    std::vector<std::string> order;
    order.reserve(expected.size());
    for (int row = 0; row < list.rowCount(); ++row) order.push_back(list.cell(row, 0));
    EXPECT_EQ(order, expected) << narrow(locale);
}

// ---------------------------------------------------------------- hot keys

// Wine 8.0 repeats a held hot key with the keyboard, MOD_NOREPEAT or not.
TEST(Win32HotKeys, AHeldKeyOfALevelStepRunsOnEveryRepeat) {
    ControlHost host;
    Win32HotKeys keys(host.hwnd());
    // The release watch of the hot keys works by timer messages to this window. The hook passes
    // them on, and a timer the keys do not know goes on to the host. Without this, a key would
    // stay held.
    host.setMessageHook([&](UINT message, WPARAM wParam, LPARAM) {
        return message == WM_TIMER && keys.onTimer(wParam);
    });
    constexpr int kStep = 33007;
    keys.repeatWhileHeld(kStep);
    ASSERT_TRUE(keys.registerVirtualKey(kStep, VK_F20));
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = VK_F20;
    ASSERT_EQ(SendInput(1, &input, sizeof(input)), 1U);
    // The test calls takePress itself, with the current time, as if a hot key message had come.
    // Six presses 60 ms apart, the first one included, must all run, because the command was
    // marked to repeat.
    for (int repeat = 0; repeat <= 5; ++repeat) {
        host.runFor(60);
        EXPECT_TRUE(keys.takePress(kStep, GetTickCount())) << "press " << repeat;
    }
    input.ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof(input));
    // Unregistering also drops the mark set by repeatWhileHeld, and it is not set again below.
    // After the new registration one press runs, and the repeat 60 ms later does not.
    keys.unregisterKey(kStep);
    ASSERT_TRUE(keys.registerVirtualKey(kStep, VK_F20));
    input.ki.dwFlags = 0;
    SendInput(1, &input, sizeof(input));
    host.runFor(60);
    EXPECT_TRUE(keys.takePress(kStep, GetTickCount()));
    host.runFor(60);
    EXPECT_FALSE(keys.takePress(kStep, GetTickCount())) << "registered anew, it runs once";
    // The key is sent up before the test ends. SendInput changes the keyboard state of the whole
    // session, so a key left down would reach the tests that follow.
    input.ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof(input));
    keys.unregisterKey(kStep);
}

TEST(Win32HotKeys, HeldKeyRunsItsCommandOnceUntilItIsReleased) {
    ControlHost host;
    Win32HotKeys keys(host.hwnd());
    host.setMessageHook([&](UINT message, WPARAM wParam, LPARAM) {
        return message == WM_TIMER && keys.onTimer(wParam);
    });
    // Keys no desktop uses, so that the presses sent here change nothing else.
    constexpr int kHeld = 33001, kOther = 33002;
    constexpr WORD kHeldKey = VK_F20, kOtherKey = VK_F21;
    ASSERT_TRUE(keys.registerVirtualKey(kHeld, kHeldKey));
    ASSERT_TRUE(keys.registerVirtualKey(kOther, kOtherKey));
    // Sends the press or the release of one key to the system and tells whether it was taken. The
    // hot keys can then ask the system for the key's real state, which takePress alone would not
    // change.
    const auto send = [](WORD key, bool down) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
        return SendInput(1, &input, sizeof(input)) == 1;
    };
    const auto press = [&](int id) { return keys.takePress(id, GetTickCount()); };
    // A key becomes free when the release watch finds it up, and the watch needs timer messages.
    // The loop therefore runs in steps of 20 ms, for about two seconds at most, and the last line
    // tells whether the key was freed.
    const auto runUntilReleased = [&](int id) {
        for (int waited = 0; keys.isHeld(id) && waited < 2000; waited += 20) host.runFor(20);
        return !keys.isHeld(id);
    };

    ASSERT_TRUE(send(kHeldKey, true));
    EXPECT_TRUE(press(kHeld)) << "the first press";
    for (int repeat = 1; repeat <= 5; ++repeat) {
        host.runFor(60);
        EXPECT_FALSE(press(kHeld)) << "repeat " << repeat << " of a held key";
    }
    // No key event is sent for this one, so its key is up all the time. It is marked as held by
    // the press alone, and the watch frees it, as the check further down shows.
    EXPECT_TRUE(press(kOther)) << "another key while the first is held";
    send(kHeldKey, false);
    EXPECT_TRUE(runUntilReleased(kHeld));
    EXPECT_TRUE(runUntilReleased(kOther));
    ASSERT_TRUE(send(kHeldKey, true));
    EXPECT_TRUE(press(kHeld)) << "pressed again after its release";
    send(kHeldKey, false);
    EXPECT_TRUE(runUntilReleased(kHeld));

    // Two quick taps while the window thread is busy: the second press is handled before any
    // timer runs, and the key being up then shows it was released.
    ASSERT_TRUE(send(kHeldKey, true));
    EXPECT_TRUE(press(kHeld));
    send(kHeldKey, false);
    send(kHeldKey, true);
    send(kHeldKey, false);
    EXPECT_TRUE(press(kHeld)) << "a second tap before the release watch ran";
    EXPECT_TRUE(runUntilReleased(kHeld));

    // Repeats the system sent before the release, handled only after it (the window thread
    // stood still while the key was held): they find the key up, yet run nothing, and the
    // release watch frees the key for its next press.
    ASSERT_TRUE(send(kHeldKey, true));
    EXPECT_TRUE(press(kHeld));
    // Waits 50 ms beyond the time of the first repeat, so that the presses below are late enough
    // to be the keyboard's own repeats. The second tap above came at once after the first, too
    // soon for a repeat, and had to run.
    host.runFor(static_cast<int>(Win32HotKeys::kFirstRepeatMs) + 50);
    // The time of the press is taken before the release, though it is handled afterwards. This is
    // how a message that waited in the queue looks: its time belongs to the moment it was sent.
    const DWORD repeatedAt = GetTickCount();
    send(kHeldKey, false);
    EXPECT_FALSE(keys.takePress(kHeld, repeatedAt)) << "a repeat handled after the release";
    EXPECT_FALSE(keys.takePress(kHeld, repeatedAt + 40)) << "the next one, queued with it";
    EXPECT_TRUE(runUntilReleased(kHeld));
    ASSERT_TRUE(send(kHeldKey, true));
    EXPECT_TRUE(press(kHeld)) << "pressed again once the release watch saw it up";
    send(kHeldKey, false);
    EXPECT_TRUE(runUntilReleased(kHeld));

    // A key unregistered while held holds nothing when registered again.
    ASSERT_TRUE(send(kHeldKey, true));
    EXPECT_TRUE(press(kHeld));
    keys.unregisterKey(kHeld);
    ASSERT_TRUE(keys.registerVirtualKey(kHeld, kHeldKey));
    EXPECT_TRUE(press(kHeld));
    send(kHeldKey, false);
    EXPECT_TRUE(runUntilReleased(kHeld));
    keys.unregisterKey(kHeld);
    keys.unregisterKey(kOther);
}

// Files written by hand as each system writes them, read and updated in both code pages: the
// ANSI code page's own bytes (GBK in 936: 乙 D2 D2, 甲 BC D7, and 谢幕 D0BB C4BB, 片头 C6AC CDB7,
// which are valid UTF-8 too; 1252: é E9, Ä C4, and Ã© C3 A9, valid UTF-8 too), UTF-8 from the
// Linux program and UTF-16 from the profile functions in Unicode and from Notepad (big endian).
// The two songs are the listed ones.
TEST(Win32Settings, HandWrittenFilesInEachEncodingAreReadAndUpdated) {
    const UINT codePage = GetACP();
    if (codePage != 936 && codePage != 1252) GTEST_SKIP() << "code page " << codePage;
    // Puts the byte order mark in front of the converted text. The result of the conversion is
    // used without a check, so the texts passed in must be valid UTF-8.
    const auto wide = [](const std::string& utf8) {
        return "\xFF\xFE" + *ini::utf8ToUtf16Le(utf8);
    };
    const auto bigEndian = [](const std::string& utf8) {
        return "\xFE\xFF" + *ini::utf8ToUtf16Be(utf8);
    };
    struct Case {
        const char* what;
        std::string before;
        const char* existing;  // its key, read as "1"
        const char* added;     // a new key, written as "0"
        std::string after;
    };
    // The spaces round the key and the value serve two checks: reading must give the bare v, and
    // writing to the other section must leave this line as it is, down to the space at its end.
    const std::string tail = "\r\n[Other]\r\n  k = v \r\n";
    // Each result is the file before with one line more, placed after the section's last entry and
    // ahead of the blank line. It is written in the file's own encoding, and a byte order mark
    // stays where it was. The bytes are compared, so nothing else may change.
    std::vector<Case> cases = {
        {"UTF-8 from Linux", "[MP3]\r\n乙.mp3=1\r\n" + tail, "乙.mp3", "甲.mp3",
         "[MP3]\r\n乙.mp3=1\r\n甲.mp3=0\r\n" + tail},
        {"UTF-8 with its mark", "\xEF\xBB\xBF[MP3]\r\n乙.mp3=1\r\n" + tail, "乙.mp3", "Ä.mp3",
         "\xEF\xBB\xBF[MP3]\r\n乙.mp3=1\r\nÄ.mp3=0\r\n" + tail},
        {"UTF-16LE", wide("[MP3]\r\n乙.mp3=1\r\n" + tail), "乙.mp3", "🎵.mp3",
         wide("[MP3]\r\n乙.mp3=1\r\n🎵.mp3=0\r\n" + tail)},
        {"UTF-16BE", bigEndian("[MP3]\r\n乙.mp3=1\r\n" + tail), "乙.mp3", "🎵.mp3",
         bigEndian("[MP3]\r\n乙.mp3=1\r\n🎵.mp3=0\r\n" + tail)},
    };
    if (codePage == 936) {
        cases.push_back({"GBK", "[MP3]\r\n\xD2\xD2.mp3=1\r\n" + tail, "乙.mp3", "甲.mp3",
                         "[MP3]\r\n\xD2\xD2.mp3=1\r\n\xBC\xD7.mp3=0\r\n" + tail});
        // As UTF-8 these four bytes are two other letters, so the bytes alone do not settle the
        // encoding. Just the GBK reading gives the name of a listed song, and the new entry must
        // then be written in GBK as well.
        cases.push_back({"GBK that is valid UTF-8", "[MP3]\r\n\xD0\xBB\xC4\xBB.mp3=1\r\n" + tail,
                         "谢幕.mp3", "片头.mp3",
                         "[MP3]\r\n\xD0\xBB\xC4\xBB.mp3=1\r\n\xC6\xAC\xCD\xB7.mp3=0\r\n" + tail});
    } else {
        cases.push_back({"1252", "[MP3]\r\nCaf\xE9.mp3=1\r\n" + tail, "Café.mp3", "Ä.mp3",
                         "[MP3]\r\nCaf\xE9.mp3=1\r\n\xC4.mp3=0\r\n" + tail});
        cases.push_back({"1252 that is valid UTF-8", "[MP3]\r\n\xC3\xA9.mp3=1\r\n" + tail, "Ã©.mp3",
                         "Ä.mp3", "[MP3]\r\n\xC3\xA9.mp3=1\r\n\xC4.mp3=0\r\n" + tail});
    }
    TempFolders folders;
    Win32SettingsStore settings;
    for (const auto& c : cases) {
        const std::string file = folders.make() + "\\sysmp3.ini";
        writeBytes(file, c.before);
        EXPECT_EQ(settings.read(file, "MP3", c.existing, "x"), "1") << c.what;
        EXPECT_EQ(settings.read(file, "Other", "k", "x"), "v") << c.what;
        const auto listed = platform::KnownNames::all({c.existing, c.added});
        const auto entries = settings.readSectionFor(file, "MP3", listed);
        ASSERT_TRUE(entries) << c.what;
        // The new name is among the listed ones but not in the file yet, so one entry is right.
        // Its key must come back in UTF-8, whatever the file is written in.
        ASSERT_EQ(entries->size(), 1u) << c.what;
        EXPECT_EQ(entries->front().key, c.existing) << c.what;
        EXPECT_TRUE(
            settings.writeFor(file, "MP3", c.added, "0", platform::KeyMatch::AnyCase, listed))
            << c.what;
        EXPECT_EQ(readBytes(file), c.after) << c.what;
        EXPECT_EQ(settings.read(file, "MP3", c.added, "x"), "0") << c.what;
    }
}

TEST(Win32Settings, AWriteReplacesTheFileWholeAndKeepsItsAttributes) {
    TempFolders folders;
    const std::string dir = folders.make();
    const std::string file = dir + "\\sysmp3.ini";
    writeBytes(file, "[MP3]\r\na.mp3=1\r\n");
    // A new file put in the place of the old one begins with attributes of its own. The hidden one
    // would be lost if it were not carried over, so it shows whether that happens.
    const DWORD attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
    ASSERT_TRUE(SetFileAttributesW(pathOf(file).c_str(), attributes));
    Win32SettingsStore settings;
    ASSERT_TRUE(settings.write(file, "MP3", "b.mp3", "1"));
    EXPECT_EQ(readBytes(file), std::string("[MP3]\r\na.mp3=1\r\nb.mp3=1\r\n"));
    EXPECT_EQ(
        GetFileAttributesW(pathOf(file).c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
        attributes);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pathOf(dir)),
                            std::filesystem::directory_iterator()),
              1)
        << "no new file left beside it";
    SetFileAttributesW(pathOf(file).c_str(), FILE_ATTRIBUTE_NORMAL);

    // A folder of that name is no settings file.
    const std::string folder = dir + "\\folder.ini";
    std::filesystem::create_directory(pathOf(folder));
    // Reading falls back to the default, as for a file that is not there, and writing says that it
    // failed. The folder must still be a folder afterwards and not have been replaced by a file.
    EXPECT_EQ(settings.read(folder, "MP3", "a.mp3", "fallback"), "fallback");
    EXPECT_FALSE(settings.write(folder, "MP3", "a.mp3", "1"));
    EXPECT_TRUE(std::filesystem::is_directory(pathOf(folder)));
}

// The profile functions rewrote the file in place: a kill during the write of a large file left
// it empty. Another process writes it over and over and is killed at random moments.
TEST(Win32Settings, AWriteKilledAtAnyMomentLeavesTheOldFileOrTheNew) {
    TempFolders folders;
    const std::string dir = folders.make();
    const std::string file = dir + "\\sysmp3.ini";
    std::string padding;
    // Adds entries up to 6 MiB, 6291456 bytes, so that a write takes long enough for a kill to
    // fall into it. The old and the new text differ in a single digit and have the same length, so
    // the size alone cannot tell them apart.
    for (int i = 0; padding.size() < (6u << 20); ++i) {
        padding += "Lied " + std::to_string(i) + ".mp3=1\r\n";
    }
    const std::string oldText = "[MP3]\r\nx.mp3=0\r\n" + padding;
    const std::string newText = "[MP3]\r\nx.mp3=1\r\n" + padding;
    writeBytes(file, oldText);
    const auto started = std::chrono::steady_clock::now();
    Win32SettingsStore settings;
    ASSERT_TRUE(settings.write(file, "MP3", "x.mp3", "1"));
    // The second write brings back the old text, so the rounds start from it. Both writes are
    // timed: if they took 300 ms together, the kills fall within 300 * 2 + 200 = 800 ms of each
    // start.
    ASSERT_TRUE(settings.write(file, "MP3", "x.mp3", "0"));
    // Kills fall anywhere within a few writes' time, the start of the writer included.
    const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - started)
                              .count() *
                          2 +
                      200;
    const std::wstring writer = moduleFolder() + L"\\settings_writer.exe";
    // The fixed seed gives the same series of random numbers in each run. The moments of the kills
    // still differ between machines, because the numbers are cut to the measured span.
    std::mt19937 random(11);
    int sawOld = 0, sawNew = 0;
    for (int round = 0; round < 20; ++round) {
        // CreateProcessW may write into the command line it is given, so it gets a string of its
        // own that can be changed. The quotes keep a path with spaces together as one argument.
        std::wstring command = L"\"" + writer + L"\" loop \"" + widen(file) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        // Under load Wine 8.0 now and then fails to start a process; the start is not what is
        // tested.
        bool launched = false;
        for (int attempt = 0; attempt < 5 && !launched; ++attempt) {
            launched = CreateProcessW(writer.c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                                      nullptr, nullptr, &startup, &process) != FALSE;
            if (!launched) Sleep(200);
        }
        ASSERT_TRUE(launched) << "round " << round << ": " << GetLastError();
        // Both handles belong to the caller and have to be closed, the thread's too, although it
        // is not used. The process handle stays open to the end of the round, as the lines below
        // still need it.
        const UniqueFile processHandle(process.hProcess);
        const UniqueFile threadHandle(process.hThread);
        Sleep(static_cast<DWORD>(random() % span));
        TerminateProcess(process.hProcess, 1);
        // TerminateProcess returns before the process is gone. Until the handle is signalled the
        // writer may still hold its files, and what is read could change afterwards.
        WaitForSingleObject(process.hProcess, INFINITE);
        const auto now = readBytes(file);
        ASSERT_TRUE(now) << "round " << round;
        // The whole content is compared. Each round begins with whichever text the last one left,
        // so a damaged file would also show in the rounds after it.
        const bool isOld = *now == oldText;
        const bool isNew = *now == newText;
        EXPECT_TRUE(isOld || isNew) << "round " << round << ": " << now->size() << " bytes";
        sawOld += isOld, sawNew += isNew;
    }
    // The counts are printed and not checked, since chance decides which of the two a kill leaves.
    // They let a reader see whether the kills fell on both sides.
    std::printf("kills: %d left the old file, %d the new one\n", sawOld, sawNew);
    settings.removeLeftovers(file);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pathOf(dir)),
                            std::filesystem::directory_iterator()),
              1)
        << "the killed writers' new files are gone";
}

}  // namespace melodane::win32::test

namespace melodane::win32::test {

TEST(Win32Resources, ProgramIconLoadsAtTheSystemsSizes) {
    for (const auto& [x, y] :
         {std::pair{SM_CXICON, SM_CYICON}, std::pair{SM_CXSMICON, SM_CYSMICON}}) {
        const int width = GetSystemMetrics(x);
        const int height = GetSystemMetrics(y);
        // The icon comes from the test program's own resources, at the two sizes the system uses.
        // With LR_SHARED it belongs to the system and must not be destroyed, which is why there is
        // no call for that.
        const auto icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr),
                                                        MAKEINTRESOURCEW(MELODANE_ICON), IMAGE_ICON,
                                                        width, height, LR_SHARED));
        ASSERT_NE(icon, nullptr) << width << " " << GetLastError();
        // GetIconInfo makes new copies of both bitmaps, and the caller has to delete them,
        // although the icon itself is shared.
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bitmap{};
        GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
        EXPECT_EQ(bitmap.bmWidth, width);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
    }
}

}  // namespace melodane::win32::test

namespace melodane::win32::test {

namespace {

// What OutputDebugString hands a debugger, caught without one: it raises an exception that a
// vectored handler sees first and passes on to the function's own handler. Wine 8.0 raises
// only the ANSI form; Windows 10 raises the UTF-16 form first.
class DebugStringCatcher {
public:
    // The 1 puts this handler in front of those already there. The strings are cleared because
    // they are kept outside the object and would otherwise still hold what an earlier catcher saw.
    DebugStringCatcher() : handler_(AddVectoredExceptionHandler(1, &DebugStringCatcher::seen)) {
        caught() = {};
    }
    ~DebugStringCatcher() { RemoveVectoredExceptionHandler(handler_); }
    DebugStringCatcher(const DebugStringCatcher&) = delete;
    DebugStringCatcher& operator=(const DebugStringCatcher&) = delete;

    struct Caught {
        std::vector<std::wstring> wide;
        std::vector<std::string> ansi;
    };
    // The system calls the handler without any pointer to this object, so the strings have to lie
    // where a static function can reach them. All catchers share them, so there should be one at a
    // time.
    static Caught& caught() {
        static Caught strings;
        return strings;
    }

private:
    static constexpr DWORD kPrintWide = 0x4001000A;  // DBG_PRINTEXCEPTION_WIDE_C
    static LONG CALLBACK seen(EXCEPTION_POINTERS* pointers) {
        const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
        // The first parameter is the length with the terminating zero, so a text of 5 characters
        // comes as 6. A length of 0 is left out, because taking 1 from an unsigned 0 would give an
        // enormous number.
        if (record.NumberParameters >= 2 && record.ExceptionInformation[0] > 0) {
            const auto length = static_cast<std::size_t>(record.ExceptionInformation[0] - 1);
            // The exception carries the string's address as a number.
            // NOLINTNEXTLINE(performance-no-int-to-ptr)
            const auto* text = reinterpret_cast<const void*>(record.ExceptionInformation[1]);
            if (record.ExceptionCode == kPrintWide) {
                caught().wide.emplace_back(static_cast<const wchar_t*>(text), length);
            } else if (record.ExceptionCode == DBG_PRINTEXCEPTION_C) {
                caught().ansi.emplace_back(static_cast<const char*>(text), length);
            }
        }
        return EXCEPTION_CONTINUE_SEARCH;
    }
    void* handler_;
};

// The line in the system's code page, as the ANSI form of OutputDebugString carries it.
std::string ansiOf(const std::wstring& text) {
    // Converts in two calls: the first has no buffer and returns the length needed, the second
    // fills a string of that length. The size is given without a terminating zero, so none is
    // counted or written.
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), size, ansi.data(), length, nullptr, nullptr);
    return ansi;
}

}  // namespace

TEST(Win32Log, ALineReachesOutputDebugStringWholeAndNothingWhileOff) {
    const std::string line = platform::logLine("cannot open", "C:\\歌\\a\x1b.mp3", "bad");
    // The escape character in the file name must come out as the four visible characters \x1b. The
    // program's name stands in front, the parts are joined by a colon and a space, and a line
    // break ends it.
    const std::wstring expected = L"melodane: cannot open: C:\\歌\\a\\x1b.mp3: bad\n";
    {
        const DebugStringCatcher catcher;
        // The switched-off log is tried first, while nothing has been caught. Had it come second,
        // the lists would hold the other log's strings and could not be expected to be empty.
        DebugStringLog off(false);
        platform::logFailure(off, "cannot open", "C:\\a.mp3");
        EXPECT_TRUE(DebugStringCatcher::caught().wide.empty());
        EXPECT_TRUE(DebugStringCatcher::caught().ansi.empty());

        DebugStringLog on(true);
        on.writeLine(line);
        const auto& caught = DebugStringCatcher::caught();
        // Which of the two forms arrives depends on the system, so one of them is enough. Each
        // that does arrive has to be right, the ANSI one as the code page renders it.
        ASSERT_FALSE(caught.wide.empty() && caught.ansi.empty()) << "nothing reached a debugger";
        if (!caught.wide.empty()) {
            EXPECT_EQ(caught.wide.front(), expected);
        }
        if (!caught.ansi.empty()) {
            EXPECT_EQ(caught.ansi.front(), ansiOf(expected));
        }
    }
}

TEST(Win32Log, OnlyTheValueOneOfTheEnvironmentTurnsItOn) {
    const struct {
        const wchar_t* value;
        // A null value removes the variable, which is a different case from an empty one. Nothing
        // but the single character 1 turns the log on: a space after it or a second 1 leaves it
        // off.
        bool on;
    } cases[] = {{nullptr, false}, {L"1", true},   {L"0", false},
                 {L"", false},     {L"1 ", false}, {L"11", false}};
    for (const auto& c : cases) {
        SetEnvironmentVariableW(L"MELODANE_LOG", c.value);
        EXPECT_EQ(logWantedByEnvironment(), c.on) << narrow(c.value ? c.value : L"(unset)");
    }
    // Removes the variable at the end, so that the value of the last case is not left in the
    // environment for the tests that run after this one.
    SetEnvironmentVariableW(L"MELODANE_LOG", nullptr);
}

}  // namespace melodane::win32::test
