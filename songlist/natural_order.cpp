#include "songlist/natural_order.h"

#include <algorithm>
#include <cstddef>

#include "text/ascii.h"

namespace melodane {

namespace {

// The length of the digit at `i`, 0 where none is: an ASCII digit, or a full-width one
// (U+FF10..U+FF19, EF BC 90..99), which a Chinese input method types.
std::size_t digitAt(std::string_view s, std::size_t i) {
    if (i >= s.size()) return 0;
    const auto c = static_cast<unsigned char>(s[i]);
    if (c >= '0' && c <= '9') return 1;
    if (c == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBC) {
        const auto last = static_cast<unsigned char>(s[i + 2]);
        if (last >= 0x90 && last <= 0x99) return 3;
    }
    return 0;
}

// The digit's value as its ASCII character.
char digitValue(std::string_view s, std::size_t i) {
    return s[i] == '\xEF' ? static_cast<char>('0' + (static_cast<unsigned char>(s[i + 2]) - 0x90))
                          : s[i];
}

// The digit run from `i`: where it ends, and its value as ASCII digits without leading zeros.
struct DigitRun {
    std::size_t end;
    std::size_t zeros;  // leading zeros, however written
    std::string value;
};

DigitRun digitRun(std::string_view s, std::size_t i) {
    DigitRun run{i, 0, {}};
    while (const std::size_t n = digitAt(s, run.end)) {
        const char v = digitValue(s, run.end);
        if (v == '0' && run.value.empty()) {
            ++run.zeros;
        } else {
            run.value += v;
        }
        run.end += n;
    }
    return run;
}

int sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

int naturalCompare(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    int tieBreak = 0;  // first difference that the folded comparison ignores
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        if (digitAt(a, i) != 0 && digitAt(b, j) != 0) {
            const DigitRun ra = digitRun(a, i);
            const DigitRun rb = digitRun(b, j);
            // Without leading zeros, the longer run is the larger number.
            if (ra.value.size() != rb.value.size())
                return ra.value.size() < rb.value.size() ? -1 : 1;
            const int digits = ra.value.compare(rb.value);
            if (digits != 0) return sign(digits);
            if (tieBreak == 0 && ra.zeros != rb.zeros) tieBreak = ra.zeros < rb.zeros ? -1 : 1;
            // The same number written in other digits ("２" and "2"): still a fixed order.
            if (tieBreak == 0)
                tieBreak = sign(a.substr(i, ra.end - i).compare(b.substr(j, rb.end - j)));
            i = ra.end;
            j = rb.end;
            continue;
        }
        // A full-width digit meets other text as the ASCII digit it stands for.
        const std::size_t na = std::max<std::size_t>(digitAt(a, i), 1);
        const std::size_t nb = std::max<std::size_t>(digitAt(b, j), 1);
        const auto fa = static_cast<unsigned char>(asciiLower(na == 1 ? a[i] : digitValue(a, i)));
        const auto fb = static_cast<unsigned char>(asciiLower(nb == 1 ? b[j] : digitValue(b, j)));
        if (fa != fb) return fa < fb ? -1 : 1;
        if (tieBreak == 0 && ca != cb) tieBreak = ca < cb ? -1 : 1;
        i += na;
        j += nb;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return tieBreak;
}

}  // namespace melodane

namespace melodane {

namespace {

// Zero ends a text's key: a key of the collator that holds one is escaped, order kept.
void appendEscaped(std::string& out, std::string_view key) {
    while (!key.empty() && key.back() == '\0') key.remove_suffix(1);
    for (const char c : key) {
        if (c == '\0' || c == '\1') {
            out += '\1';
            out += static_cast<char>(c + 1);
        } else {
            out += c;
        }
    }
}

}  // namespace

std::string naturalKey(std::string_view name, const platform::Collator& collator) {
    // Text, number, text, ...: each text with a "0" standing for the number that follows it,
    // so that the collator decides what a number meets ("a.mp3" before "a1.mp3" where the
    // locale puts punctuation first); the number itself then by its value.
    std::string key;
    key.reserve(name.size() * 2 + 8);
    std::string text;
    std::size_t i = 0;
    while (true) {
        std::size_t end = i;
        while (end < name.size() && digitAt(name, end) == 0) ++end;
        text.assign(name.substr(i, end - i));
        const bool numberFollows = end < name.size();
        if (numberFollows) text += '0';
        appendEscaped(key, collator.sortKey(text));
        key += '\0';
        if (!numberFollows) break;
        const DigitRun run = digitRun(name, end);
        // Without leading zeros, the longer run is the larger number.
        const std::size_t digits = std::min<std::size_t>(run.value.size(), 0xFFFF);
        key += static_cast<char>(digits >> 8);
        key += static_cast<char>(digits & 0xFF);
        key += run.value;
        i = run.end;
    }
    return key;
}

int naturalCompare(const KeyedName& a, const KeyedName& b) {
    const int byKey = a.key.compare(b.key);
    if (byKey != 0) return sign(byKey);
    return naturalCompare(a.name, b.name);
}

}  // namespace melodane
