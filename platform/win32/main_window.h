// The main window: owns the controls and turns window messages into the logic's events. The
// window procedure finds its object through the pointer bound at WM_NCCREATE.
#pragma once

#include <windows.h>

#include "app/app.h"
#include "platform/win32/handles.h"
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
    // Creates and shows the window; its creation runs the logic's creation sequence. False when
    // the window could not be created.
    bool create(int showCommand);
    WindowControls& controls() { return controls_; }

    std::string title() const override;
    void setTitle(const std::string& title) override;
    bool processPendingMessages() override;

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onCreate();
    void onCommand(WPARAM wParam, LPARAM lParam);
    void onDestroy();
    void onDpiChanged(UINT dpi, const RECT& suggested);

    WindowControls controls_;
    Win32Player& player_;
    Win32HotKeys& hotKeys_;
    App* app_ = nullptr;
    int showCommand_ = SW_SHOWNORMAL;
    bool created_ = false;
    bool creating_ = false;
    bool closeRequested_ = false;
    bool destroyed_ = false;
    // Last, so that the window goes first and its destruction still reaches the logic.
    UniqueWindow window_;
};

// Runs the message loop until the last window is gone; the program's exit code.
int runMessageLoop();

}  // namespace melodane::win32
