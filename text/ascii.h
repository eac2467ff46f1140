// ASCII rules that several layers share: the song pattern and the sort keys fold letters this
// way, and nothing else of the text is touched. Keys and names fold as text/case_fold.h says.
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

}  // namespace melodane
