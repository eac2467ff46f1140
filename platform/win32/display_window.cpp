#include "platform/win32/display_window.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <type_traits>

#include "platform/win32/api_pointers.h"
#include "platform/win32/control_ids.h"
#include "platform/win32/utf.h"
#include "platform/win32/window_binding.h"
#include "window/progress_values.h"

namespace melodane::win32 {

namespace {

constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
// Never activated, by opening or by a click; still in the task bar, so it can be found.
constexpr DWORD kExStyle = WS_EX_NOACTIVATE | WS_EX_APPWINDOW;
constexpr wchar_t kRegistryKey[] = L"Software\\Melodane";
constexpr wchar_t kPlacementValue[] = L"DisplayPlacement";
constexpr UINT_PTR kMeterTimerId = 1;

bool isBar(DisplayPart part) { return part == DisplayPart::Progress || part == DisplayPart::Meter; }

struct KeyDeleter {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using UniqueKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyDeleter>;

// The place kept from the last time, if it is one this system can show.
bool keptPlacement(WINDOWPLACEMENT& placement) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRegistryKey, 0, KEY_QUERY_VALUE, &opened) !=
        ERROR_SUCCESS) {
        return false;
    }
    const UniqueKey key(opened);
    DWORD type = 0;
    DWORD size = sizeof(placement);
    if (RegQueryValueExW(key.get(), kPlacementValue, nullptr, &type,
                         reinterpret_cast<BYTE*>(&placement), &size) != ERROR_SUCCESS ||
        type != REG_BINARY || size != sizeof(placement) || placement.length != sizeof(placement)) {
        return false;
    }
    // A screen that is gone since: the system would put the window where nobody sees it.
    return MonitorFromRect(&placement.rcNormalPosition, MONITOR_DEFAULTTONULL) != nullptr;
}

}  // namespace

DisplayWindow::~DisplayWindow() {
    onClosedByUser = nullptr;
    destroy();
}

void DisplayWindow::open() {
    if (window_) return;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &DisplayWindow::windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = background_;
    windowClass.lpszClassName = kDisplayWindowClass;
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return;
    const DisplayWindowLayout& layout = displayWindowLayout();
    CreateWindowExW(kExStyle, kDisplayWindowClass, widen(layout.title).c_str(), kStyle, layout.left,
                    layout.top, layout.width, layout.height, nullptr, nullptr, instance, this);
    if (!window_) return;
    if (!createChildren()) {
        destroy();
        return;
    }
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (keptPlacement(placement)) {
        // Maximised is kept; minimised is not, a display nobody sees is no use.
        placement.showCmd =
            placement.showCmd == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNOACTIVATE;
        placement.flags = 0;
        SetWindowPlacement(window_.get(), &placement);
    } else {
        ShowWindow(window_.get(), SW_SHOWNOACTIVATE);
    }
    layOut();
    show(content_);
    SetTimer(window_.get(), kMeterTimerId, static_cast<UINT>(kMeterIntervalMs), nullptr);
}

void DisplayWindow::close() {
    if (!window_) return;
    savePlacement();
    destroy();
}

void DisplayWindow::destroy() {
    if (!window_) return;
    HWND hwnd = window_.release();
    DestroyWindow(hwnd);
}

HWND DisplayWindow::child(DisplayPart part) const {
    return GetDlgItem(window_.get(), displayControlId(part));
}

