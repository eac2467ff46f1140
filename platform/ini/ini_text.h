// The INI dialect of the Windows profile functions, on a file's bytes in memory. Shared by the
// backends that keep the settings file themselves and by the test fake; the logic never uses
// it directly.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace melodane::ini {

// A key that the file can hold as itself and read back as the same key: not empty, no blank at
// either end, not beginning with "[" (it would read as a new section and hide every later key
// of it), and without "=" or a line break.
bool isStorableKey(std::string_view key);

// The value of `key` in the first section named `section` (both compared without regard to
// ASCII case, blanks around them ignored), blanks around the value removed; nothing when the
// section or key is missing.
std::optional<std::string> lookup(std::string_view text, std::string_view section,
                                  std::string_view key);

// The text with `key=value` set: an existing entry's line is replaced, a new key is added after
// the last entry of its section, a missing section is appended. Every other line stays byte for
// byte; new lines end in CR LF.
std::string withValue(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value);

}  // namespace melodane::ini
