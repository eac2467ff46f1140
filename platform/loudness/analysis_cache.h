// The analyses kept between runs, one file per user, keyed by what tells one version of a song
// from another: its size, its modification time and a hash of its first and last 64 KiB. A
// renamed song is still known; a replaced one is read again.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/song_analysis.h"

namespace melodane::loudness {

// Nothing when the file cannot be read.
std::optional<std::string> fileIdentity(const std::string& path);

class AnalysisCache {
public:
    // Reads `file` (UTF-8); a missing or unreadable one, or lines of another version, give an
    // empty cache.
    explicit AnalysisCache(std::string file);

    std::optional<platform::SongAnalysis> find(const std::string& identity) const;
    void add(const std::string& identity, const platform::SongAnalysis& analysis);
    // Writes the whole cache beside the file and moves it over, so that a run that stops halfway
    // leaves the last whole one; creates the folder. False when it could not.
    bool save();
    bool changed() const { return changed_; }

private:
    std::string file_;
    std::map<std::string, platform::SongAnalysis> known_;
    bool changed_ = false;
};

}  // namespace melodane::loudness
