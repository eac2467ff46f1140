// What the Win32 backend must do beyond the shared contract: the window as the layout table
// draws it, text outside the system code page, and the profile functions' limits.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "app/layout.h"
#include "platform/ini/ini_encoding.h"
#include "platform/win32/control_ids.h"
#include "platform/win32/dpi.h"
#include "platform/win32/mci_player.h"
#include "platform/win32/resource_ids.h"
#include "platform/win32/services.h"
#include "platform/win32/settings_store.h"
#include "platform/win32/utf.h"
#include "tests/win32/test_host.h"

namespace melodane::win32::test {

namespace {

std::string menuText(HMENU menu, int position) {
    wchar_t text[64] = {};
    GetMenuStringW(menu, static_cast<UINT>(position), text, 64, MF_BYPOSITION);
    return narrow(text);
}

// What the screen shows of a window, one colour per pixel, row by row.
struct Picture {
    int width = 0, height = 0;
    std::vector<DWORD> pixels;
    DWORD at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

Picture screenshotOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    Picture picture;
    picture.width = r.right - r.left;
    picture.height = r.bottom - r.top;
    picture.pixels.resize(static_cast<size_t>(picture.width * picture.height));
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, picture.width, picture.height);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, picture.width, picture.height, screen, r.left, r.top, SRCCOPY);
    SelectObject(memory, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height;  // top row first
    info.bmiHeader.biPlanes = 1;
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
            if (!span) span.emplace(x, x);
            span->second = x;
            break;
        }
    }
    return span;
}

}  // namespace

