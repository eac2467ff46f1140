// Looks at the running Melodane window from outside, as a user would: its title, place and
// control texts. Used by the end-to-end test.
//   probe wait-label PREFIX SECONDS   until the status line begins with PREFIX; prints the state
//   probe close-at-sight SECONDS      asks the window to close the moment it exists, then
//                                     watches it until it is gone; prints the most rows seen
//                                     and whether the scan's end ("就绪！") was ever shown;
//                                     "watching" first, once it looks
//   probe wait-gone SECONDS           until no Melodane window is left
//   probe close                       asks the window to close, as its close button does
//   probe menu-item INDEX|last        where the context menu's item INDEX is clicked, from the
//                                     menu's top-left corner: "menu-item=dx,dy"
//   probe windows                     every Melodane window's status line, one
//                                     "label=TEXT" a line
//   probe settings-text ROLE [ROW]    the text of the settings dialog's control: "text=..."
//                                     (ROLE: key, fade, ok, cancel, none)
//   probe settings-click ROLE [ROW]   clicks that control as the mouse would
//   probe time-between A B SECONDS    the milliseconds from the status line's first beginning
//                                     with A to its first beginning with B ("ms=N");
//                                     "watching" first, once it looks
//   probe menu-item-of CAPTION        as menu-item, for the top level's item of that caption
//   probe display                     the large display: whether it is open, its texts, its bar,
//                                     its place, and which window has the focus
//   probe watch-display SECONDS       "watching", then a line "ms=N" with the display's texts and
//                                     the status line on each change, until the status line
//                                     says stopped after a song played; "end ms=N" then
//   probe after-label PREFIX MS SECONDS  "now" MS milliseconds after the status line first
//                                     began with PREFIX, for a key to be pressed then;
//                                     "watching" first, once it looks
//   probe fall FILE.raw               the fade in a recording (44.1 kHz mono s16le), as the
//                                     Linux audio probe measures it: "fall MS worst PERCENT
//                                     from MS"; exit code 1 when there is none
//   probe fall-db FILE.raw            the same for a fade even in loudness: "fall MS worst DB
//                                     from MS", MS to -60 dB, DB off the line in dB
//   probe ramps FILE.raw              each change of a steady level: "ramp FROM TO MS at MS",
//                                     in dB of the first level
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/win32/api_pointers.h"
#include "platform/win32/control_ids.h"
#include "platform/win32/handles.h"
#include "platform/win32/settings_dialog.h"
#include "platform/win32/utf.h"
#include "platform/win32/window_controls.h"
#include "tests/recording_fall.h"

using namespace melodane;
using namespace melodane::win32;

namespace {

HWND mainWindow() { return FindWindowW(kMainWindowClass, nullptr); }

std::wstring textOf(HWND hwnd) {
    wchar_t buffer[1024] = {};
    SendMessageW(hwnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

std::wstring childText(HWND window, Name name) {
    return textOf(GetDlgItem(window, controlId(name)));
}

void print(const std::string& line) {
    const std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}

// "left,top,widthxheight", the form the end-to-end test compares.
std::string placeOf(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

void printState(HWND window) {
    if (!window) {
        print("window=none");
        return;
    }
    RECT outer{};
    GetWindowRect(window, &outer);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    HWND list = GetDlgItem(window, controlId(Name::songList));
    print("title=" + narrow(textOf(window)));
    print("window=" + placeOf(outer));
    RECT client{};
    GetClientRect(window, &client);
    print("client=" + std::to_string(client.right) + "x" + std::to_string(client.bottom));
    print(std::string("sizable=") + ((style & WS_THICKFRAME) ? "yes" : "no") +
          " maximizebox=" + ((style & WS_MAXIMIZEBOX) ? "yes" : "no") +
          " minimizebox=" + ((style & WS_MINIMIZEBOX) ? "yes" : "no"));
    RECT place{};
    GetWindowRect(list, &place);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
    print("list=" + placeOf(place));
    POINT origin{};
    ClientToScreen(list, &origin);
    print("list-on-screen=" + std::to_string(origin.x) + "," + std::to_string(origin.y));
    print("rows=" + std::to_string(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)));
    // The first row starts below the header; every row is as high as the list's item spacing.
    RECT header{};
    GetWindowRect(pointerFrom<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0)), &header);
    print("rows-on-screen=" + std::to_string(origin.x) + "," +
          std::to_string(origin.y + header.bottom - header.top));
    print("row-height=" + std::to_string(HIWORD(SendMessageW(list, LVM_GETITEMSPACING, TRUE, 0))));
    print("selected=" + std::to_string(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                                    LVNI_SELECTED)));
    // A pop-up menu is a window of the system's menu class while it is open.
    HWND menu = FindWindowW(L"#32768", nullptr);
    print(std::string("menu=") + (menu && IsWindowVisible(menu) ? "open" : "closed"));
    print(std::string("focus=") + (GetForegroundWindow() == window ? "yes" : "no"));
    RECT menuPlace{};
    if (menu) GetWindowRect(menu, &menuPlace);
    print("menu-on-screen=" + std::to_string(menuPlace.left) + "," + std::to_string(menuPlace.top));
    print("label=" + narrow(childText(window, Name::statusLabel)));
    print("button1=" + narrow(childText(window, Name::playStopButton)));
    print("button2=" + narrow(childText(window, Name::pauseButton)));
    print("button3=" + narrow(childText(window, Name::nextButton)));
    print("button4=" + narrow(childText(window, Name::previousButton)));
}

