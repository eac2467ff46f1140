// Looks at the running Melodane window from outside, as a user would: its title, place and
// control texts. Used by the end-to-end test.
//   probe wait-label PREFIX SECONDS   until the status line begins with PREFIX; prints the state
//   probe close-when-label PREFIX SECONDS   the same, then asks the window to close at once
//   probe wait-gone SECONDS           until no Melodane window is left
//   probe close                       asks the window to close, as its close button does
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "platform/win32/control_ids.h"
#include "platform/win32/utf.h"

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

void printState(HWND window) {
    if (!window) {
        print("window=none");
        return;
    }
    RECT outer{};
    GetWindowRect(window, &outer);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    HWND list = GetDlgItem(window, controlId(Name::超级列表框1));
    print("title=" + narrow(textOf(window)));
    print("window=" + std::to_string(outer.left) + "," + std::to_string(outer.top) + "," +
          std::to_string(outer.right - outer.left) + "x" +
          std::to_string(outer.bottom - outer.top));
    print(std::string("sizable=") + ((style & WS_THICKFRAME) ? "yes" : "no") +
          " maximizebox=" + ((style & WS_MAXIMIZEBOX) ? "yes" : "no") +
          " minimizebox=" + ((style & WS_MINIMIZEBOX) ? "yes" : "no"));
    RECT place{};
    GetWindowRect(list, &place);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
    print("list=" + std::to_string(place.left) + "," + std::to_string(place.top) + "," +
          std::to_string(place.right - place.left) + "x" +
          std::to_string(place.bottom - place.top));
    POINT origin{};
    ClientToScreen(list, &origin);
    print("list-on-screen=" + std::to_string(origin.x) + "," + std::to_string(origin.y));
    print("rows=" + std::to_string(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)));
    print("selected=" + std::to_string(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1),
                                                    LVNI_SELECTED)));
    print("label=" + narrow(childText(window, Name::标签1)));
    print("button1=" + narrow(childText(window, Name::按钮1)));
    print("button2=" + narrow(childText(window, Name::按钮2)));
}

int waitLabel(const std::wstring& prefix, int seconds, bool close) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
    HWND window = nullptr;
    do {
        window = mainWindow();
        if (window && childText(window, Name::标签1).starts_with(prefix)) {
            printState(window);
            if (close) PostMessageW(window, WM_CLOSE, 0, 0);
            return 0;
        }
        Sleep(close ? 1 : 50);
    } while (GetTickCount64() < deadline);
    printState(window);
    return 1;
}

int waitGone(int seconds) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
    while (mainWindow()) {
        if (GetTickCount64() >= deadline) return 1;
        Sleep(50);
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if ((command == L"wait-label" || command == L"close-when-label") && argc == 4) {
        return waitLabel(argv[2], _wtoi(argv[3]), command == L"close-when-label");
    }
    if (command == L"wait-gone" && argc == 3) return waitGone(_wtoi(argv[2]));
    if (command == L"close" && argc == 2) {
        HWND window = mainWindow();
        return window && PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
    }
    print("usage: probe wait-label|close-when-label PREFIX SECONDS | wait-gone SECONDS | close");
    return 2;
}
