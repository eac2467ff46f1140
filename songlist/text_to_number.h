#pragma once

#include <string_view>

namespace melodane {

// Reads the leading decimal number of a text the way a standard text-to-number conversion
// does: leading blanks skipped, an optional sign, digits with an optional fraction and
// exponent, reading stops at the first character that does not belong to the number. A text
// without a number gives 0. Full-width digits, signs, point and blank count as their ASCII
// forms.
double textToNumber(std::string_view text);

}  // namespace melodane