int waitLabel(const std::wstring& prefix, int seconds) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
    HWND window = nullptr;
    do {
        window = mainWindow();
        if (window && childText(window, Name::statusLabel).starts_with(prefix)) {
            printState(window);
            return 0;
        }
        Sleep(50);
    } while (GetTickCount64() < deadline);
    printState(window);
    return 1;
}

int closeAtSight(int seconds) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
    HWND window = nullptr;
    print("watching");
    while (!(window = mainWindow())) {
        if (GetTickCount64() >= deadline) {
            print("window=none");
            return 1;
        }
        Sleep(1);
    }
    PostMessageW(window, WM_CLOSE, 0, 0);
    LRESULT rows = 0;
    bool ready = false;
    while (IsWindow(window)) {
        if (GetTickCount64() >= deadline) {
            print("window=still-there");
            return 1;
        }
        HWND list = GetDlgItem(window, controlId(Name::songList));
        if (list) rows = std::max(rows, SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        ready = ready || childText(window, Name::statusLabel) == L"就绪！";
        Sleep(1);
    }
    print("rows=" + std::to_string(rows));
    print(std::string("ready-seen=") + (ready ? "yes" : "no"));
    return 0;
}

int timeBetween(const std::wstring& first, const std::wstring& second, int seconds) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
    print("watching");
    ULONGLONG firstSeen = 0;
    while (GetTickCount64() < deadline) {
        HWND window = mainWindow();
        const std::wstring label = window ? childText(window, Name::statusLabel) : L"";
        if (!firstSeen && label.starts_with(first)) firstSeen = GetTickCount64();
        if (firstSeen && label.starts_with(second)) {
            print("ms=" + std::to_string(GetTickCount64() - firstSeen));
            return 0;
        }
        Sleep(1);
    }
    print(std::string("ms= first-seen=") + (firstSeen ? "yes" : "no"));
    return 1;
}

int afterLabel(const std::wstring& prefix, int ms, int seconds) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
    print("watching");
    while (GetTickCount64() < deadline) {
        HWND window = mainWindow();
        if (window && childText(window, Name::statusLabel).starts_with(prefix)) {
            Sleep(static_cast<DWORD>(ms));
            print("now");
            return 0;
        }
        Sleep(1);
    }
    print("now=never");
    return 1;
}

int fall(const wchar_t* path) {
    const auto measured = melodane::recording::measureFall(melodane::recording::readRaw(path));
    if (!measured) return 1;
    char line[96];
    std::snprintf(line, sizeof line, "fall %.0f worst %.0f from %.0f", measured->ms,
                  measured->worstPercent, measured->fromMs);
    print(line);
    return 0;
}

int fallDb(const wchar_t* path) {
    const auto measured = melodane::recording::measureFallDb(melodane::recording::readRaw(path));
    if (!measured) return 1;
    char line[96];
    std::snprintf(line, sizeof line, "fall %.0f worst %.1f from %.0f", measured->ms,
                  measured->worstDb, measured->fromMs);
    print(line);
    return 0;
}

int ramps(const wchar_t* path) {
    for (const auto& r : melodane::recording::measureRamps(melodane::recording::readRaw(path))) {
        char line[96];
        std::snprintf(line, sizeof line, "ramp %.1f %.1f %.0f at %.0f", r.fromDb, r.toDb, r.ms,
                      r.atMs);
        print(line);
    }
    return 0;
}

int waitGone(int seconds) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
    while (mainWindow()) {
        if (GetTickCount64() >= deadline) return 1;
        Sleep(50);
    }
    return 0;
}

