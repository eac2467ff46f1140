// The lengths of the songs ahead, read on a worker thread of their own so that the window
// thread never waits for a disk. Shared by the backends, which give the way to measure a file
// and the way to wake their window thread.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/display.h"

namespace melodane::lengths {

class SongLengthReader final : public platform::SongLengths {
public:
    // `measure` runs on the worker: a path's length in ms, 0 when it gives none. `wake` runs on
    // the worker once results wait: it must only post to the window thread, which then calls
    // collect().
    SongLengthReader(std::function<long long(const std::string&)> measure,
                     std::function<void()> wake);
    // Waits for the file being measured, if any; nothing is woken after.
    ~SongLengthReader() override;
    SongLengthReader(const SongLengthReader&) = delete;
    SongLengthReader& operator=(const SongLengthReader&) = delete;

    // Window thread only.
    std::optional<long long> lengthMs(const std::string& path) override;
    // Takes in what the worker has read; true when any length is new.
    bool collect();

private:
    void work();

    std::function<long long(const std::string&)> measure_;
    std::function<void()> wake_;
    std::map<std::string, long long> known_;  // the window thread's
    std::set<std::string> asked_;             // the window thread's: queued or being read

    std::mutex mutex_;
    std::condition_variable wanted_;
    std::deque<std::string> queue_;
    std::vector<std::pair<std::string, long long>> results_;
    bool stopping_ = false;
    std::thread worker_;  // last: it starts once everything it uses is there
};

}  // namespace melodane::lengths