bool DisplayWindow::createChildren() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    for (const auto& row : displayRows()) {
        const bool bar = isBar(row.part);
        // Song names may hold "&"; each text is one line, centred.
        const DWORD style = WS_CHILD | WS_VISIBLE |
                            (bar ? 0 : SS_CENTER | SS_NOPREFIX | SS_CENTERIMAGE | SS_ENDELLIPSIS);
        HWND control = CreateWindowExW(
            0, bar ? PROGRESS_CLASSW : WC_STATICW, L"", style, 0, 0, 0, 0, window_.get(),
            pointerFrom<HMENU>(static_cast<INT_PTR>(displayControlId(row.part))), instance,
            nullptr);
        if (!control) return false;
        if (bar)
            SendMessageW(control, PBM_SETRANGE32, 0,
                         row.part == DisplayPart::Meter ? kMeterScale : 1);
    }
    HWND loudness = CreateWindowExW(
        0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window_.get(),
        pointerFrom<HMENU>(static_cast<INT_PTR>(kDisplayLoudnessId)), instance, nullptr);
    if (!loudness) return false;
    SendMessageW(loudness, PBM_SETRANGE32, 0, kMeterScale);
    return true;
}

void DisplayWindow::show(const platform::DisplayContent& content) {
    const bool redChanged = content.lastSeconds != content_.lastSeconds;
    content_ = content;
    if (!window_) return;
    const auto setText = [this](DisplayPart part, const std::string& text) {
        const std::wstring wide = widen(text);
        HWND control = child(part);
        wchar_t shown[512] = {};
        GetWindowTextW(control, shown, 512);
        if (wide != shown) SetWindowTextW(control, wide.c_str());
    };
    setText(DisplayPart::Song, content.song);
    setText(DisplayPart::TimeLeft, content.timeLeft);
    setText(DisplayPart::Next, content.next);
    setText(DisplayPart::Chain, content.chain);
    setText(DisplayPart::Sound, soundRowText(content.level, content.dip));
    fitTexts();
    ProgressValues values;
    values.setMaximum(content.progressMaximum);
    values.setPosition(content.progressPosition);
    HWND bar = child(DisplayPart::Progress);
    SendMessageW(bar, PBM_SETRANGE32, 0, values.shownMaximum());
    SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(values.shownPosition()), 0);
    if (redChanged) InvalidateRect(child(DisplayPart::TimeLeft), nullptr, TRUE);
}

LRESULT CALLBACK DisplayWindow::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return routeToOwner(hwnd, message, wParam, lParam, &DisplayWindow::window_,
                        &DisplayWindow::handle);
}

