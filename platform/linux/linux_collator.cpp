#include "platform/linux/linux_collator.h"

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <cstdlib>
#include <string_view>
#include <vector>

namespace melodane::linux_backend {

std::string LinuxCollator::userLocale() {
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0') continue;
        std::string_view name = value;
        name = name.substr(0, name.find_first_of(".@"));
        if (name == "C" || name == "POSIX") return {};
        return std::string(name);
    }
    return {};
}

void LinuxCollator::Close::operator()(UCollator* collator) const { ucol_close(collator); }

LinuxCollator::LinuxCollator(const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    collator_.reset(ucol_open(locale.c_str(), &status));
    if (U_FAILURE(status)) {
        collator_.reset();
        return;
    }
    // Case apart, as the file managers order names; accents still count.
    ucol_setStrength(collator_.get(), UCOL_SECONDARY);
}

std::string LinuxCollator::sortKey(std::string_view utf8) const {
    // Without ICU's data the bytes keep an order, the code points'.
    if (!collator_) return std::string(utf8);
    std::vector<UChar> text(utf8.size() + 1);
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    // A byte that is no UTF-8 counts as U+FFFD; the names' own bytes break the tie.
    u_strFromUTF8WithSub(text.data(), static_cast<int32_t>(text.size()), &length, utf8.data(),
                         static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return std::string(utf8);
    std::string key(static_cast<size_t>(length) * 4 + 16, '\0');
    for (;;) {
        const int32_t needed = ucol_getSortKey(collator_.get(), text.data(), length,
                                               reinterpret_cast<uint8_t*>(key.data()),
                                               static_cast<int32_t>(key.size()));
        if (needed <= static_cast<int32_t>(key.size())) {
            key.resize(needed > 0 ? static_cast<size_t>(needed) - 1 : 0);  // without its 0
            return key;
        }
        key.resize(static_cast<size_t>(needed));
    }
}

}  // namespace melodane::linux_backend
