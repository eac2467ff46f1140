// The media player of the Windows program: the shared sound engine (libmpg123) playing through
// the WASAPI output. The engine's news from its threads reach the window thread as one posted
// message, and its events are raised from handleMessage, on that window's thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/media_player.h"
#include "platform/sound/sound_engine.h"
#include "platform/win32/wasapi_output.h"

namespace melodane::win32 {

class Win32Player final : public platform::MediaPlayer {
public:
    Win32Player();
    Win32Player(const Win32Player&) = delete;
    Win32Player& operator=(const Win32Player&) = delete;
    ~Win32Player() override;

    // The engine's news go to `window` from now on.
    void setEvents(HWND window, std::function<void()> songEnded,
                   std::function<void()> problemChanged, std::function<void()> fadeEnded = {},
                   std::function<void()> lengthKnown = {});
    // For the window procedure: true when the message was the player's.
    bool handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    bool open(const std::string& path) override { return engine_.open(path); }
    bool play(long long fromMs) override { return engine_.play(fromMs); }
    bool pauseToggle() override { return engine_.pauseToggle(); }
    bool stop() override { return engine_.stop(); }
    State state() override { return engine_.state(); }
    int lengthSeconds() override { return engine_.lengthSeconds(); }
    Problem problem() const override { return engine_.problem(); }
    std::string failureReason() const override { return engine_.failureReason(); }
    bool fadeOut(int ms) override { return engine_.fadeOut(ms); }
    std::vector<std::string> outputs() override { return engine_.outputs(); }
    void setOutput(const std::string& name) override { engine_.setOutput(name); }

    sound::SoundEngine& engine() { return engine_; }

private:
    std::atomic<HWND> window_{nullptr};
    WasapiOutput output_;
    sound::SoundEngine engine_;
};

}  // namespace melodane::win32