// A menu of another process cannot be asked for its items' places, so the program's menu is
// built here too, from the same table, and measured while it is open.
struct MenuMeasure {
    HMENU menu;
    int index;
    std::string result;
};

void CALLBACK measureOpenMenu(HWND owner, UINT /*message*/, UINT_PTR timer, DWORD /*time*/) {
    auto* measure = pointerFrom<MenuMeasure*>(GetWindowLongPtrW(owner, GWLP_USERDATA));
    HWND window = FindWindowW(L"#32768", nullptr);
    RECT item{};
    RECT place{};
    if (!window || !IsWindowVisible(window)) return;  // not open yet
    KillTimer(owner, timer);
    if (GetMenuItemRect(owner, measure->menu, static_cast<UINT>(measure->index), &item) &&
        GetWindowRect(window, &place)) {
        POINT center{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
        // Windows gives the item's place on the screen, Wine 8.0 from the menu's corner.
        if (!PtInRect(&place, center)) {
            center.x += place.left;
            center.y += place.top;
        }
        measure->result = "menu-item=" + std::to_string(center.x - place.left) + "," +
                          std::to_string(center.y - place.top);
    }
    EndMenu();
}

int menuItem(int index) {
    UniqueWindow owner(CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0,
                                       0, 1, 1, nullptr, nullptr, GetModuleHandleW(nullptr),
                                       nullptr));
    ContextMenu menu;
    if (!owner || !menu.create(owner.get())) return 1;
    // -1: the last item.
    if (index < 0) index = GetMenuItemCount(menu.handle()) - 1;
    MenuMeasure measure{menu.handle(), index, {}};
    SetWindowLongPtrW(owner.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&measure));
    SetForegroundWindow(owner.get());
    SetTimer(owner.get(), 1, 50, &measureOpenMenu);
    TrackPopupMenu(menu.handle(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_NONOTIFY | TPM_RETURNCMD, 100,
                   100, 0, owner.get(), nullptr);
    if (measure.result.empty()) return 1;
    print(measure.result);
    return 0;
}

int listWindows() {
    for (HWND window = FindWindowExW(nullptr, nullptr, kMainWindowClass, nullptr); window;
         window = FindWindowExW(nullptr, window, kMainWindowClass, nullptr)) {
        print("label=" + narrow(childText(window, Name::statusLabel)));
    }
    return 0;
}

int menuItemOf(const std::wstring& caption) {
    int index = 0;
    for (const auto& entry : menuTree()) {
        if (entry.depth != 1) continue;
        if (widen(entry.caption) == caption && entry.kind == MenuEntryKind::Item) {
            return menuItem(index);
        }
        ++index;
    }
    return 1;
}

HWND displayWindow() { return FindWindowW(kDisplayWindowClass, nullptr); }

std::wstring displayText(HWND display, DisplayPart part) {
    return textOf(GetDlgItem(display, displayControlId(part)));
}

std::string displayTexts(HWND display) {
    return "song=" + narrow(displayText(display, DisplayPart::Song)) +
           "|time=" + narrow(displayText(display, DisplayPart::TimeLeft)) +
           "|next=" + narrow(displayText(display, DisplayPart::Next)) +
           "|chain=" + narrow(displayText(display, DisplayPart::Chain));
}

int printDisplay() {
    HWND display = displayWindow();
    HWND main = mainWindow();
    const HWND foreground = GetForegroundWindow();
    print(std::string("foreground=") + (foreground == main                 ? "main"
                                        : foreground == display && display ? "display"
                                                                           : "other"));
    if (!display || !IsWindowVisible(display)) {
        print("display=closed");
        return 0;
    }
    print("display=open");
    print("title=" + narrow(textOf(display)));
    print(displayTexts(display));
    HWND bar = GetDlgItem(display, displayControlId(DisplayPart::Progress));
    print("bar=" + std::to_string(SendMessageW(bar, PBM_GETPOS, 0, 0)) + "/" +
          std::to_string(SendMessageW(bar, PBM_GETRANGE, FALSE, 0)));
    RECT outer{};
    GetWindowRect(display, &outer);
    print("display-window=" + placeOf(outer));
    RECT client{};
    GetClientRect(display, &client);
    RECT time{};
    GetWindowRect(GetDlgItem(display, displayControlId(DisplayPart::TimeLeft)), &time);
    print("client-height=" + std::to_string(client.bottom) +
          " time-height=" + std::to_string(time.bottom - time.top));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(display, GWL_EXSTYLE));
    print(std::string("noactivate=") + ((exStyle & WS_EX_NOACTIVATE) ? "yes" : "no"));
    return 0;
}

