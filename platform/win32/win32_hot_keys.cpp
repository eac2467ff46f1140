#include "platform/win32/win32_hot_keys.h"

#include "platform/win32/utf.h"

namespace melodane::win32 {

UINT virtualKeyOf(platform::KeyCode code) {
    using platform::KeyCode;
    const auto from = [code](KeyCode first) {
        return static_cast<UINT>(static_cast<int>(code) - static_cast<int>(first));
    };
    if (code >= KeyCode::A && code <= KeyCode::Z) return 'A' + from(KeyCode::A);
    if (code >= KeyCode::Digit0 && code <= KeyCode::Digit9) return '0' + from(KeyCode::Digit0);
    if (code >= KeyCode::F1 && code <= KeyCode::F24) return VK_F1 + from(KeyCode::F1);
    if (code >= KeyCode::Numpad0 && code <= KeyCode::Numpad9)
        return VK_NUMPAD0 + from(KeyCode::Numpad0);
    switch (code) {
        case KeyCode::Right: return VK_RIGHT;
        case KeyCode::Left: return VK_LEFT;
        case KeyCode::Up: return VK_UP;
        case KeyCode::Down: return VK_DOWN;
        case KeyCode::PageUp: return VK_PRIOR;
        case KeyCode::PageDown: return VK_NEXT;
        case KeyCode::Home: return VK_HOME;
        case KeyCode::End: return VK_END;
        case KeyCode::Insert: return VK_INSERT;
        case KeyCode::Delete: return VK_DELETE;
        case KeyCode::Space: return VK_SPACE;
        case KeyCode::Enter: return VK_RETURN;
        case KeyCode::Escape: return VK_ESCAPE;
        case KeyCode::Tab: return VK_TAB;
        case KeyCode::Backspace: return VK_BACK;
        case KeyCode::MediaPlayPause: return VK_MEDIA_PLAY_PAUSE;
        case KeyCode::MediaStop: return VK_MEDIA_STOP;
        case KeyCode::MediaNext: return VK_MEDIA_NEXT_TRACK;
        case KeyCode::MediaPrevious: return VK_MEDIA_PREV_TRACK;
        default: return 0;
    }
}

UINT hotKeyModifiersOf(std::uint8_t modifiers) {
    UINT mods = 0;
    if ((modifiers & platform::kCtrl) != 0) mods |= MOD_CONTROL;
    if ((modifiers & platform::kAlt) != 0) mods |= MOD_ALT;
    if ((modifiers & platform::kShift) != 0) mods |= MOD_SHIFT;
    if ((modifiers & platform::kWin) != 0) mods |= MOD_WIN;
    return mods;
}

Win32HotKeys::~Win32HotKeys() {
    if (!held_.empty()) KillTimer(owner_, kReleaseTimerId);
    for (const auto& [id, key] : registered_) UnregisterHotKey(owner_, id);
}

bool Win32HotKeys::registerKey(int id, platform::Key key) {
    if (key.none()) return false;
    return registerVirtualKey(id, virtualKeyOf(key.code), hotKeyModifiersOf(key.modifiers));
}

bool Win32HotKeys::registerVirtualKey(int id, UINT virtualKey, UINT modifiers) {
    // MOD_NOREPEAT: a key held down runs its command once, where the system honours it.
    if (virtualKey == 0) {
        failureReason_ = "no such key";
        return false;
    }
    const UINT once = repeats(id) ? 0 : MOD_NOREPEAT;
    if (!RegisterHotKey(owner_, id, once | modifiers, virtualKey)) {
        failureReason_ = systemErrorText(GetLastError());  // 1409: another program holds it
        return false;
    }
    registered_[id] = virtualKey;
    return true;
}

void Win32HotKeys::unregisterKey(int id) {
    forgetRepeats(id);
    if (registered_.erase(id) == 0) return;
    UnregisterHotKey(owner_, id);
    if (!held_.isHeld(id)) return;
    held_.release(id);
    if (held_.empty()) KillTimer(owner_, kReleaseTimerId);
}

bool Win32HotKeys::takePress(int id, DWORD pressedAt) {
    if (!registered_.contains(id)) return true;  // not ours to judge
    if (repeats(id)) return true;
    // The key's own state decides: up now, a tap soon after the last press was released since,
    // however late the release watch's timer comes (Windows holds timer messages back while
    // posted ones wait, so a quick second press is handled before any timer could see the
    // release). A later press that finds it up may be a repeat that waited while the window
    // thread stood still: Wine 8.0 reads the X server's repeats and the release in one go.
    if (!isDown(registered_.at(id)) &&
        (!held_.isHeld(id) || pressedAt - ranAt_[id] < kFirstRepeatMs)) {
        held_.release(id);
    }
    const bool watching = !held_.empty();
    if (!held_.press(id)) return false;
    ranAt_[id] = pressedAt;
    if (!watching) SetTimer(owner_, kReleaseTimerId, kReleasePollMs, nullptr);
    return true;
}

bool Win32HotKeys::onTimer(UINT_PTR timerId) {
    if (timerId != kReleaseTimerId) return false;
    releaseUpKeys();
    return true;
}

bool Win32HotKeys::isDown(UINT virtualKey) {
    return (GetAsyncKeyState(static_cast<int>(virtualKey)) & 0x8000) != 0;
}

void Win32HotKeys::releaseUpKeys() {
    for (const auto& [id, virtualKey] : registered_) {
        if (held_.isHeld(id) && !isDown(virtualKey)) held_.release(id);
    }
    if (held_.empty()) KillTimer(owner_, kReleaseTimerId);
}

}  // namespace melodane::win32
