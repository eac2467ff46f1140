#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace melodane {

// Reads a file's bytes at an offset; returns how many were read (fewer at the end).
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    virtual std::size_t read(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

// Bytes in memory.
class SpanSource : public ByteSource {
public:
    explicit SpanSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> out) override;

private:
    std::span<const std::uint8_t> bytes_;
};

// The exact length in milliseconds, or nothing when no MPEG audio frame is found.
//
// A Xing/Info or VBRI header in the first frame gives the frame count when the byte count it
// declares ends where the audio ends; LAME's encoder delay and padding are then taken off, as a
// gapless decoder does. Otherwise every frame header is walked (no decoding) and each whole frame
// counts: tags (ID3v2 anywhere, ID3v1, APE) and junk are skipped, a cut last frame is not counted.
// Free-format streams give nothing.
std::optional<long long> mp3LengthMs(ByteSource& source);
std::optional<long long> mp3LengthMs(std::span<const std::uint8_t> bytes);

}  // namespace melodane
