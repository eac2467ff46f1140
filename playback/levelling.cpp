/*
 * Takes the gain as target minus measured loudness, capped by the peak's headroom.
 */
#include "playback/levelling.h"

#include <algorithm>

namespace melodane {

double levellingGainDb(std::optional<int> targetLufs,
                       const std::optional<platform::SongAnalysis>& analysis) {
    if (!targetLufs || !analysis || !analysis->loudnessLufs) return 0.0;
    double gain = *targetLufs - *analysis->loudnessLufs;
    // Target -14, loudness -20, peak -3: 6 dB drops to 2; with no peak known, 6 stays.
    if (analysis->truePeakDb) gain = std::min(gain, kTruePeakCeilingDb - *analysis->truePeakDb);
    return gain;
}

}  // namespace melodane
