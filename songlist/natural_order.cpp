#include "songlist/natural_order.h"

#include <cstddef>

namespace melodane {

namespace {

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

unsigned char fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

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
        const unsigned char fa = fold(ca);
        const unsigned char fb = fold(cb);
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
