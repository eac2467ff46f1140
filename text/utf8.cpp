/*
 * Decodes UTF-8 as a state machine that keeps the bytes still due and the range allowed for the
 * next one, so input may be split anywhere; validation runs the same decoder over a whole text.
 */
#include "text/utf8.h"

namespace melodane {

Utf8Decoder::Step Utf8Decoder::feed(unsigned char byte) {
    if (pending_ == 0) {
        low_ = 0x80, high_ = 0xBF;
        if (byte < 0x80) {
            codePoint_ = byte;
            return Step::CodePoint;
        }
        if (byte >= 0xC2 && byte <= 0xDF) {
            pending_ = 1, codePoint_ = byte & 0x1Fu;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            pending_ = 2, codePoint_ = byte & 0x0Fu;
            if (byte == 0xE0) low_ = 0xA0;   // overlong
            if (byte == 0xED) high_ = 0x9F;  // a surrogate
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            pending_ = 3, codePoint_ = byte & 0x07u;
            if (byte == 0xF0) low_ = 0x90;   // overlong
            if (byte == 0xF4) high_ = 0x8F;  // above U+10FFFF
        } else {
            return Step::Invalid;
        }
        return Step::More;
    }
    // The offending byte is used up here, not tried again as a first byte.
    if (byte < low_ || byte > high_) {
        pending_ = 0;
        return Step::Invalid;
    }
    // The narrower range set by the first byte holds for the second byte only.
    low_ = 0x80, high_ = 0xBF;
    codePoint_ = (codePoint_ << 6) | (byte & 0x3Fu);
    return --pending_ == 0 ? Step::CodePoint : Step::More;
}

bool isValidUtf8(std::string_view bytes) {
    return forEachCodePoint(bytes, [](char32_t) {});
}

}  // namespace melodane
