/*
 * Works out which encoding a settings file is in and converts its text to and from UTF-8.
 * EncodingProbe takes the bytes in pieces, looks for a byte-order mark and, where there is none,
 * runs them through the UTF-8 decoder; finish() gives the verdict. TextCodec then converts text
 * for that encoding, through the UTF-16 routines here or the legacy code page it was given. A
 * conversion that cannot be exact returns nothing instead of a damaged text, so callers have to
 * check the result.
 */
#include "platform/ini/ini_encoding.h"

#include <cstdint>

#include "text/utf8.h"

namespace melodane::ini {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

// Does no range check: the callers pass Latin-1 values or code points that utf16ToUtf8 has already
// paired and checked. For example 0xE9 takes the two-byte branch and becomes C3 A9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

}  // namespace

std::optional<std::string> Latin1CodePage::toUtf8(std::string_view bytes) const {
    std::string out;
    out.reserve(bytes.size());
    // Each byte is the code point of the same number, so this cannot fail. The cast to unsigned
    // char matters: a negative char would widen to a huge code point.
    for (const char b : bytes) appendUtf8(out, static_cast<unsigned char>(b));
    return out;
}

std::optional<std::string> Latin1CodePage::fromUtf8(std::string_view utf8) const {
    std::string out;
    bool holds = true;
    if (!forEachCodePoint(utf8,
                          [&](char32_t c) {
                              // The callback only notes the failure; the cut-off byte pushed below
                              // is thrown away with the rest of `out`.
                              if (c > 0xFF) holds = false;
                              out.push_back(static_cast<char>(c));
                          }) ||
        !holds) {
        return std::nullopt;
    }
    return out;
}

// ---------------------------------------------------------------- probe

void EncodingProbe::feed(std::string_view bytes) {
    if (decided_ || bytes.empty()) return;
    if (!marksChecked_) {
        head_.append(bytes);
        // A mark may be split between pieces, so the bytes gather in head_ until the longest mark
        // would fit. A file shorter than that is settled by finish().
        if (head_.size() < kUtf8Mark.size()) return;
        checkMarks();
        return;
    }
    validate(bytes);
}

// Runs once, from feed() or from finish(), and head_ may still be shorter than a mark in the
// second case.
void EncodingProbe::checkMarks() {
    marksChecked_ = true;
    const auto startsWith = [this](std::string_view mark) {
        return head_.size() >= mark.size() && head_.compare(0, mark.size(), mark) == 0;
    };
    if (startsWith(kUtf16LeMark)) {
        encoding_ = Encoding::Utf16Le, decided_ = true;
    } else if (startsWith(kUtf16BeMark)) {
        encoding_ = Encoding::Utf16Be, decided_ = true;
    } else if (startsWith(kUtf8Mark)) {
        encoding_ = Encoding::Utf8Bom, decided_ = true;
    } else {
        // Without a mark the held bytes are ordinary text, and the decoder has to see them before
        // any later piece.
        validate(head_);
    }
    head_.clear();
}

// utf8_ keeps its state between calls, so a character cut by the end of one piece continues in the
// next. The first invalid byte settles on Legacy.
void EncodingProbe::validate(std::string_view bytes) {
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80) sawHighByte_ = true;
        if (utf8_.feed(b) == Utf8Decoder::Step::Invalid) {
            encoding_ = Encoding::Legacy, decided_ = true;
            return;
        }
    }
}

Encoding EncodingProbe::finish() {
    if (!marksChecked_) checkMarks();
    if (decided_) return encoding_;
    // The file ended inside a multi-byte character, for example after E4 BD, so it is not valid
    // UTF-8.
    if (utf8_.inSequence()) return Encoding::Legacy;
    return sawHighByte_ ? Encoding::Utf8 : Encoding::Ascii;
}

// ---------------------------------------------------------------- UTF-16

