/*
 * Registers the commands' keys with the key service, under ids that rise with each attempt, and
 * turns ids back into operations. ids_, failed_ and keys_ run parallel to kKeyCommands:
 * registerAll fills the first two from keys_, dispatch and the lookups read them, and releaseAll
 * clears them. Presses seen by a window go through windowKey, which uses the same ids with its own
 * record of held keys.
 */
#include "hotkeys/hot_keys.h"

#include <vector>

#include "hotkeys/key_names.h"

namespace melodane {

KeySet defaultKeys() {
    KeySet keys{};
    for (std::size_t i = 0; i < kKeyCommands.size(); ++i) keys[i] = kKeyCommands[i].defaultKey;
    return keys;
}

// Run releaseAll before a second call: ids_ is overwritten here, and an id lost that way can no
// longer be unregistered.
void HotKeys::registerAll() {
    std::vector<platform::KeyRequest> requests;
    for (std::size_t i = 0; i < kKeyCommands.size(); ++i) {
        // This test must match the one in the loop below, so that willRegister names exactly the
        // keys then attempted.
        if (!kKeyCommands[i].operation || keys_[i].none()) continue;
        requests.push_back({keys_[i], kKeyCommands[i].shortcutId, kKeyCommands[i].label});
    }
    service_.willRegister(requests);
    for (std::size_t i = 0; i < kKeyCommands.size(); ++i) {
        ids_[i] = 0;
        failed_[i] = false;
        if (!kKeyCommands[i].operation || keys_[i].none()) continue;
        const int id = nextId_++;
        if (repeatsWhileHeld(*kKeyCommands[i].operation)) service_.repeatWhileHeld(id);
        if (service_.registerKey(id, keys_[i])) {
            ids_[i] = id;
        } else {
            failed_[i] = true;
            if (log_ != nullptr) {
                logFailure(*log_, "hot key not registered", formatKey(keys_[i]),
                           service_.failureReason());
            }
        }
    }
}

void HotKeys::releaseAll() {
    for (int& id : ids_) {
        if (id != 0) service_.unregisterKey(id);
        id = 0;
    }
    failed_ = {};
    windowHeld_.releaseAll();  // their ids never come back
}

std::string HotKeys::takenKeys() const {
    // Arrows follow each other as today ("→←"); a named key stands apart ("F9 ←").
    std::string taken;
    bool lastWasArrow = false;
    for (std::size_t i = 0; i < kKeyCommands.size(); ++i) {
        if (!failed_[i]) continue;
        const std::string shown = shownKeyName(keys_[i]);
        // The two names differ only for an arrow without modifiers, so Ctrl+Right is spaced like a
        // named key.
        const bool arrow = shown != formatKey(keys_[i]);
        if (!taken.empty() && !(arrow && lastWasArrow)) taken += ' ';
        taken += shown;
        lastWasArrow = arrow;
    }
    return taken;
}

std::optional<Operation> HotKeys::dispatch(int id) const {
    // Only ids this program handed out are hot keys; 0 is the id of a key that failed.
    if (id < kFirstHotKeyId || id >= nextId_) return std::nullopt;
    for (std::size_t i = 0; i < kKeyCommands.size(); ++i) {
        if (ids_[i] == id) return kKeyCommands[i].operation;
    }
    return std::nullopt;
}

HotKeys::WindowKey HotKeys::windowKey(Key key, bool down, bool autoRepeat) {
    const int id = idOfKey(key);
    if (id == 0) return {};
    if (!down) {
        windowHeld_.release(id, autoRepeat);
        return {id, false};
    }
    const bool first = windowHeld_.press(id, autoRepeat);
    const auto operation = dispatch(id);
    // A repeat of a held volume key leaves `first` false but still runs; a repeat of Dip does not.
    return {id, first || (operation && repeatsWhileHeld(*operation))};
}

int HotKeys::idOf(Operation operation) const {
    for (std::size_t i = 0; i < kKeyCommands.size(); ++i) {
        if (kKeyCommands[i].operation == operation) return ids_[i];
    }
    return 0;
}

int HotKeys::idOfKey(Key key) const {
    if (key.none()) return 0;
    for (std::size_t i = 0; i < kKeyCommands.size(); ++i) {
        // Where two commands share a key, a row whose registration failed has id 0 and is passed
        // over.
        if (ids_[i] != 0 && keys_[i] == key) return ids_[i];
    }
    return 0;
}

}  // namespace melodane
