// The hot keys through RegisterHotKey on the main window.
#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "hotkeys/held_keys.h"
#include "platform/hot_key_service.h"

namespace melodane::win32 {

// The virtual-key code of a key this program registers; 0 for None.
UINT virtualKeyOf(platform::KeyCode code);
// RegisterHotKey's MOD_* flags of a key's modifiers.
UINT hotKeyModifiersOf(std::uint8_t modifiers);

// A key held down runs its command once, also where MOD_NOREPEAT is not honoured (Wine 8.0 repeats
// the hot key with the keyboard): after a press the key's id is held until the key is seen up,
// by a press that finds it up or by the release watch's timer. A press that finds the key down
// before any of them saw it up counts as a repeat, and so does one that finds it up but was
// pressed too long after the press that ran for a tap: the system may have repeated it before
// the release, and only the release watch, which runs once the presses before it are handled,
// tells.
class Win32HotKeys final : public platform::HotKeyService {
public:
    explicit Win32HotKeys(HWND owner = nullptr) : owner_(owner) {}
    Win32HotKeys(const Win32HotKeys&) = delete;
    Win32HotKeys& operator=(const Win32HotKeys&) = delete;
    ~Win32HotKeys() override;

    void attach(HWND owner) { owner_ = owner; }
    bool available() const override { return true; }  // every Windows desktop has them
    bool registerKey(int id, platform::Key key) override;
    // The same for any virtual-key code, with MOD_* flags.
    bool registerVirtualKey(int id, UINT virtualKey, UINT modifiers = 0);
    std::string failureReason() const override { return failureReason_; }
    void unregisterKey(int id) override;

    // For WM_HOTKEY, with its message time: true when the press is to run its command, false
    // for a key that has not been released since its last press.
    bool takePress(int id, DWORD pressedAt);
    // For WM_TIMER: true when it was the release watch's timer.
    bool onTimer(UINT_PTR timerId);
    bool isHeld(int id) const { return held_.isHeld(id); }

    // The owner's timer that watches held keys; the controls' timer has another id.
    static constexpr UINT_PTR kReleaseTimerId = 0x4D48;
    static constexpr UINT kReleasePollMs = 15;
    // No keyboard repeats a key sooner after its press (Windows' shortest delay; X servers wait
    // 660 ms unless told otherwise): a press within it that finds the key up was a new tap.
    static constexpr DWORD kFirstRepeatMs = 250;

private:
    void releaseUpKeys();
    static bool isDown(UINT virtualKey);

    HWND owner_;
    std::map<int, UINT> registered_;  // id -> virtual key
    HeldKeys held_;                   // by id
    std::map<int, DWORD> ranAt_;      // id -> message time of the press that last ran
    std::string failureReason_;
};

}  // namespace melodane::win32