TEST(Win32Window, TheStatusLineAlwaysShowsTheTimeOfALongName) {
    ControlHost host;
    ASSERT_TRUE(host.ok());
    ShowWindow(host.hwnd(), SW_SHOWNOACTIVATE);
    SetWindowPos(host.hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    std::string longName = "3 ";
    while (longName.size() < 96) longName += "Festmarsch ";
    longName.resize(96);
    longName += ".mp3";
    auto& label = host.controls().label();
    HWND hwnd = GetDlgItem(host.hwnd(), controlId(Name::标签1));
    const auto shownWith = [&](const std::string& time) {
        label.setText("正在播放：" + longName + "   " + time);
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
        LOGFONTW font{};
        const auto handle = reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0));
        ASSERT_TRUE(handle && GetObjectW(handle, sizeof(font), &font)) << c.id;
        EXPECT_EQ(font.lfHeight, metrics.lfMessageFont.lfHeight) << c.id;
        EXPECT_STREQ(font.lfFaceName, metrics.lfMessageFont.lfFaceName) << c.id;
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

INSTANTIATE_TEST_SUITE_P(Functions, Win32WindowAt96Dpi,
                         testing::Values(Dpi::Functions::Newest, Dpi::Functions::Windows7),
                         [](const auto& param) {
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
    const auto system = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSY));
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(windows7.forWindow(host.hwnd()), system);
    EXPECT_EQ(newest.forWindow(host.hwnd()), system) << "one monitor at the system's DPI";

    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT fromNewest{0, 0, 360, 476};
    RECT fromWindows7 = fromNewest;
    ASSERT_TRUE(newest.adjustWindowRect(fromNewest, style, 0, system));
    ASSERT_TRUE(windows7.adjustWindowRect(fromWindows7, style, 0, system));
    EXPECT_TRUE(EqualRect(&fromNewest, &fromWindows7));
    EXPECT_GT(fromWindows7.bottom - fromWindows7.top, 476) << "a caption above the client area";

    NONCLIENTMETRICSW atSystem{};
    ASSERT_TRUE(windows7.nonClientMetrics(atSystem, system));
    ASSERT_NE(atSystem.lfMessageFont.lfHeight, 0);
    for (const UINT dpi : {system, 120u, 144u, 192u}) {
        NONCLIENTMETRICSW expected{}, fallback{};
        ASSERT_TRUE(newest.nonClientMetrics(expected, dpi));
        ASSERT_TRUE(windows7.nonClientMetrics(fallback, dpi));
        EXPECT_EQ(fallback.lfMessageFont.lfHeight,
                  MulDiv(atSystem.lfMessageFont.lfHeight, static_cast<int>(dpi),
                         static_cast<int>(system)))
            << dpi;
        EXPECT_NEAR(fallback.lfMessageFont.lfHeight, expected.lfMessageFont.lfHeight, 1) << dpi;
        EXPECT_STREQ(fallback.lfMessageFont.lfFaceName, expected.lfMessageFont.lfFaceName) << dpi;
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

// Files written by hand as each system writes them, read and updated in both code pages: the
// ANSI code page's own bytes (GBK in 936: 乙 D2 D2, 甲 BC D7; 1252: é E9, Ä C4), UTF-8 from the
// Linux program and UTF-16 from the profile functions in Unicode.
TEST(Win32Settings, HandWrittenFilesInEachEncodingAreReadAndUpdated) {
    const UINT codePage = GetACP();
    if (codePage != 936 && codePage != 1252) GTEST_SKIP() << "code page " << codePage;
    const auto wide = [](const std::string& utf8) {
        return "\xFF\xFE" + *ini::utf8ToUtf16Le(utf8);
    };
    struct Case {
        const char* what;
        std::string before;
        const char* existing;  // its key, read as "1"
        const char* added;     // a new key, written as "0"
        std::string after;
    };
    const std::string tail = "\r\n[Other]\r\n  k = v \r\n";
    std::vector<Case> cases = {
        {"UTF-8 from Linux", "[MP3]\r\n乙.mp3=1\r\n" + tail, "乙.mp3", "甲.mp3",
         "[MP3]\r\n乙.mp3=1\r\n甲.mp3=0\r\n" + tail},
        {"UTF-8 with its mark", "\xEF\xBB\xBF[MP3]\r\n乙.mp3=1\r\n" + tail, "乙.mp3", "Ä.mp3",
         "\xEF\xBB\xBF[MP3]\r\n乙.mp3=1\r\nÄ.mp3=0\r\n" + tail},
        {"UTF-16LE", wide("[MP3]\r\n乙.mp3=1\r\n" + tail), "乙.mp3", "🎵.mp3",
         wide("[MP3]\r\n乙.mp3=1\r\n🎵.mp3=0\r\n" + tail)},
    };
    if (codePage == 936) {
        cases.push_back({"GBK", "[MP3]\r\n\xD2\xD2.mp3=1\r\n" + tail, "乙.mp3", "甲.mp3",
                         "[MP3]\r\n\xD2\xD2.mp3=1\r\n\xBC\xD7.mp3=0\r\n" + tail});
    } else {
        cases.push_back({"1252", "[MP3]\r\nCaf\xE9.mp3=1\r\n" + tail, "Café.mp3", "Ä.mp3",
                         "[MP3]\r\nCaf\xE9.mp3=1\r\n\xC4.mp3=0\r\n" + tail});
    }
    TempFolders folders;
    ProfileSettings settings;
    for (const auto& c : cases) {
        const std::string file = folders.make() + "\\sysmp3.ini";
        writeBytes(file, c.before);
        EXPECT_EQ(settings.read(file, "MP3", c.existing, "x"), "1") << c.what;
        EXPECT_EQ(settings.read(file, "Other", "k", "x"), "v") << c.what;
        EXPECT_TRUE(settings.write(file, "MP3", c.added, "0")) << c.what;
        EXPECT_EQ(readBytes(file), c.after) << c.what;
        EXPECT_EQ(settings.read(file, "MP3", c.added, "x"), "0") << c.what;
    }
}

TEST(Win32Settings, AWriteReplacesTheFileWholeAndKeepsItsAttributes) {
    TempFolders folders;
    const std::string dir = folders.make();
    const std::string file = dir + "\\sysmp3.ini";
    writeBytes(file, "[MP3]\r\na.mp3=1\r\n");
    const DWORD attributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
    ASSERT_TRUE(SetFileAttributesW(pathOf(file).c_str(), attributes));
    ProfileSettings settings;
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
    for (int i = 0; padding.size() < (6u << 20); ++i) {
        padding += "Lied " + std::to_string(i) + ".mp3=1\r\n";
    }
    const std::string oldText = "[MP3]\r\nx.mp3=0\r\n" + padding;
    const std::string newText = "[MP3]\r\nx.mp3=1\r\n" + padding;
    writeBytes(file, oldText);
    const auto started = std::chrono::steady_clock::now();
    ProfileSettings settings;
    ASSERT_TRUE(settings.write(file, "MP3", "x.mp3", "1"));
    ASSERT_TRUE(settings.write(file, "MP3", "x.mp3", "0"));
    // Kills fall anywhere within a few writes' time, the start of the writer included.
    const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - started)
                              .count() *
                          2 +
                      200;
    const std::wstring writer = moduleFolder() + L"\\settings_writer.exe";
    std::mt19937 random(11);
    int sawOld = 0, sawNew = 0;
    for (int round = 0; round < 20; ++round) {
        std::wstring command = L"\"" + writer + L"\" loop \"" + widen(file) + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(CreateProcessW(writer.c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                                   nullptr, nullptr, &startup, &process));
        const UniqueFile processHandle(process.hProcess);
        const UniqueFile threadHandle(process.hThread);
        Sleep(static_cast<DWORD>(random() % span));
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
        const auto now = readBytes(file);
        ASSERT_TRUE(now) << "round " << round;
        const bool isOld = *now == oldText;
        const bool isNew = *now == newText;
        EXPECT_TRUE(isOld || isNew) << "round " << round << ": " << now->size() << " bytes";
        sawOld += isOld, sawNew += isNew;
    }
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
        const auto icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr),
                                                        MAKEINTRESOURCEW(MELODANE_ICON), IMAGE_ICON,
                                                        width, height, LR_SHARED));
        ASSERT_NE(icon, nullptr) << width << " " << GetLastError();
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
