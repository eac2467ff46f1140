// The libmpg123 decoder behind SoundFile: 16-bit samples at the file's own rate and channel
// count, gapless (the encoder's delay and padding trimmed), junk before the first frame
// skipped as the length walker skips it.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/sound/sound_file.h"

namespace melodane::sound {

class Mp3Files final : public SoundFiles {
public:
    Mp3Files();
    ~Mp3Files() override;
    Mp3Files(const Mp3Files&) = delete;
    Mp3Files& operator=(const Mp3Files&) = delete;

    std::unique_ptr<SoundFile> open(const std::string& path) override;
    std::string failureReason() const override { return failureReason_; }

    // Lengths already walked in this run, by what tells one version of a file from another.
    class Lengths {
    public:
        std::optional<long long> find(const std::string& key);
        void add(const std::string& key, long long ms);

    private:
        std::mutex mutex_;
        std::map<std::string, long long> known_;
    };

private:
    // The decoder for open(), and the words for why it gave nothing.
    std::unique_ptr<SoundFile> decoded(const std::string& path);
    bool ready_ = false;
    Lengths lengths_;
    std::string failureReason_;
};

}  // namespace melodane::sound
