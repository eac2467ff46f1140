// A hidden window that holds the backend's controls for the tests, and the event loop they run.
#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/handles.h"
#include "platform/win32/window_controls.h"

namespace melodane::win32::test {

class ControlHost {
public:
    explicit ControlHost(Dpi::Functions dpiFunctions = Dpi::Functions::Newest);
    ControlHost(const ControlHost&) = delete;
    ControlHost& operator=(const ControlHost&) = delete;

    HWND hwnd() const { return window_.get(); }
    WindowControls& controls() { return controls_; }
    bool ok() const { return ok_; }
    // Runs the event loop for this long; the timer ticks that came meanwhile.
    int runFor(int milliseconds);
    // Sees each message of the window first; true when it took the message.
    void setMessageHook(std::function<bool(UINT, WPARAM, LPARAM)> hook) { hook_ = std::move(hook); }

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    WindowControls controls_;
    std::function<bool(UINT, WPARAM, LPARAM)> hook_;
    int ticks_ = 0;
    bool ok_ = false;
    UniqueWindow window_;
};

// Temporary folders, removed with the object.
class TempFolders {
public:
    TempFolders() = default;
    TempFolders(const TempFolders&) = delete;
    TempFolders& operator=(const TempFolders&) = delete;
    ~TempFolders();
    // A new empty folder, without a trailing separator.
    std::string make();

private:
    std::vector<std::filesystem::path> made_;
};

std::filesystem::path pathOf(const std::string& utf8);
void writeBytes(const std::string& path, const std::string& bytes);
std::optional<std::string> readBytes(const std::string& path);
// The fixture songs, copied beside the test program.
std::string fixture(const std::string& name);

}  // namespace melodane::win32::test
