// The song list's order is a strict weak order on any three names: irreflexive, asymmetric,
// transitive, and so is being equivalent.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "songlist/natural_order.h"

namespace {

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
    return 0;
}
