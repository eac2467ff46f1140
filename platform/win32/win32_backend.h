// Every platform service of the Windows program, owned in one place, in the order they must go
// away: the window before the hot keys and the player it reports to.
#pragma once

#include "app/app.h"
#include "platform/lengths/song_length_reader.h"
#include "platform/loudness/song_analysis_reader.h"
#include "platform/platform.h"
#include "platform/win32/display_window.h"
#include "platform/win32/main_window.h"
#include "platform/win32/show_check_window.h"
#include "platform/win32/steady_timer.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_hot_keys.h"
#include "platform/win32/win32_player.h"
#include "platform/win32/win32_settings_store.h"

namespace melodane::win32 {

// The log through OutputDebugStringW, which DebugView or a debugger shows: a window program
// has no console.
class DebugStringLog final : public platform::Log {
public:
    explicit DebugStringLog(bool enabled) : enabled_(enabled) {}
    bool enabled() const override { return enabled_; }
    void writeLine(const std::string& line) override;

private:
    bool enabled_;
};

// MELODANE_LOG from the process's environment, read as the W functions give it.
bool logWantedByEnvironment();

class Win32Backend {
public:
    // The songs of `folder` (full, without a trailing separator).
    explicit Win32Backend(const std::wstring& folder = moduleFolder());
    Win32Backend(const Win32Backend&) = delete;
    Win32Backend& operator=(const Win32Backend&) = delete;

    platform::Platform& platform() { return platform_; }
    MainWindow& window() { return window_; }
    sound::SoundEngine& player() { return player_.engine(); }
    Win32FileSystem& files() { return files_; }
    Win32SettingsStore& settings() { return settings_; }
    Win32HotKeys& hotKeys() { return hotKeys_; }
    DisplayWindow& display() { return display_; }

    // Shows the window, raises its created event, runs the message loop while the window is
    // open and raises the destroying event once. The exit code.
    int run(App& app, int showCommand);

private:
    Win32Player player_;
    Win32FileSystem files_;
    Win32SettingsStore settings_;
    Win32HotKeys hotKeys_;
    SteadyClock clock_;
    MainWindow window_{player_, hotKeys_};
    DisplayWindow display_;
    // Goes before the window its wake-ups are posted to.
    lengths::SongLengthReader lengths_;
    loudness::SongAnalysisReader analyses_;
    ShowCheckWindow showCheck_;
    DebugStringLog log_{logWantedByEnvironment()};
    platform::Platform platform_;
};

}  // namespace melodane::win32
