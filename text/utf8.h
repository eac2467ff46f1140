// Well-formed UTF-8: no overlong forms, no surrogates (U+D800..U+DFFF), nothing above U+10FFFF.
#pragma once

#include <string_view>

namespace melodane {

// UTF-8 taken a byte at a time, so that a stream can be checked in pieces of any size.
class Utf8Decoder {
public:
    enum class Step {
        CodePoint,  // a character is complete: codePoint()
        More,       // inside a sequence
        Invalid,    // the byte cannot come here; the decoder starts over
    };
    Step feed(unsigned char byte);
    char32_t codePoint() const { return codePoint_; }
    // True between the first and the last byte of a sequence.
    bool inSequence() const { return pending_ > 0; }

private:
    char32_t codePoint_ = 0;
    unsigned pending_ = 0;      // continuation bytes still due
    unsigned char low_ = 0x80;  // the range of the next one
    unsigned char high_ = 0xBF;
};

// Calls each(c) for every code point; false at the first byte that is not well-formed UTF-8
// (a sequence cut short at the end too).
template <typename Each>
bool forEachCodePoint(std::string_view s, Each&& each) {
    Utf8Decoder decoder;
    for (const char c : s) {
        switch (decoder.feed(static_cast<unsigned char>(c))) {
            case Utf8Decoder::Step::CodePoint: each(decoder.codePoint()); break;
            case Utf8Decoder::Step::More: break;
            case Utf8Decoder::Step::Invalid: return false;
        }
    }
    return !decoder.inSequence();
}

bool isValidUtf8(std::string_view bytes);

}  // namespace melodane
