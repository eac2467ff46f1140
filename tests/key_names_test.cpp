// The keys' names in the settings file, read and written by one function pair.
#include "hotkeys/key_names.h"

#include <gtest/gtest.h>

namespace melodane {
namespace {

using platform::kAlt;
using platform::kCtrl;
using platform::kShift;
using platform::kWin;

TEST(KeyNames, EveryKeyWithAnyModifiersReadsBackAsItself) {
    const std::uint8_t modifierSets[] = {0, kCtrl, kAlt | kShift, kWin,
                                         kCtrl | kAlt | kShift | kWin};
    // Code 0 is left out; the last code is included, so a key added to the range without a name or
    // a way to be parsed fails here.
    for (int c = 1; c <= platform::kLastKeyCode; ++c) {
        const auto code = static_cast<KeyCode>(c);
        ASSERT_FALSE(keyCodeName(code).empty()) << c;
        for (const std::uint8_t mods : modifierSets) {
            const Key key(code, mods);
            const std::string text = formatKey(key);
            EXPECT_EQ(parseKey(text), key) << text;
        }
    }
}

TEST(KeyNames, TheOperatorsSpellingsAreRead) {
    struct Case {
        const char* text;
        Key key;
    };
    // Case, the order of the modifiers and blanks around the parts do not matter. Empty or blank
    // text gives Key(), a valid answer meaning no key, unlike the std::nullopt of unreadable text.
    const Case cases[] = {
        {"F9", KeyCode::F9},
        {"f24", KeyCode::F24},
        {"Right", KeyCode::Right},
        {"0", KeyCode::Digit0},
        {"q", KeyCode::Q},
        {"pageup", KeyCode::PageUp},
        {"Ctrl+Alt+Delete", Key(KeyCode::Delete, kCtrl | kAlt)},
        {"Win+Shift+Ctrl+Alt+A", Key(KeyCode::A, kCtrl | kAlt | kShift | kWin)},
        {" Shift + PageDown ", Key(KeyCode::PageDown, kShift)},
        {"CTRL+numpad7", Key(KeyCode::Numpad7, kCtrl)},
        {"MediaPlayPause", KeyCode::MediaPlayPause},
        {"", Key()},
        {"   ", Key()},
    };
    for (const auto& c : cases) EXPECT_EQ(parseKey(c.text), c.key) << c.text;
    // The modifiers come out in a fixed order, however they were combined.
    EXPECT_EQ(formatKey(Key(KeyCode::Home, kWin | kShift | kCtrl)), "Ctrl+Shift+Win+Home");
}

TEST(KeyNames, AnythingElseNamesNoKey) {
    // Modifiers need exactly one key after them and may not repeat. Digit0 fails because that
    // key's name is plain 0, and the last entry starts with a full-width F.
    for (const char* text :
         {"F0",          "F25",    "Numpad10", "Ctrl+",     "+F9",     "Ctrl++", "+", "Ctrl",
          "Ctrl+Ctrl+A", "A+B",    "Ctrl+F9+", "AltGr+A",   "Super+A", "F9 F10", "→", "Enter;",
          "Ctrl-A",      "Digit0", "None",     "MediaPlay", "F\t9",    "Ｆ9"}) {
        EXPECT_EQ(parseKey(text), std::nullopt) << text;
    }
}

TEST(KeyNames, TheStatusLineShowsBareArrowsAsArrows) {
    // The arrow is for display: parseKey does not read arrow signs, and with a modifier the
    // written name is kept.
    EXPECT_EQ(shownKeyName(KeyCode::Up), "↑");
    EXPECT_EQ(shownKeyName(Key(KeyCode::Up, kAlt)), "Alt+Up");
    EXPECT_EQ(shownKeyName(KeyCode::Numpad8), "Numpad8");
}

}  // namespace
}  // namespace melodane
