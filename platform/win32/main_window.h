// The main window: owns the controls and turns window messages into the logic's events. The
// window procedure finds its object through the pointer bound at WM_NCCREATE.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>

#include "app/app.h"
#include "platform/win32/handles.h"
#include "platform/win32/settings_dialog.h"
#include "platform/win32/win32_hot_keys.h"
#include "platform/win32/win32_player.h"
#include "platform/win32/window_controls.h"

namespace melodane::win32 {

class MainWindow final : public platform::Window {
public:
    // The player and the hot keys report through this window's messages.
    MainWindow(Win32Player& player, Win32HotKeys& hotKeys);
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;
    ~MainWindow() override = default;

    // The logic that gets this window's events; nullptr for none.
    void bind(App* app) { app_ = app; }
    // Commands of other processes (WM_COPYDATA) are taken for this folder only.
    void acceptCommandsFor(std::wstring folder) { folder_ = std::move(folder); }
    // Creates and shows the window; its creation runs the logic's creation sequence. False when
    // the window could not be created.
    bool create(int showCommand);
    WindowControls& controls() { return controls_; }
    HWND handle() const { return window_.get(); }
    // Raised on this window's thread after wakeForLengths(), which any thread may call.
    std::function<void()> onLengthsRead;
    void wakeForLengths() const;
    // The same for the songs' analyses, after wakeForAnalyses().
    std::function<void()> onAnalysesRead;
    void wakeForAnalyses() const;

    std::string title() const override;
    void setTitle(const std::string& title) override;
    void setToolTip(const std::string& text) override;
    bool processPendingMessages() override;
    void openSettingsDialog() override;
    SettingsDialog& settingsDialog() { return dialog_; }

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onCreate();
    void onCommand(WPARAM wParam, LPARAM lParam);
    void onDestroy();
    LRESULT onCopyData(const COPYDATASTRUCT& data);
    void bringToFront();
    void onDpiChanged(UINT dpi, const RECT& suggested);

    WindowControls controls_;
    Win32Player& player_;
    Win32HotKeys& hotKeys_;
    App* app_ = nullptr;
    SettingsDialog dialog_{controls_.dpi()};
    int showCommand_ = SW_SHOWNORMAL;
    std::wstring folder_;
    bool created_ = false;
    bool creating_ = false;
    bool closeRequested_ = false;
    bool destroyed_ = false;
    UniqueWindow toolTip_;
    std::wstring toolTipText_;
    // The window while it takes messages, for threads that post to it.
    std::atomic<HWND> wakeTarget_{nullptr};
    // Last, so that the window goes first and its destruction still reaches the logic.
    UniqueWindow window_;
};

// Runs the message loop until the last window is gone; the program's exit code.
int runMessageLoop();

}  // namespace melodane::win32