int watchDisplay(int seconds) {
    const ULONGLONG start = GetTickCount64();
    const ULONGLONG deadline = start + static_cast<ULONGLONG>(seconds) * 1000;
    print("watching");
    std::string last;
    bool played = false;
    while (GetTickCount64() < deadline) {
        HWND display = displayWindow();
        HWND main = mainWindow();
        const std::wstring status = main ? childText(main, Name::statusLabel) : L"";
        const std::string now =
            (display ? displayTexts(display) : "display=closed") + "|status=" + narrow(status);
        const ULONGLONG ms = GetTickCount64() - start;
        if (now != last) {
            print("ms=" + std::to_string(ms) + " " + now);
            last = now;
        }
        played = played || status.starts_with(L"正在播放：");
        if (played && status == L"状态:停止") {
            print("end ms=" + std::to_string(ms));
            return 0;
        }
        Sleep(1);
    }
    print("end timed-out");
    return 1;
}

// The settings dialog's control of that role and row; nullptr while no dialog is open.
HWND settingsControl(const std::wstring& role, int row) {
    HWND dialog = FindWindowW(kSettingsDialogClass, nullptr);
    if (!dialog) return nullptr;
    const SettingsDialogModel model(OperatorSettings{}, {});
    const DialogLayout layout = settingsDialogLayout(model.commandLabels());
    DialogRole which = DialogRole::KeyField;
    if (role == L"fade") which = DialogRole::FadeOutField;
    if (role == L"ok") which = DialogRole::OkButton;
    if (role == L"cancel") which = DialogRole::CancelButton;
    if (role == L"none") which = DialogRole::NoKeyButton;
    const int id = dialogControlId(layout, which, row);
    return id == 0 ? nullptr : GetDlgItem(dialog, id);
}

int settingsText(const std::wstring& role, int row) {
    HWND control = settingsControl(role, row);
    if (!control) {
        print("text=none");
        return 1;
    }
    print("text=" + narrow(textOf(control)));
    return 0;
}

int settingsClick(const std::wstring& role, int row) {
    HWND control = settingsControl(role, row);
    if (!control) return 1;
    SendMessageW(control, BM_CLICK, 0, 0);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"wait-label" && argc == 4) return waitLabel(argv[2], _wtoi(argv[3]));
    if (command == L"close-at-sight" && argc == 3) return closeAtSight(_wtoi(argv[2]));
    if (command == L"wait-gone" && argc == 3) return waitGone(_wtoi(argv[2]));
    if (command == L"menu-item" && argc == 3)
        return menuItem(std::wstring(argv[2]) == L"last" ? -1 : _wtoi(argv[2]));
    if (command == L"settings-text" && argc >= 3)
        return settingsText(argv[2], argc > 3 ? _wtoi(argv[3]) : 0);
    if (command == L"settings-click" && argc >= 3)
        return settingsClick(argv[2], argc > 3 ? _wtoi(argv[3]) : 0);
    if (command == L"time-between" && argc == 5) {
        return timeBetween(argv[2], argv[3], _wtoi(argv[4]));
    }
    if (command == L"windows" && argc == 2) return listWindows();
    if (command == L"menu-item-of" && argc == 3) return menuItemOf(argv[2]);
    if (command == L"display" && argc == 2) return printDisplay();
    if (command == L"watch-display" && argc == 3) return watchDisplay(_wtoi(argv[2]));
    if (command == L"after-label" && argc == 5) {
        return afterLabel(argv[2], _wtoi(argv[3]), _wtoi(argv[4]));
    }
    if (command == L"fall" && argc == 3) return fall(argv[2]);
    if (command == L"fall-db" && argc == 3) return fallDb(argv[2]);
    if (command == L"ramps" && argc == 3) return ramps(argv[2]);
    if (command == L"close" && argc == 2) {
        HWND window = mainWindow();
        return window && PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
    }
    print(
        "usage: probe wait-label PREFIX SECONDS | close-at-sight SECONDS | wait-gone SECONDS |"
        " close | windows | time-between A B SECONDS | after-label PREFIX MS SECONDS |"
        " menu-item INDEX|last | menu-item-of CAPTION | display | watch-display SECONDS |"
        " settings-text ROLE [ROW] | settings-click ROLE [ROW] | fall FILE.raw | fall-db FILE.raw |"
        " ramps FILE.raw");
    return 2;
}
