// textToNumber on any bytes never fails, and on decimal texts it reads what strtod reads (an
// overflow shown as 1e308).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "songlist/text_to_number.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    (void)melodane::textToNumber(raw);
    static constexpr std::string_view kAlphabet = "0123456789.eE+- \t00000099";
    std::string text;
    for (const char c : raw)
        text.push_back(kAlphabet[static_cast<unsigned char>(c) % kAlphabet.size()]);
    double expected = std::strtod(text.c_str(), nullptr);
    if (std::isinf(expected)) expected = expected > 0 ? 1e308 : -1e308;
    const double got = melodane::textToNumber(text);
    if (!(got == expected)) {
        std::fprintf(stderr, "\"%s\": %.17g, strtod %.17g\n", text.c_str(), got, expected);
        std::abort();
    }
    return 0;
}
