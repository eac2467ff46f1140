#pragma once

#include <string_view>

namespace melodane {

// The song list's order, as a file manager shows names: ASCII letters compared without regard
// to case, runs of digits compared as numbers ("2 Einzug.mp3" before "10 Auszug.mp3"), every
// other byte by its value, so UTF-8 names fall in code-point order. Names that differ only in
// case or leading zeros still get a fixed order, so the order is total.
int naturalCompare(std::string_view a, std::string_view b);

inline bool naturalLess(std::string_view a, std::string_view b) { return naturalCompare(a, b) < 0; }

}  // namespace melodane
