// What one full decode of a song tells before the show: whether it plays, how loud it is, where
// it is silent and where it breaks. Backends read the songs on a low-priority thread of their
// own and keep the results per user, so that a second start reads none of the songs again.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace melodane::platform {

struct SongAnalysis {
    bool playable = false;  // false: nothing decodes; the rest is then empty
    long long lengthMs = 0;
    std::optional<double> loudnessLufs;  // integrated (BS.1770); nothing for silence throughout
    std::optional<double> truePeakDb;    // dBTP; nothing for silence throughout
    long long leadingSilenceMs = 0;      // below -50 dBFS
    long long trailingSilenceMs = 0;
    std::optional<long long> damagedAtMs;  // the first decoder error, resync or early end

    bool operator==(const SongAnalysis&) const = default;
};

class SongAnalyses {
public:
    struct Progress {
        int done = 0;
        int total = 0;
    };

    virtual ~SongAnalyses() = default;
    // The songs to know, in the order to read them (the selected one first); what was asked
    // before and is not among them is no longer read. Returns at once. When results come in,
    // the backend raises App::onAnalysesKnown() on the window thread.
    virtual void analyse(const std::vector<std::string>& paths) = 0;
    // The result for a path once it is known; nothing while it is not.
    virtual std::optional<SongAnalysis> result(const std::string& path) = 0;
    // Of the paths last asked for, how many are known.
    virtual Progress progress() = 0;
};

}  // namespace melodane::platform