LRESULT DisplayWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = window_.get();
    switch (message) {
        case WM_SIZE: layOut(); return 0;
        case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
        case WM_TIMER:
            if (wParam != kMeterTimerId) break;
            showMeter();
            return 0;
        case WM_CTLCOLORSTATIC: {
            const HDC dc = pointerFrom<HDC>(wParam);
            const bool red =
                content_.lastSeconds && pointerFrom<HWND>(lParam) == child(DisplayPart::TimeLeft);
            SetTextColor(dc, red ? RGB(220, 0, 0) : GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
            return reinterpret_cast<LRESULT>(background_);
        }
        case WM_CLOSE: {
            savePlacement();
            destroy();
            if (onClosedByUser) onClosedByUser();
            return 0;
        }
        default: break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void DisplayWindow::showMeter() {
    const auto reading = readMeter ? readMeter() : std::nullopt;
    const double peak = reading ? reading->peakDb : kMeterFloorDb;
    const double loudness = reading ? reading->loudnessDb : kMeterFloorDb;
    HWND peakBar = child(DisplayPart::Meter);
    SendMessageW(peakBar, PBM_SETPOS, static_cast<WPARAM>(meterFill(peak)), 0);
    SendMessageW(GetDlgItem(window_.get(), kDisplayLoudnessId), PBM_SETPOS,
                 static_cast<WPARAM>(meterFill(loudness)), 0);
    if (const bool red = peak > kMeterRedAboveDb; red != peakRed_) {
        peakRed_ = red;
        SendMessageW(peakBar, PBM_SETBARCOLOR, 0,
                     static_cast<LPARAM>(red ? RGB(220, 0, 0) : CLR_DEFAULT));
    }
    // What the probe and a screen reader read.
    const std::wstring said = widen(meterText(peak, loudness));
    wchar_t shown[128] = {};
    GetWindowTextW(peakBar, shown, 128);
    if (said != shown) SetWindowTextW(peakBar, said.c_str());
}

void DisplayWindow::layOut() {
    if (!window_) return;
    RECT client{};
    GetClientRect(window_.get(), &client);
    const int width = std::max<int>(client.right, 1);
    const int height = std::max<int>(client.bottom, 1);
    const int margin = width / 40;
    for (const auto& row : displayRows()) {
        const Band band = displayBand(row.part, height);
        HWND control = child(row.part);
        if (row.part == DisplayPart::Progress) {
            // A line across the window, not a block of the band's height.
            MoveWindow(control, margin, band.top + band.height / 4, width - 2 * margin,
                       std::max(band.height / 2, 1), TRUE);
            continue;
        }
        if (row.part == DisplayPart::Meter) {
            // The peak's bar above the loudness's.
            const int half = std::max(band.height / 2 - 1, 1);
            MoveWindow(control, margin, band.top, width - 2 * margin, half, TRUE);
            MoveWindow(GetDlgItem(window_.get(), kDisplayLoudnessId), margin,
                       band.top + band.height - half, width - 2 * margin, half, TRUE);
            continue;
        }
        MoveWindow(control, margin, band.top, width - 2 * margin, band.height, TRUE);
    }
    fitTexts();
}

void DisplayWindow::fitTexts() {
    for (const auto& row : displayRows()) {
        if (!isBar(row.part)) fit(row.part);
    }
}

void DisplayWindow::fit(DisplayPart part) {
    HWND control = child(part);
    if (!control) return;  // WM_SIZE comes before the controls are made
    RECT client{};
    GetClientRect(window_.get(), &client);
    RECT place{};
    GetClientRect(control, &place);
    const int band = displayBand(part, client.bottom).height;
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    LOGFONTW font = metrics.lfMessageFont;
    font.lfWidth = 0;
    font.lfHeight = -displayFontPixels(band);
    if (part == DisplayPart::TimeLeft) font.lfWeight = FW_BOLD;
    // Measured at the band's size, then shrunk as far as the text needs.
    wchar_t text[512] = {};
    const int length = GetWindowTextW(control, text, 512);
    SIZE needed{};
    if (const UniqueFont full{CreateFontIndirectW(&font)}) {
        const HDC dc = GetDC(control);
        const HGDIOBJ old = SelectObject(dc, full.get());
        GetTextExtentPoint32W(dc, text, length, &needed);
        SelectObject(dc, old);
        ReleaseDC(control, dc);
    }
    const int pixels =
        fittedFontPixels(band, static_cast<int>(needed.cx), static_cast<int>(place.right),
                         part != DisplayPart::TimeLeft);
    auto& [kept, keptPixels] = fonts_[static_cast<size_t>(part)];
    if (kept && keptPixels == pixels) return;
    font.lfHeight = -pixels;
    UniqueFont made(CreateFontIndirectW(&font));
    if (!made) return;
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(made.get()), TRUE);
    kept = std::move(made);  // the old font goes once the control has the new one
    keptPixels = pixels;
}

void DisplayWindow::savePlacement() const {
    if (!window_) return;
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (!GetWindowPlacement(window_.get(), &placement)) return;
    HKEY created = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, kRegistryKey, 0, nullptr, 0, KEY_SET_VALUE,
                                     nullptr, &created, nullptr);
    if (status == ERROR_SUCCESS) {
        const UniqueKey key(created);
        status = RegSetValueExW(key.get(), kPlacementValue, 0, REG_BINARY,
                                reinterpret_cast<const BYTE*>(&placement), sizeof(placement));
    }
    if (status != ERROR_SUCCESS && log != nullptr) {
        logFailure(*log, "program settings not written",
                   narrow(std::wstring(L"HKCU\\") + kRegistryKey),
                   systemErrorText(static_cast<unsigned long>(status)));
    }
}

}  // namespace melodane::win32
