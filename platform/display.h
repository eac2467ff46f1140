// The large display's window and the lengths of the songs ahead, as the logic reaches them.
#pragma once

#include <optional>
#include <string>

namespace melodane::platform {

// Everything the display shows, as the operator reads it.
struct DisplayContent {
    std::string song;      // the song that plays, or the stopped or paused status
    std::string timeLeft;  // "mm:ss", "h:mm:ss" from an hour
    int progressMaximum = 0;
    int progressPosition = 0;  // may lie above the maximum; the bar is full then
    std::string next;          // "下一首：" ...
    std::string chain;         // "连播剩余：" ...
    bool lastSeconds = false;  // the music stops by itself within 10 s: the time left is red
    std::string level;         // "音量 −6 dB" once the level is not 0 dB, else empty
    std::string dip;           // "压低" while the music is dipped, else empty
    bool operator==(const DisplayContent&) const = default;
};

// A top-level window of its own. Opening or changing it never takes the focus from another
// program. The user may close it: the backend raises App::onDisplayClosed() then. It comes back
// where and as large as it was last, also after the program was restarted.
class DisplayWindow {
public:
    virtual ~DisplayWindow() = default;
    virtual bool isOpen() const = 0;
    virtual void open() = 0;
    // Closes it without raising App::onDisplayClosed().
    virtual void close() = 0;
    // Every text stays readable by the platform's accessibility interface.
    virtual void show(const DisplayContent& content) = 0;
};

// The lengths of song files, read off the window thread.
class SongLengths {
public:
    virtual ~SongLengths() = default;
    // The length in milliseconds as the player would take it (a file that gives none: 0), once
    // it is known; otherwise nothing, and it is read meanwhile. When lengths asked for have been
    // read, the backend raises App::onLengthsAheadKnown() on the window thread.
    virtual std::optional<long long> lengthMs(const std::string& path) = 0;
};

}  // namespace melodane::platform
