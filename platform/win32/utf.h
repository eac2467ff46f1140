// The one crossing between the logic's UTF-8 and the UTF-16 of the W functions.
#pragma once

#include <string>
#include <string_view>

namespace melodane::win32 {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

}  // namespace melodane::win32
