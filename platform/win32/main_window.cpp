#include "platform/win32/main_window.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/win32/api_pointers.h"
#include "platform/win32/control_ids.h"
#include "platform/win32/remote_control.h"
#include "platform/win32/resource_ids.h"
#include "platform/win32/utf.h"
#include "platform/win32/window_binding.h"

namespace melodane::win32 {

namespace {

// Fixed size: no sizing border, no maximise box.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kExStyle = 0;
// Posted by the display's length reader from its own thread.
constexpr UINT kLengthsReadMessage = WM_APP + 0x4D;
constexpr UINT kAnalysesReadMessage = WM_APP + 0x4E;

// The outer size whose client area holds every control at this DPI. The frame's thickness
// differs between systems (Windows 10/11 draw it thicker than Wine 8.0), so it is asked for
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

void MainWindow::setToolTip(const std::string& text) {
    HWND hwnd = window_.get();
    if (!toolTip_) {
        toolTip_.reset(CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0,
                                       0, 0, hwnd, nullptr, GetModuleHandleW(nullptr), nullptr));
        if (!toolTip_) return;
        // Lines as the text has them, at most a third of the screen wide.
        SendMessageW(toolTip_.get(), TTM_SETMAXTIPWIDTH, 0, GetSystemMetrics(SM_CXSCREEN) / 3);
    }
    toolTipText_ = widen(text);
    // The window's face, the status line included: a static control lets the mouse through.
    TOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = hwnd;
    info.uId = reinterpret_cast<UINT_PTR>(hwnd);
    info.lpszText = toolTipText_.data();
    SendMessageW(toolTip_.get(), TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    if (!toolTipText_.empty()) {
        SendMessageW(toolTip_.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    }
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
    return routeToOwner(hwnd, message, wParam, lParam, &MainWindow::window_, &MainWindow::handle);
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
        case WM_NOTIFY: {
            if (controls_.answerListTexts(lParam)) return 0;
            const auto& header = *pointerFrom<const NMHDR*>(lParam);
            if (controls_.isListRightClick(header)) app_->onListRightClick();
            // Another row selected decides what follows, which the display shows at once.
            if (header.hwndFrom == controls_.songList().hwnd() && header.code == LVN_ITEMCHANGED) {
                const auto& change = *pointerFrom<const NMLISTVIEW*>(lParam);
                if (((change.uNewState ^ change.uOldState) & LVIS_SELECTED) != 0) {
                    app_->onSelectionChanged();
                }
            }
            return 0;
        }
        case kLengthsReadMessage:
            if (onLengthsRead) onLengthsRead();
            return 0;
        case kAnalysesReadMessage:
            if (onAnalysesRead) onAnalysesRead();
            return 0;
        case WM_TIMER:
            if (hotKeys_.onTimer(wParam)) return 0;
            if (wParam == kTimerId && controls_.timer().onTimerMessage()) app_->onTick();
            return 0;
        case WM_HOTKEY:
            if (hotKeys_.takePress(static_cast<int>(wParam), static_cast<DWORD>(GetMessageTime())))
                app_->onHotKey(static_cast<int>(wParam));
            return 0;
        case WM_SETCURSOR:
            if (controls_.setCursorFor(pointerFrom<HWND>(wParam), lParam)) return TRUE;
            break;
        case WM_COPYDATA: return onCopyData(*pointerFrom<const COPYDATASTRUCT*>(lParam));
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
    wakeTarget_ = hwnd;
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
    wakeTarget_ = nullptr;
    app_->onDestroying();
    PostQuitMessage(0);
}

LRESULT MainWindow::onCopyData(const COPYDATASTRUCT& data) {
    const auto command = receiveCommand(data, folder_);
    if (!command) return static_cast<LRESULT>(CommandAnswer::NotMine);
    if (command->word.empty()) return static_cast<LRESULT>(CommandAnswer::UnknownWord);
    if (!command->sameFolder) return static_cast<LRESULT>(CommandAnswer::NotMine);
    if (command->word == "raise") {
        bringToFront();
        return static_cast<LRESULT>(CommandAnswer::Done);
    }
    // The scan lets messages through while it fills the list; a command then would run inside
    // the creation sequence. The sender asks again.
    if (creating_ || !created_ || destroyed_) return static_cast<LRESULT>(CommandAnswer::Starting);
    if (const auto operation = remoteOperation(command->word)) app_->run(*operation);
    return static_cast<LRESULT>(CommandAnswer::Done);
}

void MainWindow::bringToFront() {
    HWND hwnd = window_.get();
    if (IsIconic(hwnd)) ShowWindow(hwnd, SW_RESTORE);
    SetForegroundWindow(hwnd);
}

void MainWindow::onDpiChanged(UINT dpi, const RECT& suggested) {
    // The suggested rectangle scales the frame too; only its place is taken.
    const SIZE outer = outerSizeFor(controls_.dpi(), dpi);
    SetWindowPos(window_.get(), nullptr, suggested.left, suggested.top, outer.cx, outer.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    controls_.applyDpi(dpi);
}

void MainWindow::wakeForLengths() const {
    if (HWND target = wakeTarget_.load()) PostMessageW(target, kLengthsReadMessage, 0, 0);
}

void MainWindow::wakeForAnalyses() const {
    if (HWND target = wakeTarget_.load()) PostMessageW(target, kAnalysesReadMessage, 0, 0);
}

void MainWindow::openSettingsDialog() {
    dialog_.onAccepted = [this](const OperatorSettings& settings) {
        if (app_ != nullptr) app_->onSettingsAccepted(settings);
    };
    dialog_.onCancelled = [this] {
        if (app_ != nullptr) app_->onSettingsCancelled();
    };
    dialog_.onKeyWaiting = [this](bool waiting) {
        if (app_ != nullptr) app_->onKeyFieldWaiting(waiting);
    };
    if (!dialog_.open(window_.get(), app_->settings(), app_->outputs()) && app_ != nullptr) {
        app_->onSettingsCancelled();  // no dialog: as a cancel
    }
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
