// Every platform service of the Linux program, owned in one place, in the order they must go
// away: the hot keys and the player before the window.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "app/app.h"
#include "platform/lengths/song_length_reader.h"
#include "platform/linux/display_window.h"
#include "platform/linux/linux_file_system.h"
#include "platform/linux/linux_hot_keys.h"
#include "platform/linux/linux_player.h"
#include "platform/linux/linux_settings_store.h"
#include "platform/linux/main_window.h"
#include "platform/linux/show_check_window.h"
#include "platform/linux/steady_timer.h"
#include "platform/loudness/song_analysis_reader.h"
#include "platform/platform.h"

namespace melodane::linux_backend {

// "xcb": key grabs; "wayland...": the portal; anything else: none.
std::unique_ptr<LinuxHotKeys> hotKeysFor(std::string_view qtPlatform);

// The log on stderr, where a terminal or a journal keeps it.
class StderrLog final : public platform::Log {
public:
    explicit StderrLog(bool enabled) : enabled_(enabled) {}
    bool enabled() const override { return enabled_; }
    void writeLine(const std::string& line) override { std::fprintf(stderr, "%s\n", line.c_str()); }

private:
    bool enabled_;
};

// Needs a QApplication.
class LinuxBackend {
public:
    // Without `hotKeys`, the service that suits the Qt platform the window runs on.
    explicit LinuxBackend(std::string runDirectory, std::unique_ptr<LinuxHotKeys> hotKeys = {});
    ~LinuxBackend();
    LinuxBackend(const LinuxBackend&) = delete;
    LinuxBackend& operator=(const LinuxBackend&) = delete;

    platform::Platform& platform() { return platform_; }
    MainWindow& window() { return window_; }
    sound::SoundEngine& player() { return player_.engine(); }
    LinuxFileSystem& files() { return files_; }
    LinuxSettingsStore& settings() { return settings_; }
    LinuxHotKeys& hotKeys() { return *hotKeys_; }
    DisplayWindow& display() { return display_; }
    loudness::SongAnalysisReader& analyses() { return analyses_; }
    ShowCheckWindow& showCheck() { return showCheck_; }

    // Shows the window, raises its created event, runs the message loop while the window is
    // open and raises the destroying event once. The exit code.
    int run(App& app);

private:
    MainWindow window_;
    LinuxPlayer player_;
    LinuxFileSystem files_;
    LinuxSettingsStore settings_;
    std::unique_ptr<LinuxHotKeys> hotKeys_;
    SteadyClock clock_;
    DisplayWindow display_;
    // Before the display goes: the worker's wake-ups are queued on it.
    lengths::SongLengthReader lengths_;
    loudness::SongAnalysisReader analyses_;
    ShowCheckWindow showCheck_;
    App* app_ = nullptr;
    StderrLog log_;
    platform::Platform platform_;
};

}  // namespace melodane::linux_backend
