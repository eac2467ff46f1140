// The file search's wildcards: "*" stands for any run of characters, "?" for one.
#pragma once

#include <string_view>

namespace melodane {

enum class LetterCase {
    Exact,       // characters compare as they are (a caller that has folded both already)
    IgnoreAscii  // A..Z equal a..z
};

// True when the whole of `name` matches `pattern`. On UTF-8 a "?" stands for one byte.
bool matchesWildcard(std::string_view name, std::string_view pattern, LetterCase letters);
bool matchesWildcard(std::wstring_view name, std::wstring_view pattern, LetterCase letters);

}  // namespace melodane
