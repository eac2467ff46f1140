#include "platform/win32/win32_hot_keys.h"

namespace melodane::win32 {

UINT virtualKeyOf(platform::ArrowKey key) {
    switch (key) {
        case platform::ArrowKey::Right: return VK_RIGHT;
        case platform::ArrowKey::Left: return VK_LEFT;
        case platform::ArrowKey::Up: return VK_UP;
        case platform::ArrowKey::Down: return VK_DOWN;
    }
    return 0;
}

Win32HotKeys::~Win32HotKeys() {
    if (!held_.empty()) KillTimer(owner_, kReleaseTimerId);
    for (const auto& [id, key] : registered_) UnregisterHotKey(owner_, id);
}

bool Win32HotKeys::registerKey(int id, platform::ArrowKey key) {
    return registerVirtualKey(id, virtualKeyOf(key));
}

bool Win32HotKeys::registerVirtualKey(int id, UINT virtualKey) {
    // MOD_NOREPEAT: a key held down runs its command once, where the system honours it.
    if (!RegisterHotKey(owner_, id, MOD_NOREPEAT, virtualKey)) return false;
    registered_[id] = virtualKey;
    return true;
}

void Win32HotKeys::unregisterKey(int id) {
    if (registered_.erase(id) == 0) return;
    UnregisterHotKey(owner_, id);
    if (held_.erase(id) > 0 && held_.empty()) KillTimer(owner_, kReleaseTimerId);
}

bool Win32HotKeys::takePress(int id) {
    if (!registered_.contains(id)) return true;  // not ours to judge
    // The key's own state decides: up now, it was released since its last press, however
    // late the release watch's timer comes (Windows holds timer messages back while posted
    // ones wait, so a quick second press is handled before any timer could see the release).
    if (held_.contains(id) && isDown(registered_.at(id))) return false;
    held_.insert(id);
    if (held_.size() == 1) SetTimer(owner_, kReleaseTimerId, kReleasePollMs, nullptr);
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
    std::erase_if(held_, [this](int id) {
        const auto key = registered_.find(id);
        return key == registered_.end() || !isDown(key->second);
    });
    if (held_.empty()) KillTimer(owner_, kReleaseTimerId);
}

}  // namespace melodane::win32
