// Every song at one loudness: the gain that brings a song to the target, never so far that its
// true peak passes the ceiling.
#pragma once

#include <optional>

#include "platform/song_analysis.h"

namespace melodane {

inline constexpr double kTruePeakCeilingDb = -1.0;

// 0 (the song as it is) without a target, or for a song not yet analysed or silent throughout.
double levellingGainDb(std::optional<int> targetLufs,
                       const std::optional<platform::SongAnalysis>& analysis);

}  // namespace melodane
