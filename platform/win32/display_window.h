// The large display: a top-level window of its own that never takes the focus, its texts in
// static controls (their window texts are what a screen reader and the probe read), type sized
// from the client height, its place and size kept under HKCU\Software\Melodane.
#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <optional>
#include <utility>

#include "platform/display.h"
#include "platform/log.h"
#include "platform/media_player.h"
#include "platform/win32/handles.h"
#include "window/display_layout.h"

namespace melodane::win32 {

class DisplayWindow final : public platform::DisplayWindow {
public:
    DisplayWindow() = default;
    DisplayWindow(const DisplayWindow&) = delete;
    DisplayWindow& operator=(const DisplayWindow&) = delete;
    ~DisplayWindow() override;

    bool isOpen() const override { return window_ != nullptr; }
    void open() override;
    void close() override;
    void show(const platform::DisplayContent& content) override;

    // Raised when the user closed the window.
    std::function<void()> onClosedByUser;
    // Hears of a place and size that could not be kept.
    platform::Log* log = nullptr;
    // What the device has played, read for the meter while the window is open.
    std::function<std::optional<platform::MediaPlayer::Meter>()> readMeter;

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    bool createChildren();
    void layOut();
    void savePlacement() const;
    void destroy();
    HWND child(DisplayPart part) const;
    void showMeter();

    UniqueWindow window_;
    void fitTexts();
    void fit(DisplayPart part);
    // By DisplayPart, with its pixel height; the bar has none.
    std::array<std::pair<UniqueFont, int>, kDisplayParts> fonts_;
    bool peakRed_ = false;
    platform::DisplayContent content_;
    HBRUSH background_ = GetSysColorBrush(COLOR_WINDOW);
};

}  // namespace melodane::win32
