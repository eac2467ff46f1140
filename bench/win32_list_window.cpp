// The yardstick for the start-up figure under Wine: a plain window with a report list view
// that lists the MP3 files of its own folder in the same order and with the same texts, then
// takes the Down key, as the program does last, and says "就绪！" in a status line that the
// probe finds as it finds the program's.
// Built twice: setting each cell by message, as a list view's user most plainly does; and
// (win32_list_once, MELODANE_FILL_ONCE) filled once, every row inserted in order with its
// texts kept beside the control, which asks for them as it draws.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/win32/api_pointers.h"
#include "platform/win32/control_ids.h"
#include "platform/win32/utf.h"
#include "platform/win32/win32_collator.h"
#include "songlist/natural_order.h"

#ifndef MELODANE_FILL_ONCE
#define MELODANE_FILL_ONCE 0
#endif

using melodane::Name;
using melodane::win32::controlId;
using melodane::win32::narrow;
using melodane::win32::pointerFrom;
using melodane::win32::widen;

namespace {

constexpr bool kFillOnce = MELODANE_FILL_ONCE != 0;

using Cells = std::vector<std::array<std::wstring, 3>>;

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    // Every row's three cells, for the list that asks for them, in the window's user data.
    const auto* cellsAsked = pointerFrom<const Cells*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == WM_NOTIFY && cellsAsked) {
        auto& info = *pointerFrom<NMLVDISPINFOW*>(lParam);
        if (info.hdr.code == static_cast<UINT>(LVN_GETDISPINFOW) && (info.item.mask & LVIF_TEXT) &&
            info.item.iItem >= 0 && info.item.iItem < static_cast<int>(cellsAsked->size()) &&
            info.item.iSubItem >= 0 && info.item.iSubItem < 3 && info.item.cchTextMax > 0) {
            const auto& text = (*cellsAsked)[static_cast<size_t>(info.item.iItem)]
                                            [static_cast<size_t>(info.item.iSubItem)];
            const size_t length =
                std::min(text.size(), static_cast<size_t>(info.item.cchTextMax) - 1);
            std::copy_n(text.begin(), length, info.item.pszText);
            info.item.pszText[length] = L'\0';
            return 0;
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void setText(HWND list, int row, int column, const std::wstring& text) {
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = const_cast<wchar_t*>(text.c_str());
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring folder(exe);
    folder.resize(folder.rfind(L'\\') + 1);

    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"*.mp3").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                names.push_back(narrow(found.cFileName));
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    // The program's order, the user's locale's, sorted once.
    const melodane::win32::Win32Collator collator;
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(names.size());
    for (auto& name : names)
        keyed.emplace_back(melodane::naturalKey(name, collator), std::move(name));
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return melodane::naturalCompare(melodane::KeyedName{a.first, a.second},
                                        melodane::KeyedName{b.first, b.second}) < 0;
    });
    names.clear();
    for (auto& entry : keyed) names.push_back(std::move(entry.second));

    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"YardstickListWindow";
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"yardstick", WS_OVERLAPPEDWINDOW,
                                  100, 100, 480, 460, nullptr, nullptr, instance, nullptr);
    HWND list = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                                WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, 8, 8, 451, 300,
                                window, nullptr, instance, nullptr);
    HWND status = CreateWindowExW(
        0, WC_STATICW, L"", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 8, 316, 451,
        20, window, pointerFrom<HMENU>(static_cast<INT_PTR>(controlId(Name::statusLabel))),
        instance, nullptr);
    const wchar_t* headers[] = {L"名称", L"路径", L"状态"};
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<wchar_t*>(headers[i]);
        column.cx = i == 1 ? 0 : 200;
        SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(&column));
    }
    Cells cells;
    if (kFillOnce) {
        cells.reserve(names.size());
        for (const auto& name : names) {
            std::wstring text = widen(name);
            cells.push_back({text, folder + text, L"自动播放"});
        }
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&cells));
        // Drawn once, when all rows are in.
        SendMessageW(list, WM_SETREDRAW, FALSE, 0);
        SendMessageW(list, LVM_SETITEMCOUNT, cells.size(), 0);
        for (size_t i = 0; i < cells.size(); ++i) {
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = static_cast<int>(i);
            item.pszText = LPSTR_TEXTCALLBACKW;
            SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        }
        SendMessageW(list, WM_SETREDRAW, TRUE, 0);
        names.clear();
    }
    int row = 0;
    for (const auto& name : names) {
        std::wstring text = widen(name);
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.pszText = text.data();
        SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        setText(list, row, 1, folder + text);
        setText(list, row, 2, L"自动播放");
        ++row;
    }
    ShowWindow(window, show);
    UpdateWindow(window);
    RegisterHotKey(window, 1, 0, VK_DOWN);
    SetWindowTextW(status, L"就绪！");
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
