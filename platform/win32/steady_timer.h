// The one-second timer of the main window, and the steady clock of the Windows program; when
// the timer ticks, also while a song plays, is window/tick_timer.h's rule.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>

#include "platform/clock.h"
#include "platform/controls.h"
#include "window/tick_timer.h"

namespace melodane::win32 {

class SteadyClock final : public platform::Clock {
public:
    long long nowMs() const override { return static_cast<long long>(GetTickCount64()); }
};

// A one-shot SetTimer re-armed on every tick for the next whole period since arming, so that
// the delays of the message queue never add up.
class SteadyTimer final : public platform::Timer {
public:
    void attach(HWND owner, UINT_PTR id) {
        owner_ = owner;
        id_ = id;
    }
    int interval() const override { return rule_.interval(); }
    void setInterval(int milliseconds) override;
    // WM_TIMER with this timer's id: true when it is a tick.
    bool onTimerMessage();

    // Asked at every wake-up: a position while a song plays, nothing otherwise.
    std::function<std::optional<AudioPosition>()> audioClock;

private:
    void armForNextTick();
    HWND owner_ = nullptr;
    UINT_PTR id_ = 0;
    SoundTickTimer rule_;
};

}  // namespace melodane::win32
