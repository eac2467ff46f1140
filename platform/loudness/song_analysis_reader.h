// The songs' analyses, read on a worker thread of their own at the lowest priority, so that the
// window and the sound never wait for them. Shared by the backends, which give the way to
// analyse a file, the way to lower a thread's priority and the way to wake their window thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/loudness/analysis_cache.h"
#include "platform/song_analysis.h"

namespace melodane::loudness {

class SongAnalysisReader final : public platform::SongAnalyses {
public:
    using Analyse = std::function<platform::SongAnalysis(const std::string& path,
                                                         const std::atomic<bool>& cancel)>;
    // `cacheFile`: where the results are kept between runs (empty: nowhere). `lowerPriority`
    // runs first on the worker. `wake` runs on the worker once results wait: it must only post
    // to the window thread, which then calls collect().
    SongAnalysisReader(std::string cacheFile, Analyse analyse, std::function<void()> lowerPriority,
                       std::function<void()> wake);
    // Stops the song being read and keeps what was read.
    ~SongAnalysisReader() override;
    SongAnalysisReader(const SongAnalysisReader&) = delete;
    SongAnalysisReader& operator=(const SongAnalysisReader&) = delete;

    // Window thread only.
    void analyse(const std::vector<std::string>& paths) override;
    std::optional<platform::SongAnalysis> result(const std::string& path) override;
    Progress progress() override;
    // Takes in what the worker has read; true when any result is new.
    bool collect();
    // How many songs were decoded, rather than found in the cache, since the start.
    int songsDecoded() const { return decoded_.load(); }

private:
    void work();

    Analyse analyse_;
    std::function<void()> lowerPriority_;
    std::function<void()> wake_;
    std::map<std::string, platform::SongAnalysis> known_;  // the window thread's
    std::vector<std::string> asked_;                       // the window thread's

    std::mutex mutex_;
    std::condition_variable wanted_;
    AnalysisCache cache_;  // the worker's, and the destructor's
    std::deque<std::string> queue_;
    std::vector<std::pair<std::string, platform::SongAnalysis>> results_;
    bool stopping_ = false;
    std::atomic<bool> cancel_{false};
    std::atomic<int> decoded_{0};
    std::thread worker_;  // last: it starts once everything it uses is there
};

}  // namespace melodane::loudness
