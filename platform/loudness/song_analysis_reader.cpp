/*
 * Carries songs to one worker thread and their analyses back. A path goes from analyse() into
 * queue_, the worker answers it from the cache or by decoding and puts the answer in results_, and
 * wake_ brings the window thread to collect(), which moves it to known_, where result() and
 * progress() look. The mutex guards queue_, results_ and stopping_; the worker lets it go for file
 * work, decoding and wake_, so that analyse() and collect() do not wait for those.
 */
#include "platform/loudness/song_analysis_reader.h"

#include <algorithm>

namespace melodane::loudness {

namespace {

// The cache is written after this many new songs as well as when the queue runs dry, so that a
// long first run that is ended keeps most of its work.
constexpr int kSaveEvery = 20;

}  // namespace

SongAnalysisReader::SongAnalysisReader(std::string cacheFile, Analyse analyse,
                                       std::function<void()> lowerPriority,
                                       std::function<void()> wake)
    : analyse_(std::move(analyse)),
      lowerPriority_(std::move(lowerPriority)),
      wake_(std::move(wake)),
      cache_(std::move(cacheFile)),
      worker_([this] { work(); }) {}

SongAnalysisReader::~SongAnalysisReader() {
    {
        const std::lock_guard lock(mutex_);
        // Set under the lock, so that the worker cannot miss the notice between testing its
        // condition and starting to wait.
        stopping_ = true;
    }
    cancel_ = true;
    wanted_.notify_all();
    worker_.join();
}

void SongAnalysisReader::analyse(const std::vector<std::string>& paths) {
    asked_ = paths;
    std::deque<std::string> queue;
    for (const auto& path : paths) {
        if (!known_.contains(path)) queue.push_back(path);
    }
    {
        const std::lock_guard lock(mutex_);
        // The new list replaces what was still waiting. A song being decoded at this moment can be
        // queued a second time; its identity is then normally found in the cache.
        queue_ = std::move(queue);
    }
    wanted_.notify_all();
}

std::optional<platform::SongAnalysis> SongAnalysisReader::result(const std::string& path) {
    const auto it = known_.find(path);
    if (it == known_.end()) return std::nullopt;
    return it->second;
}

platform::SongAnalyses::Progress SongAnalysisReader::progress() {
    Progress p;
    p.total = static_cast<int>(asked_.size());
    p.done = static_cast<int>(
        std::count_if(asked_.begin(), asked_.end(),
                      [this](const std::string& path) { return known_.contains(path); }));
    return p;
}

bool SongAnalysisReader::collect() {
    std::vector<std::pair<std::string, platform::SongAnalysis>> results;
    {
        const std::lock_guard lock(mutex_);
        results.swap(results_);
    }
    for (auto& [path, analysis] : results) known_[path] = analysis;
    return !results.empty();
}

void SongAnalysisReader::work() {
    if (lowerPriority_) lowerPriority_();
    int unsaved = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        if (queue_.empty() && unsaved > 0) {
            lock.unlock();
            cache_.save();
            // Zeroed even when the save failed, or this branch would repeat without a pause;
            // changed() still brings a last try when the worker ends.
            unsaved = 0;
            lock.lock();
            continue;
        }
        wanted_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) break;
        const std::string path = queue_.front();
        queue_.pop_front();
        lock.unlock();
        const auto identity = fileIdentity(path);
        std::optional<platform::SongAnalysis> analysis;
        if (identity) analysis = cache_.find(*identity);
        if (!analysis) {
            analysis = analyse_(path, cancel_);
            // A cancelled decode comes back empty and must reach neither the cache nor the window.
            if (cancel_) {
                lock.lock();
                break;
            }
            ++decoded_;
            // A file that could not be read at all is not kept: it may be there next time.
            if (identity) {
                cache_.add(*identity, *analysis);
                if (++unsaved >= kSaveEvery) {
                    cache_.save();
                    unsaved = 0;
                }
            }
        }
        lock.lock();
        // One wake for each batch: while earlier results wait uncollected, their wake already
        // covers this one.
        const bool first = results_.empty();
        results_.emplace_back(path, *analysis);
        if (first) {
            lock.unlock();
            wake_();
            lock.lock();
        }
    }
    lock.unlock();
    if (cache_.changed()) cache_.save();
}

}  // namespace melodane::loudness