namespace {

std::optional<std::string> utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    // Offset of the high byte within a pair; 1 - high is that of the low byte. Little-endian 2D 4E
    // thus gives 0x4E2D.
    const std::size_t high = bigEndian ? 0 : 1;
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const auto unit = [&](std::size_t at) {
            return static_cast<char32_t>(static_cast<unsigned char>(bytes[at + 1 - high]) |
                                         (static_cast<unsigned char>(bytes[at + high]) << 8));
        };
        char32_t c = unit(i);
        // A low surrogate is consumed together with its high one below, so one met here has no
        // partner.
        if (c >= 0xDC00 && c <= 0xDFFF) return std::nullopt;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 4 > bytes.size()) return std::nullopt;
            const char32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of 2 below skips
            // the low surrogate, and the loop's own step skips the high one.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::optional<std::string> utf8ToUtf16(std::string_view utf8, bool bigEndian) {
    std::string out;
    out.reserve(utf8.size() * 2);
    // Takes one 16-bit unit; a larger value would lose its upper bits, which is why code points
    // from 0x10000 are split first.
    const auto put = [&](char32_t unit) {
        const auto low = static_cast<char>(unit & 0xFF);
        const auto high = static_cast<char>(unit >> 8);
        out.push_back(bigEndian ? high : low);
        out.push_back(bigEndian ? low : high);
    };
    if (!forEachCodePoint(utf8, [&](char32_t c) {
            if (c < 0x10000) {
                put(c);
            } else {
                // The reverse of the pairing in utf16ToUtf8: 0x1F600 less 0x10000 is 0xF600, whose
                // upper ten bits are 0x3D and lower ten 0x200, hence D83D DE00.
                put(0xD800 + ((c - 0x10000) >> 10));
                put(0xDC00 + ((c - 0x10000) & 0x3FF));
            }
        })) {
        return std::nullopt;
    }
    return out;
}

}  // namespace

std::optional<std::string> utf16LeToUtf8(std::string_view bytes) {
    return utf16ToUtf8(bytes, false);
}
std::optional<std::string> utf8ToUtf16Le(std::string_view utf8) { return utf8ToUtf16(utf8, false); }
std::optional<std::string> utf16BeToUtf8(std::string_view bytes) {
    return utf16ToUtf8(bytes, true);
}
std::optional<std::string> utf8ToUtf16Be(std::string_view utf8) { return utf8ToUtf16(utf8, true); }

// ---------------------------------------------------------------- codec

std::string_view TextCodec::mark() const {
    switch (encoding_) {
        case Encoding::Utf8Bom: return kUtf8Mark;
        case Encoding::Utf16Le: return kUtf16LeMark;
        case Encoding::Utf16Be: return kUtf16BeMark;
        default: return {};
    }
}

std::size_t TextCodec::markSize() const { return mark().size(); }

std::optional<TextCodec> TextCodec::alternate() const {
    switch (encoding_) {
        case Encoding::Ascii:
        case Encoding::Utf8: return TextCodec(Encoding::Legacy, legacy_);
        case Encoding::Legacy: return TextCodec(Encoding::Utf8, legacy_);
        default: return std::nullopt;
    }
}

// Expects bytes without the file's mark: nothing here strips it, so it would stay in the text as
// U+FEFF.
std::optional<std::string> TextCodec::decode(std::string_view bytes) const {
    switch (encoding_) {
        case Encoding::Utf16Le: return utf16LeToUtf8(bytes);
        case Encoding::Utf16Be: return utf16BeToUtf8(bytes);
        case Encoding::Legacy: {
            // Pure ASCII skips the code page, so such lines come out unchanged whatever the
            // backend's conversion does.
            bool ascii = true;
            for (const char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
            if (ascii) return std::string(bytes);
            return legacy_.toUtf8(bytes);
        }
        default:
            if (!isValidUtf8(bytes)) return std::nullopt;
            return std::string(bytes);
    }
}

std::optional<std::string> TextCodec::encode(std::string_view utf8) const {
    // Checked up front because the default branch copies the text as it is. That branch also
    // serves Ascii, so an Ascii codec writes other characters as UTF-8.
    if (!isValidUtf8(utf8)) return std::nullopt;
    std::optional<std::string> bytes;
    switch (encoding_) {
        case Encoding::Utf16Le: return utf8ToUtf16Le(utf8);
        case Encoding::Utf16Be: return utf8ToUtf16Be(utf8);
        case Encoding::Legacy: bytes = legacy_.fromUtf8(utf8); break;
        default: return std::string(utf8);
    }
    // A character the code page only approximates would read back as another name.
    if (!bytes || decode(*bytes) != utf8) return std::nullopt;
    return bytes;
}

}  // namespace melodane::ini
