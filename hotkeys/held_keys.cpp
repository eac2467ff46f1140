/*
 * A key counts as newly pressed only if inserting it changes the set.
 */
#include "hotkeys/held_keys.h"

namespace melodane {

bool HeldKeys::press(int key, bool autoRepeat) {
    if (autoRepeat) return false;
    return down_.insert(key).second;
}

void HeldKeys::release(int key, bool autoRepeat) {
    if (!autoRepeat) down_.erase(key);
}

}  // namespace melodane
