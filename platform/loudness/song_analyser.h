// One song decoded whole with libmpg123 and measured with libebur128.
#pragma once

#include <atomic>
#include <string>

#include "platform/song_analysis.h"

namespace melodane::loudness {

// Below this a stretch at a song's start or end counts as silence.
inline constexpr double kSilenceDbfs = -50.0;

// Blocks for the whole decode (a few hundred ms for a song). `cancel`, checked between reads,
// gives an empty result that is not to be kept.
platform::SongAnalysis analyseSongFile(const std::string& path, const std::atomic<bool>& cancel);

}  // namespace melodane::loudness
