#include "songlist/natural_order.h"

#include <algorithm>
#include <cstddef>

#include "text/ascii.h"

namespace melodane {

namespace {

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

int sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

int naturalCompare(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    int tieBreak = 0;  // first difference that the folded comparison ignores
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        if (isDigit(ca) && isDigit(cb)) {
            std::size_t za = i;
            std::size_t zb = j;
            while (za < a.size() && a[za] == '0') ++za;
            while (zb < b.size() && b[zb] == '0') ++zb;
            std::size_t ea = za;
            std::size_t eb = zb;
            while (ea < a.size() && isDigit(static_cast<unsigned char>(a[ea]))) ++ea;
            while (eb < b.size() && isDigit(static_cast<unsigned char>(b[eb]))) ++eb;
            // Without leading zeros, the longer run is the larger number.
            if (ea - za != eb - zb) return ea - za < eb - zb ? -1 : 1;
            const int digits = a.substr(za, ea - za).compare(b.substr(zb, eb - zb));
            if (digits != 0) return sign(digits);
            if (tieBreak == 0 && (za - i) != (zb - j)) tieBreak = (za - i) < (zb - j) ? -1 : 1;
            i = ea;
            j = eb;
            continue;
        }
        const unsigned char fa = asciiLower(ca);
        const unsigned char fb = asciiLower(cb);
        if (fa != fb) return fa < fb ? -1 : 1;
        if (tieBreak == 0 && ca != cb) tieBreak = ca < cb ? -1 : 1;
        ++i;
        ++j;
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
        while (end < name.size() && !isDigit(static_cast<unsigned char>(name[end]))) ++end;
        text.assign(name.substr(i, end - i));
        const bool numberFollows = end < name.size();
        if (numberFollows) text += '0';
        appendEscaped(key, collator.sortKey(text));
        key += '\0';
        if (!numberFollows) break;
        i = end;
        while (i < name.size() && name[i] == '0') ++i;
        end = i;
        while (end < name.size() && isDigit(static_cast<unsigned char>(name[end]))) ++end;
        // Without leading zeros, the longer run is the larger number.
        const std::size_t digits = std::min<std::size_t>(end - i, 0xFFFF);
        key += static_cast<char>(digits >> 8);
        key += static_cast<char>(digits & 0xFF);
        key.append(name.substr(i, end - i));
        i = end;
    }
    return key;
}

int naturalCompare(const KeyedName& a, const KeyedName& b) {
    const int byKey = a.key.compare(b.key);
    if (byKey != 0) return sign(byKey);
    return naturalCompare(a.name, b.name);
}

}  // namespace melodane
