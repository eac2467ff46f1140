// ASCII rules that several layers share: the file names, the settings file's keys and the key
// names all compare letters this way, and nothing else of the text is touched.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace melodane {

// A..Z to a..z; every other character, a byte of UTF-8 too, stays as it is.
template <typename Char>
constexpr Char asciiLower(Char c) {
    return c >= Char('A') && c <= Char('Z') ? static_cast<Char>(c - Char('A') + Char('a')) : c;
}

inline std::string asciiLowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = asciiLower(c);
    return out;
}

// True when the two are the same but for the case of ASCII letters: the profile functions'
// rule for keys and sections.
constexpr bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    }
    return true;
}

}  // namespace melodane
