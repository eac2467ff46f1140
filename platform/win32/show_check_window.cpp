/*
 * Shows lines of text in a list box that fills its own top-level window, made on demand. show()
 * calls create() when no window is open, refills the list and reveals a new window without
 * activating it. Closing destroys the window together with its list, so the next show() builds
 * both again.
 */
#include "platform/win32/show_check_window.h"

#include "platform/win32/control_ids.h"
#include "platform/win32/utf.h"
#include "platform/win32/window_binding.h"
#include "window/layout.h"

namespace melodane::win32 {

namespace {

constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
// Never activated: the slides keep the focus when it opens by itself or is clicked at.
constexpr DWORD kExStyle = WS_EX_NOACTIVATE | WS_EX_APPWINDOW;

}  // namespace

// Reset here, while the object is still whole: destroying a window sends it messages, which
// windowProc routes back to this object.
ShowCheckWindow::~ShowCheckWindow() { window_.reset(); }

bool ShowCheckWindow::create() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &ShowCheckWindow::windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    windowClass.lpszClassName = kShowCheckWindowClass;
    // The class stays registered after a window closes, so opening a second time finds it there
    // already; that is no failure.
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return false;
    }
    const WindowLayout& layout = showCheckWindowLayout();
    // The returned handle is not taken here: `this` travels with the creation messages, and
    // window_ is filled through windowProc's routing.
    CreateWindowExW(kExStyle, kShowCheckWindowClass, widen(layout.initialTitle).c_str(), kStyle,
                    layout.left, layout.top, layout.width, layout.height, nullptr, nullptr,
                    instance, this);
    if (!window_) return false;
    RECT client{};
    GetClientRect(window_.get(), &client);
    list_ =
        CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOSEL, 0, 0,
                        client.right, client.bottom, window_.get(), nullptr, instance, nullptr);
    SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                 TRUE);
    return list_ != nullptr;
}

void ShowCheckWindow::show(const std::vector<std::string>& lines) {
    const bool opening = !window_;
    if (opening && !create()) {
        window_.reset();
        return;
    }
    // An open window is refilled in place: the new lines replace the old ones, and the window is
    // not shown again.
    SendMessageW(list_, LB_RESETCONTENT, 0, 0);
    for (const auto& line : lines) {
        SendMessageW(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen(line).c_str()));
    }
    if (opening) ShowWindow(window_.get(), SW_SHOWNOACTIVATE);
}

LRESULT CALLBACK ShowCheckWindow::windowProc(HWND hwnd, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    return routeToOwner(hwnd, message, wParam, lParam, &ShowCheckWindow::window_,
                        &ShowCheckWindow::handle);
}

LRESULT ShowCheckWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = window_.get();
    switch (message) {
        case WM_SIZE:
            // The first sizes arrive while create() is still running, before there is a list.
            if (list_ != nullptr) MoveWindow(list_, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
            return 0;
        case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
        case WM_CLOSE:
            // Forgotten before the window goes, as the list is destroyed with it and later
            // messages must not reach a dead handle.
            list_ = nullptr;
            window_.reset();
            return 0;
        default: break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace melodane::win32
