// The case rule of the settings file's keys and sections and of the names they stand for: as
// Windows compares file names and profile keys, every character with a simple upper case is the
// same as that upper case (É and é, Ω and ω); nothing else of the text is touched.
#pragma once

#include <string>
#include <string_view>

namespace melodane {

// The simple upper case of a BMP character (one character, not "SS" for ß); any other character
// is its own.
char32_t simpleUpper(char32_t c);

// The text with every character replaced by its simple upper case; bytes that are no well-formed
// UTF-8 stay as they are.
std::string caseFolded(std::string_view utf8);

// True when the two are the same under caseFolded.
bool sameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace melodane
