// The show check: before the doors open, one line for each thing the operator should mend (a
// song that will not play or breaks off, long silence, a song far louder or quieter than the
// rest, a name the settings file cannot keep, a setup fault), then what the show holds.
#pragma once

#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/song_analysis.h"

namespace melodane {

// Silence longer than these at a song's start or end is a finding.
inline constexpr long long kLeadingSilenceMs = 2'000;
inline constexpr long long kTrailingSilenceMs = 3'000;
// Without levelling, a song this far from the folder's median loudness is a finding.
inline constexpr double kLoudnessSpreadLu = 6.0;

struct ShowCheck {
    int problems = 0;
    // The progress while songs are still read, the findings, then the show's summary.
    std::vector<std::string> lines;
};

// `setup`: the setup's findings, each a line of its own already saying what to do.
ShowCheck checkShow(const platform::ListView& songs, platform::SongAnalyses& analyses,
                    const std::vector<std::string>& setup, bool levelling);

// "mm:ss" of a time in a song.
std::string songTimeText(long long ms);

}  // namespace melodane
