#include "hotkeys/hot_keys.h"

namespace melodane {

void HotKeys::registerAll() {
    for (const auto& binding : kHotKeyBindings) {
        const int id = nextId_++;
        ids_[static_cast<int>(binding.key)] = service_.registerKey(id, binding.virtualKey) ? id : 0;
    }
}

void HotKeys::releaseAll() {
    for (int& id : ids_) {
        if (id != 0) service_.unregisterKey(id);
        id = 0;
    }
}

std::string HotKeys::takenKeys() const {
    std::string taken;
    for (const auto& binding : kHotKeyBindings) {
        if (ids_[static_cast<int>(binding.key)] == 0) taken += binding.arrow;
    }
    return taken;
}

std::optional<Operation> HotKeys::dispatch(int id) const {
    // Only ids this program handed out are hot keys; 0 is the id of a key that failed.
    if (id < kFirstHotKeyId || id >= nextId_) return std::nullopt;
    for (const auto& binding : kHotKeyBindings) {
        if (ids_[static_cast<int>(binding.key)] == id) return binding.operation;
    }
    return std::nullopt;
}

}  // namespace melodane
