#include "songlist/text_to_number.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <string>
#include <system_error>

namespace melodane {

namespace {

// Maps the character at `pos` to its ASCII form and returns how many bytes it took;
// full-width forms U+FF01..U+FF5E sit 0xFEE0 above ASCII, and U+3000 is the full-width blank.
std::size_t asciiAt(std::string_view s, std::size_t pos, char& out) {
    const auto c = static_cast<unsigned char>(s[pos]);
    if (c < 0x80) {
        out = static_cast<char>(c);
        return 1;
    }
    if (pos + 3 <= s.size()) {
        const auto c1 = static_cast<unsigned char>(s[pos + 1]);
        const auto c2 = static_cast<unsigned char>(s[pos + 2]);
        if (c == 0xE3 && c1 == 0x80 && c2 == 0x80) {
            out = ' ';
            return 3;
        }
        if (c == 0xEF && (c1 == 0xBC || c1 == 0xBD) && c2 >= 0x80 && c2 <= 0xBF) {
            const unsigned code = ((c1 & 0x3Fu) << 6) | (c2 & 0x3Fu);  // low 12 bits of U+FFxx
            const unsigned full = 0xF000u | code;
            if (full >= 0xFF01 && full <= 0xFF5E) {
                out = static_cast<char>(full - 0xFEE0);
                return 3;
            }
        }
    }
    out = '\0';
    return 1;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The power of ten of the first non-zero digit of digits[.digits][e[sign]digits], the
// exponent clamped far beyond any double.
long long decimalExponent(std::string_view number) {
    constexpr long long kFar = 1'000'000'000;
    std::size_t i = 0;
    long long integerDigits = 0;  // from the first non-zero one
    long long fractionZeros = 0;  // before the first non-zero digit of the fraction
    bool nonZero = false;
    for (; i < number.size() && isDigit(number[i]); ++i) {
        if (nonZero || number[i] != '0') nonZero = true, ++integerDigits;
    }
    if (i < number.size() && number[i] == '.') {
        for (++i; i < number.size() && isDigit(number[i]); ++i) {
            if (nonZero) continue;
            if (number[i] == '0') {
                ++fractionZeros;
            } else {
                nonZero = true;
            }
        }
    }
    if (!nonZero) return -kFar;
    long long e10 = integerDigits > 0 ? integerDigits - 1 : -fractionZeros - 1;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        std::size_t k = i + 1;
        const bool minus = k < number.size() && number[k] == '-';
        if (k < number.size() && (number[k] == '+' || number[k] == '-')) ++k;
        long long exponent = 0;
        for (; k < number.size() && isDigit(number[k]); ++k) {
            exponent = std::min(kFar, exponent * 10 + (number[k] - '0'));
        }
        e10 += minus ? -exponent : exponent;
    }
    return e10;
}

}  // namespace

double textToNumber(std::string_view text) {
    // Fold into ASCII first, keeping only the prefix that can belong to a number.
    std::string ascii;
    std::size_t pos = 0;
    char c = '\0';
    while (pos < text.size()) {
        const std::size_t n = asciiAt(text, pos, c);
        if (!isBlank(c)) break;
        pos += n;
    }
    while (pos < text.size()) {
        const std::size_t n = asciiAt(text, pos, c);
        if (!(isDigit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E')) break;
        ascii.push_back(c);
        pos += n;
    }

    // The longest prefix of `ascii` that forms a number: [sign] digits [. digits] [e [sign]
    // digits].
    std::size_t i = 0;
    bool negative = false;
    if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-')) {
        negative = ascii[i] == '-';
        ++i;
    }
    const std::size_t mantissaStart = i;
    std::size_t digits = 0;
    while (i < ascii.size() && isDigit(ascii[i])) ++i, ++digits;
    if (i < ascii.size() && ascii[i] == '.') {
        ++i;
        while (i < ascii.size() && isDigit(ascii[i])) ++i, ++digits;
    }
    if (digits == 0) return 0.0;
    std::size_t end = i;
    if (i < ascii.size() && (ascii[i] == 'e' || ascii[i] == 'E')) {
        std::size_t k = i + 1;
        if (k < ascii.size() && (ascii[k] == '+' || ascii[k] == '-')) ++k;
        const std::size_t expDigits = k;
        while (k < ascii.size() && isDigit(ascii[k])) ++k;
        if (k > expDigits) end = k;
    }
    double value = 0.0;
    const char* first = ascii.data() + mantissaStart;
    const auto result = std::from_chars(first, ascii.data() + end, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: the number's decimal exponent tells which, as
        // in strtod. An underflow reads as 0, an overflow as a huge number; neither is a mode.
        value =
            decimalExponent(std::string_view(ascii).substr(mantissaStart, end - mantissaStart)) >= 0
                ? 1e308
                : 0.0;
    } else if (result.ec != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}

}  // namespace melodane
