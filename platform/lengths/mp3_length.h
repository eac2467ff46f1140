#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/byte_source.h"

namespace melodane {

// The exact length in milliseconds, or nothing when no MPEG audio frame is found.
//
// A Xing/Info or VBRI header in the first frame gives the frame count when the byte count it
// declares ends where the audio ends; LAME's encoder delay and padding are then taken off, as a
// gapless decoder does. Otherwise every frame header is walked (no decoding) and each whole frame
// counts: tags (ID3v2 anywhere, ID3v1, APE) and junk are skipped, a cut last frame is not counted.
// Free-format streams give nothing.
std::optional<long long> mp3LengthMs(platform::ByteSource& source);
std::optional<long long> mp3LengthMs(std::span<const std::uint8_t> bytes);

}  // namespace melodane
