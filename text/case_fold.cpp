/*
 * Folds UTF-8 text to simple upper case so that names can be compared without regard to case.
 * Bytes go one at a time through the decoder; each finished character is looked up in a table of
 * runs and encoded again, while malformed bytes are copied unchanged. Comparison folds both sides,
 * with a shortcut for pure ASCII.
 */
#include "text/case_fold.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "text/utf8.h"

namespace melodane {

namespace {

// A run with first 0x101, stride 2 and delta -1 would take 0x103 to 0x102 and leave 0x102 itself
// alone.
struct CaseRun {
    std::uint16_t first;
    std::uint16_t last;
    std::uint16_t stride;  // 1 for a range, 2 where upper and lower cases alternate
    std::int32_t delta;
};

// The runs must stay sorted by their last character and must not overlap, as simpleUpper searches
// them by halving.
constexpr CaseRun kRuns[] = {
#include "text/upper_case_table.inc"
};

// É, U+00C9, becomes 0xC0 | 3 and 0x80 | 9, the bytes C3 89.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

char32_t simpleUpper(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - ('a' - 'A');
    // The table's bounds are 16 bits wide, so characters above U+FFFF cannot be in it.
    if (c < 0x80 || c > 0xFFFF) return c;
    // The first run that ends at or after c is the only one that can hold it.
    const auto* run = std::lower_bound(std::begin(kRuns), std::end(kRuns), c,
                                       [](const CaseRun& r, char32_t v) { return r.last < v; });
    // c may still lie in the gap before the run, or between two steps of its stride.
    if (run == std::end(kRuns) || c < run->first || (c - run->first) % run->stride != 0) return c;
    return static_cast<char32_t>(static_cast<std::int32_t>(c) + run->delta);
}

std::string caseFolded(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    Utf8Decoder decoder;
    std::size_t start = 0;  // of the sequence the decoder is in
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        switch (decoder.feed(static_cast<unsigned char>(utf8[i]))) {
            case Utf8Decoder::Step::CodePoint:
                appendUtf8(out, simpleUpper(decoder.codePoint()));
                start = i + 1;
                break;
            case Utf8Decoder::Step::More: break;
            case Utf8Decoder::Step::Invalid:
                out.append(utf8.substr(start, i + 1 - start));
                start = i + 1;
                break;
        }
    }
    // Keeps a sequence cut short at the end; after a complete one, start equals the size and this
    // adds nothing.
    out.append(utf8.substr(start));
    return out;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    // ASCII alone, the common case, needs no copies.
    const auto ascii = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    };
    if (ascii(a) && ascii(b)) {
        // The sizes must be compared first, as std::equal reads as many characters of b as a has.
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return simpleUpper(static_cast<unsigned char>(x)) ==
                          simpleUpper(static_cast<unsigned char>(y));
               });
    }
    return caseFolded(a) == caseFolded(b);
}

}  // namespace melodane
