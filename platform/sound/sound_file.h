// A decoded sound file, as the engine reads it: the decoder behind an interface, so that the
// engine's rules can be tested on made-up sound and so that each backend links the one
// decoder (libmpg123, mp3_file.h).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/sound/sound_output.h"

namespace melodane::sound {

class SoundFile {
public:
    enum class Status {
        More,    // there is more to read
        End,     // the sound has ended here
        Failed,  // the file failed (a read error, gone, shortened, garbage from here on)
    };
    struct Read {
        std::size_t frames = 0;
        Status status = Status::More;
    };

    virtual ~SoundFile() = default;
    // Fixed for the file's life: a later frame in another format is converted to this one.
    virtual SampleFormat format() const = 0;
    // The length known at once, from the file's info header or its bit rate; 0 when unknown.
    virtual long long estimatedLengthMs() const = 0;
    // Decodes the next frames into `out` (whole frames). May wait on the disk. Not thread-safe
    // against itself or seek().
    virtual Read read(std::span<std::int16_t> out) = 0;
    // The next read starts at this frame; past the end, at the end. May wait on the disk.
    virtual void seekFrame(std::uint64_t frame) = 0;
    // The exact length, walked over the whole file; nothing when the walk gives none or
    // `cancel` was set meanwhile (checked between reads). Safe to run on another thread while
    // read() and seekFrame() run: it reads the file on its own. May take seconds on a slow
    // device.
    virtual std::optional<long long> exactLengthMs(const std::atomic<bool>& cancel) = 0;
};

class SoundFiles {
public:
    virtual ~SoundFiles() = default;
    // Nothing when the path names no regular file, or no sound that decodes. Reads only the
    // start of the file: never walks it, never blocks on a FIFO or a device.
    virtual std::unique_ptr<SoundFile> open(const std::string& path) = 0;
    // Why the last open gave nothing (the decoder's or the system's words), for the log.
    virtual std::string failureReason() const { return {}; }
};

}  // namespace melodane::sound
