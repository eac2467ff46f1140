// parseKey on any bytes never fails; whatever it reads, formatKey writes a text it reads back
// as the same key, and the operator's section reads any text without failing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/operator_settings.h"
#include "hotkeys/key_names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    const auto check = [](std::string_view text) {
        const auto key = melodane::parseKey(text);
        if (!key) return;
        const std::string written = melodane::formatKey(*key);
        if (melodane::parseKey(written) != key) {
            std::fprintf(stderr, "\"%.*s\" reads as a key written \"%s\" that reads otherwise\n",
                         static_cast<int>(text.size()), text.data(), written.c_str());
            std::abort();
        }
    };
    check(raw);
    // Texts near the vocabulary: its own pieces joined as the bytes say.
    static constexpr std::string_view kPieces[] = {
        "Ctrl",  "Alt",  "Shift", "Win", "+",    " ",     "F",    "1",     "2",
        "4",     "9",    "Num",   "pad", "Page", "Up",    "Down", "Media", "Play",
        "Pause", "Next", "A",     "z",   "\t",   "Enter", ";"};
    std::string text;
    for (const char c : raw) text += kPieces[static_cast<unsigned char>(c) % std::size(kPieces)];
    check(text);
    if (const auto ms = melodane::parseFadeOut(raw)) {
        if (*ms < 0 || *ms > melodane::kMaxFadeOutMs ||
            melodane::parseFadeOut(melodane::formatFadeOut(*ms)) != ms) {
            std::abort();
        }
    }
    return 0;
}
