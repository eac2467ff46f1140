// The COM identifiers of the Windows sound API (MMDevice, WASAPI), written as the documentation
// prints them and defined here, so that no GUID library decides what links.
#pragma once

#include <windows.h>

#include <mmreg.h>

#include <cstddef>

namespace melodane::win32 {

namespace detail {

consteval unsigned long hexDigits(const char* text, std::size_t count) {
    unsigned long value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[i];
        const unsigned long digit =
            c >= '0' && c <= '9'   ? static_cast<unsigned long>(c - '0')
            : c >= 'A' && c <= 'F' ? static_cast<unsigned long>(c - 'A' + 10)
            : c >= 'a' && c <= 'f' ? static_cast<unsigned long>(c - 'a' + 10)
                                   // Not a hex digit: a compile error where it is constant.
                                   : throw "not a GUID";
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace detail

// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" as a GUID; consteval, so a mistyped one does not build.
consteval GUID guidOf(const char (&text)[37]) {
    if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') throw "not a GUID";
    GUID guid{};
    guid.Data1 = static_cast<DWORD>(detail::hexDigits(text, 8));
    guid.Data2 = static_cast<WORD>(detail::hexDigits(text + 9, 4));
    guid.Data3 = static_cast<WORD>(detail::hexDigits(text + 14, 4));
    for (std::size_t i = 0; i < 8; ++i) {
        const std::size_t at = i < 2 ? 19 + 2 * i : 24 + 2 * (i - 2);
        guid.Data4[i] = static_cast<BYTE>(detail::hexDigits(text + at, 2));
    }
    return guid;
}

inline constexpr CLSID kMMDeviceEnumerator = guidOf("BCDE0395-E52F-467C-8E3D-C4579291692E");
inline constexpr IID kIMMDeviceEnumerator = guidOf("A95664D2-9614-4F35-A746-DE8DB63617E6");
inline constexpr IID kIMMNotificationClient = guidOf("7991EEC9-7E89-4D85-8390-6C703CEC60C0");
inline constexpr IID kIAudioClient = guidOf("1CB9AD4C-DBFA-4C32-B178-C2F568A703B2");
inline constexpr IID kIAudioRenderClient = guidOf("F294ACFC-3146-4483-A7BF-ADDCA7C260E2");
inline constexpr IID kIAudioClock = guidOf("CD63314F-3FBA-4A1B-812C-EF96358728E7");

// The sub-format of a WAVEFORMATEXTENSIBLE for one of the old format tags.
consteval GUID subtypeOf(WORD formatTag) {
    GUID guid = guidOf("00000000-0000-0010-8000-00AA00389B71");
    guid.Data1 = formatTag;
    return guid;
}

}  // namespace melodane::win32
