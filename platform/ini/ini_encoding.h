// The settings file's encodings. The file may come from a Chinese Windows (the ANSI code page,
// GBK), from the profile functions in Unicode (UTF-16LE with its mark), from Notepad's
// "Unicode big endian" (UTF-16BE with its mark) or from the Linux program (UTF-8): each is read as
// what it is and written back in its own encoding.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "text/utf8.h"

namespace melodane::ini {

enum class Encoding {
    Ascii,    // no byte above 0x7F (or no file yet): written in the platform's default
    Utf8,     // valid UTF-8 without a mark
    Utf8Bom,  // starts with EF BB BF
    Utf16Le,  // starts with FF FE
    Utf16Be,  // starts with FE FF
    Legacy,   // anything else: the legacy code page
};

// The platform's legacy code page, converted by the backend (the ANSI code page on Windows,
// GBK on Linux).
class LegacyCodePage {
public:
    virtual ~LegacyCodePage() = default;
    // Nothing when the bytes are not text of the code page.
    virtual std::optional<std::string> toUtf8(std::string_view bytes) const = 0;
    // Nothing when the code page cannot hold the text as itself.
    virtual std::optional<std::string> fromUtf8(std::string_view utf8) const = 0;
};

// ISO 8859-1: the code page of the test fake, where every byte is a character.
class Latin1CodePage final : public LegacyCodePage {
public:
    std::optional<std::string> toUtf8(std::string_view bytes) const override;
    std::optional<std::string> fromUtf8(std::string_view utf8) const override;
};

// Decides a file's encoding from its bytes, fed in pieces as they are read.
class EncodingProbe {
public:
    void feed(std::string_view bytes);
    // Once true, further bytes change nothing.
    bool decided() const { return decided_; }
    // After the last byte.
    Encoding finish();

private:
    void checkMarks();
    void validate(std::string_view bytes);

    std::string head_;  // the first bytes, until the marks are ruled out
    bool marksChecked_ = false;
    bool decided_ = false;
    Encoding encoding_ = Encoding::Ascii;
    bool sawHighByte_ = false;
    Utf8Decoder utf8_;
};

// Converts between a line's bytes in one encoding and UTF-8.
class TextCodec {
public:
    TextCodec(Encoding encoding, const LegacyCodePage& legacy)
        : encoding_(encoding), legacy_(legacy) {}
    Encoding encoding() const { return encoding_; }
    const LegacyCodePage& legacy() const { return legacy_; }
    bool wide() const { return encoding_ == Encoding::Utf16Le || encoding_ == Encoding::Utf16Be; }
    bool bigEndian() const { return encoding_ == Encoding::Utf16Be; }
    // In a file without a byte-order mark, the other decoding its lines may be in: the legacy
    // code page for UTF-8 (or ASCII), UTF-8 for the legacy code page.
    std::optional<TextCodec> alternate() const;
    std::size_t markSize() const;
    std::string_view mark() const;
    // Nothing when the bytes are not text of the encoding.
    std::optional<std::string> decode(std::string_view bytes) const;
    // Nothing when the encoding cannot hold the text so that it reads back as itself.
    std::optional<std::string> encode(std::string_view utf8) const;

private:
    Encoding encoding_;
    const LegacyCodePage& legacy_;
};

// UTF-16 without a mark; unpaired surrogates fail.
std::optional<std::string> utf16LeToUtf8(std::string_view bytes);
std::optional<std::string> utf8ToUtf16Le(std::string_view utf8);
std::optional<std::string> utf16BeToUtf8(std::string_view bytes);
std::optional<std::string> utf8ToUtf16Be(std::string_view utf8);

}  // namespace melodane::ini
