#include "platform/win32/main_window.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/win32/api_pointers.h"
#include "platform/win32/control_ids.h"
#include "platform/win32/resource_ids.h"
#include "platform/win32/utf.h"

namespace melodane::win32 {

namespace {

// Fixed size: no sizing border, no maximise box.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kExStyle = 0;

// The outer size whose client area holds every control at this DPI. The frame's thickness
// differs between systems (Windows 10/11 draw it thicker than Wine), so it is asked for
// rather than taken from the table's outer size.
SIZE outerSizeFor(const Dpi& functions, UINT dpi) {
    const ClientSize client = clientSize();
    RECT rect{0, 0, MulDiv(client.width, static_cast<int>(dpi), 96),
              MulDiv(client.height, static_cast<int>(dpi), 96)};
    functions.adjustWindowRect(rect, kStyle, kExStyle, dpi);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace

MainWindow::MainWindow(Win32Player& player, Win32HotKeys& hotKeys)
    : player_(player), hotKeys_(hotKeys) {}

bool MainWindow::create(int showCommand) {
    showCommand_ = showCommand;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &MainWindow::windowProc;
    windowClass.hInstance = instance;
    // Shared: the system keeps the icons for as long as the program runs.
    const auto icon = [instance](int width, int height) {
        return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(MELODANE_ICON), IMAGE_ICON,
                                             width, height, LR_SHARED));
    };
    windowClass.hIcon = icon(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    windowClass.hIconSm = icon(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = kMainWindowClass;
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return false;
    }
    const auto& layout = mainWindowLayout();
    // At 96 DPI here; WM_CREATE resizes for the monitor's DPI once the window has one.
    const SIZE outer = outerSizeFor(controls_.dpi(), 96);
    CreateWindowExW(kExStyle, kMainWindowClass, widen(layout.initialTitle).c_str(), kStyle,
                    layout.left, layout.top, outer.cx, outer.cy, nullptr, nullptr, instance, this);
    return window_ != nullptr;
}

std::string MainWindow::title() const {
    const int length = GetWindowTextLengthW(window_.get());
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window_.get(), text.data(), length + 1)));
    return narrow(text);
}

void MainWindow::setTitle(const std::string& title) {
    SetWindowTextW(window_.get(), widen(title).c_str());
}

bool MainWindow::processPendingMessages() {
    // Before the messages of another process that may read it, and before painting.
    controls_.statusLabel().show();
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Not ours to take: leave it for the message loop.
            PostQuitMessage(static_cast<int>(message.wParam));
            closeRequested_ = true;
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return !closeRequested_;
}

LRESULT CALLBACK MainWindow::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MainWindow* self = nullptr;
    if (message == WM_NCCREATE) {
        self = static_cast<MainWindow*>(pointerFrom<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->window_.reset(hwnd);
    } else {
        self = pointerFrom<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    }
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        (void)self->window_.release();  // gone already
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return self->handle(message, wParam, lParam);
}

LRESULT MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = window_.get();
    // Without the logic the window is only a window.
    if (app_ == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    if (player_.handleMessage(message, wParam, lParam)) return 0;
    switch (message) {
        case WM_CREATE: return onCreate();
        case WM_CLOSE:
            if (creating_) {
                // The creation sequence is still on the stack; it stops and the window closes
                // once it has returned.
                closeRequested_ = true;
                return 0;
            }
            break;
        case WM_DESTROY: onDestroy(); return 0;
        case WM_COMMAND: onCommand(wParam, lParam); return 0;
        case WM_NOTIFY:
            if (controls_.isListRightClick(*pointerFrom<const NMHDR*>(lParam))) {
                app_->onListRightClick();
            }
            return 0;
        case WM_TIMER:
            if (hotKeys_.onTimer(wParam)) return 0;
            if (wParam == kTimerId && controls_.timer().onTimerMessage()) app_->onTick();
            return 0;
        case WM_HOTKEY:
            if (hotKeys_.takePress(static_cast<int>(wParam)))
                app_->onHotKey(static_cast<int>(wParam));
            return 0;
        case WM_SETCURSOR:
            if (controls_.setCursorFor(pointerFrom<HWND>(wParam), lParam)) return TRUE;
            break;
        case WM_DPICHANGED:
            onDpiChanged(HIWORD(wParam), *pointerFrom<const RECT*>(lParam));
            return 0;
        default: break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT MainWindow::onCreate() {
    HWND hwnd = window_.get();
    const SIZE outer = outerSizeFor(controls_.dpi(), controls_.dpi().forWindow(hwnd));
    SetWindowPos(hwnd, nullptr, 0, 0, outer.cx, outer.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (!controls_.create(hwnd)) return -1;
    created_ = true;
    hotKeys_.attach(hwnd);
    player_.setEvents(
        hwnd, [this] { app_->onSongEnded(); }, [this] { app_->onPlayerProblem(); },
        [this] { app_->onFadeEnded(); }, [this] { app_->onLengthKnown(); });
    // Shown before the sequence runs, so that the scan's status line is seen and the window
    // can be closed while it works.
    ShowWindow(hwnd, showCommand_);
    UpdateWindow(hwnd);
    creating_ = true;
    app_->onCreated();
    creating_ = false;
    if (closeRequested_ || app_->creationAborted()) PostMessageW(hwnd, WM_CLOSE, 0, 0);
    return 0;
}

void MainWindow::onCommand(WPARAM wParam, LPARAM lParam) {
    if (const auto button = controls_.clickedButton(wParam, lParam)) {
        app_->onClicked(*button);
    } else if (lParam == 0 && HIWORD(wParam) == 0) {
        if (const auto item = ContextMenu::itemOf(LOWORD(wParam))) app_->onMenuSelected(*item);
    }
}

void MainWindow::onDestroy() {
    // A window whose creation failed never ran the logic, and its WM_QUIT would cut short
    // the message box that says so.
    if (!created_ || destroyed_) return;
    destroyed_ = true;
    app_->onDestroying();
    PostQuitMessage(0);
}

void MainWindow::onDpiChanged(UINT dpi, const RECT& suggested) {
    // The suggested rectangle scales the frame too; only its place is taken.
    const SIZE outer = outerSizeFor(controls_.dpi(), dpi);
    SetWindowPos(window_.get(), nullptr, suggested.left, suggested.top, outer.cx, outer.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    controls_.applyDpi(dpi);
}

int runMessageLoop() {
    MSG message;
    BOOL result;
    while ((result = GetMessageW(&message, nullptr, 0, 0)) != 0) {
        if (result == -1) return 0;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

}  // namespace melodane::win32
