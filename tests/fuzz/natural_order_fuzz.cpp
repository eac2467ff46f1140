// The song list's order is a strict weak order on any three names: irreflexive, asymmetric,
// transitive, and so is being equivalent. Keyed by a collator it stays one, and under a
// code-point collator it is the code-point order itself.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "songlist/natural_order.h"

namespace {

// Code points with ASCII letters folded; or keys full of the bytes 0 and 1 that the keys of a
// system's collator may hold, in an order of their own.
class TestCollator final : public melodane::platform::Collator {
public:
    explicit TestCollator(bool codePoints) : codePoints_(codePoints) {}
    std::string sortKey(std::string_view utf8) const override {
        std::string key(utf8);
        for (char& ch : key) {
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
            if (!codePoints_) ch = static_cast<char>(static_cast<unsigned char>(ch) % 3);
        }
        return key;
    }

private:
    bool codePoints_;
};

int sign(int v) { return (v > 0) - (v < 0); }

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "not a strict weak order: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using melodane::naturalCompare;
    using melodane::naturalLess;
    FuzzedDataProvider input(data, size);
    const std::string a = input.ConsumeRandomLengthString(32);
    const std::string b = input.ConsumeRandomLengthString(32);
    const std::string c = input.ConsumeRemainingBytesAsString();
    check(!naturalLess(a, a), "irreflexive");
    check(!(naturalLess(a, b) && naturalLess(b, a)), "asymmetric");
    check((naturalCompare(a, b) < 0) == (naturalCompare(b, a) > 0), "compare is antisymmetric");
    if (naturalLess(a, b) && naturalLess(b, c)) check(naturalLess(a, c), "transitive");
    const auto equivalent = [](const std::string& x, const std::string& y) {
        return !naturalLess(x, y) && !naturalLess(y, x);
    };
    if (equivalent(a, b) && equivalent(b, c)) check(equivalent(a, c), "equivalence is transitive");

    for (const bool codePoints : {true, false}) {
        const TestCollator collator(codePoints);
        const std::string ka = melodane::naturalKey(a, collator);
        const std::string kb = melodane::naturalKey(b, collator);
        const std::string kc = melodane::naturalKey(c, collator);
        const auto less = [](const std::string& kx, const std::string& x, const std::string& ky,
                             const std::string& y) {
            return naturalCompare(melodane::KeyedName{kx, x}, melodane::KeyedName{ky, y}) < 0;
        };
        check(!less(ka, a, ka, a), "keyed: irreflexive");
        check(!(less(ka, a, kb, b) && less(kb, b, ka, a)), "keyed: asymmetric");
        if (less(ka, a, kb, b) && less(kb, b, kc, c))
            check(less(ka, a, kc, c), "keyed: transitive");
        if (codePoints) {
            check(sign(naturalCompare(melodane::KeyedName{ka, a}, melodane::KeyedName{kb, b})) ==
                      sign(naturalCompare(a, b)),
                  "keyed by code points: the code-point order");
        }
    }
    return 0;
}
