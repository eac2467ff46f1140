// The media player of the Windows program: the shared sound engine (libmpg123) playing through
// the WASAPI output. The engine's news from its threads reach the window thread as one posted
// message, and its events are raised from handleMessage, on that window's thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>

#include "platform/sound/sound_engine.h"
#include "platform/win32/wasapi_output.h"

namespace melodane::win32 {

class Win32Player {
public:
    Win32Player();
    Win32Player(const Win32Player&) = delete;
    Win32Player& operator=(const Win32Player&) = delete;
    ~Win32Player();

    // The engine's news go to `window` from now on.
    void setEvents(HWND window, std::function<void()> songEnded,
                   std::function<void()> problemChanged, std::function<void()> fadeEnded = {},
                   std::function<void()> lengthKnown = {});
    // For the window procedure: true when the message was the player's.
    bool handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    sound::SoundEngine& engine() { return engine_; }

private:
    std::atomic<HWND> window_{nullptr};
    WasapiOutput output_;
    sound::SoundEngine engine_;
};

}  // namespace melodane::win32
