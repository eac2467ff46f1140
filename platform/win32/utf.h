// The one crossing between the logic's UTF-8 and the UTF-16 of the W functions.
#pragma once

#include <string>
#include <string_view>

namespace melodane::win32 {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);
// The system's message for a GetLastError() code, in UTF-8, with the code: "… (error 5)".
std::string systemErrorText(unsigned long code);

}  // namespace melodane::win32
