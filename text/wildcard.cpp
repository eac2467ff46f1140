/*
 * Matches a whole name against a pattern in one loop for narrow and wide text, going back to the
 * latest star whenever a later character fails.
 */
#include "text/wildcard.h"

#include "text/ascii.h"

namespace melodane {

namespace {

template <typename Char>
Char folded(Char c, LetterCase letters) {
    return letters == LetterCase::IgnoreAscii ? asciiLower(c) : c;
}

template <typename Char>
bool matches(std::basic_string_view<Char> name, std::basic_string_view<Char> pattern,
             LetterCase letters) {
    // One point to come back to, after the last "*": linear enough for file names.
    constexpr auto npos = std::basic_string_view<Char>::npos;
    std::size_t n = 0, p = 0, starP = npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == Char('*')) {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == Char('?') ||
                    folded(pattern[p], letters) == folded(name[n], letters))) {
            ++p;
            ++n;
        } else if (starP != npos) {
            // Lets the star take one more character and tries again behind it. For "aab" and
            // "*ab", the second "a" fails against "b", so the star takes the first "a" and "ab"
            // then fits.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == Char('*')) ++p;
    // The name is used up, so anything left but stars means no match.
    return p == pattern.size();
}

}  // namespace

bool matchesWildcard(std::string_view name, std::string_view pattern, LetterCase letters) {
    return matches(name, pattern, letters);
}

bool matchesWildcard(std::wstring_view name, std::wstring_view pattern, LetterCase letters) {
    return matches(name, pattern, letters);
}

}  // namespace melodane
