/*
 * Measures files on one worker thread while the window thread asks without waiting. An unknown
 * path goes into queue_ and yields nullopt; the worker measures it, stores the result in results_
 * and calls wake_, and collect() then moves it to known_ for the next lengthMs(). The mutex guards
 * queue_, results_ and stopping_.
 */
#include "platform/lengths/song_length_reader.h"

namespace melodane::lengths {

SongLengthReader::SongLengthReader(std::function<long long(const std::string&)> measure,
                                   std::function<void()> wake)
    : measure_(std::move(measure)), wake_(std::move(wake)), worker_([this] { work(); }) {}

SongLengthReader::~SongLengthReader() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wanted_.notify_all();
    worker_.join();
}

std::optional<long long> SongLengthReader::lengthMs(const std::string& path) {
    if (const auto it = known_.find(path); it != known_.end()) return it->second;
    // insert() reports false for a path still queued or being measured, so repeated questions
    // queue it once.
    if (asked_.insert(path).second) {
        {
            const std::lock_guard lock(mutex_);
            queue_.push_back(path);
        }
        wanted_.notify_one();
    }
    return std::nullopt;
}

bool SongLengthReader::collect() {
    std::vector<std::pair<std::string, long long>> arrived;
    {
        const std::lock_guard lock(mutex_);
        arrived.swap(results_);
    }
    for (auto& [path, ms] : arrived) {
        asked_.erase(path);
        known_[std::move(path)] = ms;
    }
    return !arrived.empty();
}

void SongLengthReader::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wanted_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        const std::string path = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        const long long ms = measure_(path);
        lock.lock();
        // stopping_ may have been set while the lock was released; the length is then dropped
        // without a wake.
        if (stopping_) return;
        // One wake for every batch: the window thread takes all that waits at once.
        const bool first = results_.empty();
        results_.emplace_back(path, ms);
        // Runs with mutex_ held: calling collect() from inside it would deadlock.
        if (first) wake_();
    }
}

}  // namespace melodane::lengths
