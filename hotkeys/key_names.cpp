/*
 * Translates between text and Key values through one table of names indexed by KeyCode. parseKey
 * takes modifiers off the front one at a time and looks up the rest in the table; formatKey joins
 * the same names in a fixed order, so what it writes for a named key parses back to that key.
 * shownKeyName swaps bare arrows for symbols, which parseKey does not read.
 */
#include "hotkeys/key_names.h"

#include <array>

#include "text/case_fold.h"

namespace melodane {

namespace {

// Indexed by KeyCode; the runs are spelled out by kRuns below.
constexpr std::array<std::string_view, platform::kLastKeyCode + 1> kNames = [] {
    // Filled at compile time: a code given no name keeps an empty view, and an index past
    // kLastKeyCode would not compile.
    std::array<std::string_view, platform::kLastKeyCode + 1> names{};
    constexpr std::string_view kLetters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                                             "J", "K", "L", "M", "N", "O", "P", "Q", "R",
                                             "S", "T", "U", "V", "W", "X", "Y", "Z"};
    constexpr std::string_view kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    constexpr std::string_view kFunctions[] = {
        "F1",  "F2",  "F3",  "F4",  "F5",  "F6",  "F7",  "F8",  "F9",  "F10", "F11", "F12",
        "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24"};
    constexpr std::string_view kNumpad[] = {"Numpad0", "Numpad1", "Numpad2", "Numpad3", "Numpad4",
                                            "Numpad5", "Numpad6", "Numpad7", "Numpad8", "Numpad9"};
    const auto at = [](KeyCode code) { return static_cast<std::size_t>(code); };
    // Each run relies on its codes being consecutive in KeyCode: Digit0 + 7 must be the code of
    // "7".
    for (std::size_t i = 0; i < 26; ++i) names[at(KeyCode::A) + i] = kLetters[i];
    for (std::size_t i = 0; i < 10; ++i) names[at(KeyCode::Digit0) + i] = kDigits[i];
    for (std::size_t i = 0; i < 24; ++i) names[at(KeyCode::F1) + i] = kFunctions[i];
    for (std::size_t i = 0; i < 10; ++i) names[at(KeyCode::Numpad0) + i] = kNumpad[i];
    names[at(KeyCode::Left)] = "Left";
    names[at(KeyCode::Right)] = "Right";
    names[at(KeyCode::Up)] = "Up";
    names[at(KeyCode::Down)] = "Down";
    names[at(KeyCode::PageUp)] = "PageUp";
    names[at(KeyCode::PageDown)] = "PageDown";
    names[at(KeyCode::Home)] = "Home";
    names[at(KeyCode::End)] = "End";
    names[at(KeyCode::Insert)] = "Insert";
    names[at(KeyCode::Delete)] = "Delete";
    names[at(KeyCode::Space)] = "Space";
    names[at(KeyCode::Enter)] = "Enter";
    names[at(KeyCode::Escape)] = "Escape";
    names[at(KeyCode::Tab)] = "Tab";
    names[at(KeyCode::Backspace)] = "Backspace";
    names[at(KeyCode::MediaPlayPause)] = "MediaPlayPause";
    names[at(KeyCode::MediaStop)] = "MediaStop";
    names[at(KeyCode::MediaNext)] = "MediaNext";
    names[at(KeyCode::MediaPrevious)] = "MediaPrevious";
    return names;
}();

struct ModifierName {
    std::uint8_t bit;
    std::string_view name;
};
// formatKey writes modifiers in this order, whatever order was typed: "shift+ctrl+a" comes back as
// "Ctrl+Shift+A".
constexpr ModifierName kModifiers[] = {
    {platform::kCtrl, "Ctrl"},
    {platform::kAlt, "Alt"},
    {platform::kShift, "Shift"},
    {platform::kWin, "Win"},
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::optional<KeyCode> codeNamed(std::string_view name) {
    // Starts at 1, so code 0 is never found by name.
    for (std::size_t i = 1; i < kNames.size(); ++i) {
        if (sameIgnoringCase(kNames[i], name)) return static_cast<KeyCode>(i);
    }
    return std::nullopt;
}

}  // namespace

std::string_view keyCodeName(KeyCode code) {
    const auto i = static_cast<std::size_t>(code);
    // A code past the table gets an empty name instead of a read out of bounds.
    return i < kNames.size() ? kNames[i] : std::string_view();
}

std::optional<Key> parseKey(std::string_view text) {
    text = trimmed(text);
    // Blank text reads as an empty Key{}, distinct from nullopt, which reports text that names no
    // key.
    if (text.empty()) return Key{};
    std::uint8_t modifiers = 0;
    // For "ctrl + F5" the first round finds "ctrl", sets kCtrl and leaves "F5", which has no plus
    // and ends the loop.
    for (std::size_t plus = text.find('+'); plus != std::string_view::npos; plus = text.find('+')) {
        const std::string_view part = trimmed(text.substr(0, plus));
        // "Ctrl++" and a lone "+" name no key: a plus sign is not in the vocabulary.
        const ModifierName* found = nullptr;
        for (const auto& m : kModifiers) {
            if (sameIgnoringCase(m.name, part)) found = &m;
        }
        // A modifier given twice, as in "Ctrl+Ctrl+A", is refused just like an unknown one.
        if (found == nullptr || (modifiers & found->bit) != 0) return std::nullopt;
        modifiers = static_cast<std::uint8_t>(modifiers | found->bit);
        text = trimmed(text.substr(plus + 1));
    }
    // What is left must name a key, so "Ctrl" alone fails here.
    const auto code = codeNamed(text);
    if (!code) return std::nullopt;
    return Key{*code, modifiers};
}

std::string formatKey(Key key) {
    if (key.none()) return {};
    std::string out;
    for (const auto& m : kModifiers) {
        if ((key.modifiers & m.bit) != 0) {
            out += m.name;
            out += '+';
        }
    }
    out += keyCodeName(key.code);
    return out;
}

// HotKeys::takenKeys recognises an arrow by this result differing from formatKey's, so another
// symbol added here would also be joined without a space.
std::string shownKeyName(Key key) {
    if (key.modifiers == 0) {
        switch (key.code) {
            case KeyCode::Right: return "→";
            case KeyCode::Left: return "←";
            case KeyCode::Up: return "↑";
            case KeyCode::Down: return "↓";
            default: break;
        }
    }
    return formatKey(key);
}

}  // namespace melodane
