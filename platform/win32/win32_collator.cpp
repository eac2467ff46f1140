#include "platform/win32/win32_collator.h"

#include <windows.h>

#include "platform/win32/utf.h"

namespace melodane::win32 {

std::string Win32Collator::sortKey(std::string_view utf8) const {
    const std::wstring text = widen(utf8);
    if (text.empty()) return {};
    const wchar_t* locale = locale_.empty() ? LOCALE_NAME_USER_DEFAULT : locale_.c_str();
    constexpr DWORD kFlags = LCMAP_SORTKEY | NORM_IGNORECASE;
    const int length = static_cast<int>(text.size());
    const int bytes =
        LCMapStringEx(locale, kFlags, text.data(), length, nullptr, 0, nullptr, nullptr, 0);
    // A locale the system does not know still leaves an order: the code points'.
    if (bytes <= 0) return std::string(utf8);
    std::string key(static_cast<size_t>(bytes), '\0');
    // With LCMAP_SORTKEY the destination is bytes, whatever its declared type.
    if (LCMapStringEx(locale, kFlags, text.data(), length, reinterpret_cast<LPWSTR>(key.data()),
                      bytes, nullptr, nullptr, 0) <= 0) {
        return std::string(utf8);
    }
    while (!key.empty() && key.back() == '\0') key.pop_back();
    return key;
}

}  // namespace melodane::win32
