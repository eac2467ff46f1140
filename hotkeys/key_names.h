// The keys by the names the operator writes in the settings file, e.g. "Ctrl+Alt+F9".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/hot_key_service.h"

namespace melodane {

using platform::Key;
using platform::KeyCode;

// The name of a key code without modifiers ("F9", "PageUp", "Numpad3"); "" for None.
std::string_view keyCodeName(KeyCode code);

// A value of the settings file: modifiers (Ctrl+ Alt+ Shift+ Win+, each once, in any order)
// before one key name, letters of the names in any case, blanks around the parts ignored. An
// empty or blank value is Key{} (no key); anything else that names no key is nothing.
std::optional<Key> parseKey(std::string_view text);

// The value that parseKey reads back as the same key: modifiers in the order Ctrl, Alt, Shift,
// Win, then the key's name; "" for no key.
std::string formatKey(Key key);

// What the status line calls the key: a bare arrow by its arrow ("→"), any other by its name.
std::string shownKeyName(Key key);

}  // namespace melodane
