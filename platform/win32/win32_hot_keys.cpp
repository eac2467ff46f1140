#include "platform/win32/win32_hot_keys.h"

namespace melodane::win32 {

Win32HotKeys::~Win32HotKeys() {
    for (int id : registered_) UnregisterHotKey(owner_, id);
}

UINT virtualKeyOf(platform::ArrowKey key) {
    switch (key) {
        case platform::ArrowKey::Right: return VK_RIGHT;
        case platform::ArrowKey::Left: return VK_LEFT;
        case platform::ArrowKey::Up: return VK_UP;
        case platform::ArrowKey::Down: return VK_DOWN;
    }
    return 0;
}

bool Win32HotKeys::registerKey(int id, platform::ArrowKey key) {
    // MOD_NOREPEAT: a key held down runs its command once.
    if (!RegisterHotKey(owner_, id, MOD_NOREPEAT, virtualKeyOf(key))) return false;
    registered_.insert(id);
    return true;
}

void Win32HotKeys::unregisterKey(int id) {
    if (registered_.erase(id) > 0) UnregisterHotKey(owner_, id);
}

}  // namespace melodane::win32
