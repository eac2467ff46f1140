// What the sound engine needs of a device: open one by name for a sample format, let it pull
// samples on its own thread, count what it has played, hold, close. Each backend gives one (or
// several: Linux tries the sound server, then ALSA); the engine is the only caller.
//
// Threads. The engine calls every method below from one thread at a time (the window thread),
// except framesPlayed(), which any thread may call. The Listener's callbacks run on the
// output's own thread(s), never inside open(), pause() or close() on the caller's stack, and
// never after close() has returned.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace melodane::sound {

// Interleaved signed 16-bit samples in the machine's byte order. The output converts the rate
// and the channel count to the device's if it must; the engine never does.
struct SampleFormat {
    long rate = 44'100;  // frames per second
    int channels = 2;    // 1 or 2
    bool operator==(const SampleFormat&) const = default;
};

class SoundOutput {
public:
    class Listener {
    public:
        // Fills `out` (whole frames: a multiple of the channel count) with the next samples and
        // says how many frames it wrote. Fewer than asked means the sound has ended: the
        // output plays what it was given and asks no more until the next open. Runs on the
        // output's thread; never blocks, never takes a lock the window thread holds for long.
        virtual std::size_t pull(std::span<std::int16_t> out) = 0;
        // Once after a short pull: every frame pulled has been played by the device
        // (framesPlayed() has reached their count). Raised from the frames the device reports
        // played, not from a drain of the whole device buffer, so that it comes within a
        // few tens of milliseconds of the last sample being heard.
        virtual void drained() = 0;
        // The device went away, or the sound server did, or the open begun by open() failed
        // later on. Nothing more is pulled; the engine closes the output and opens it again
        // later. Once per open at most.
        virtual void lost() = 0;
        // The system's default device changed while the default was open. Outputs whose
        // system moves the stream by itself (a sound server does) never raise it.
        virtual void defaultChanged() = 0;

    protected:
        ~Listener() = default;
    };

    virtual ~SoundOutput() = default;

    // The devices by the names the system shows the user, in the system's order; the system's
    // default is not among them (an empty name means it). May ask the system; never waits on a
    // device that is gone.
    virtual std::vector<std::string> devices() = 0;
    // The same devices by the system's own names (a sound server's sink name, a device id), in
    // the order of devices(); empty where the system has no other names.
    virtual std::vector<std::string> deviceIds() { return {}; }

    // Starts playing to the device of this name, or to the system's default when the name is
    // empty or names no present device. The output starts pulling at once (unless paused is
    // true: then it pulls only what it must hold ready and plays nothing until pause(false)).
    // Returns without waiting for the device: false when no device can be had at all right
    // now (no sound server, no device), in which case no callback comes; a failure found later
    // is reported through lost(). Any previous open is closed first.
    virtual bool open(const std::string& device, SampleFormat format, Listener& listener,
                      bool paused = false) = 0;

    // A hint that an open of this device is coming soon: an output whose open takes a while
    // (a new client at the device) may get one ready meanwhile, on its own thread, and lets it
    // go again if no open follows. Returns at once; no callback comes of it.
    virtual void prepare(const std::string& /*device*/) {}

    // Holds the device where it is (true) or lets it go on (false): framesPlayed() stands still
    // while held, and no sample pulled before is dropped or heard twice. Returns at once.
    virtual void pause(bool paused) = 0;

    // Drops whatever the device still holds and forgets the listener. Returns only once no
    // callback of this open runs or can run any more. Closing a closed output does nothing.
    // After it, framesPlayed() is 0.
    virtual void close() = 0;

    // The frames of this open that the device has played (heard, as near as the system can
    // say), counted from the first frame pulled; monotonic, stands still while paused, never
    // more than was pulled; after lost() it keeps its last count. 0 when closed. Any thread;
    // never blocks.
    virtual std::uint64_t framesPlayed() const = 0;

    // The streams this output holds on the system that the current open does not play on (one
    // kept a moment after a song's end for the next to follow on, one closed while the system
    // was still creating it). A sound server takes a few hundred from one client at most, so a
    // stream forgotten now and then silences the program in the end.
    virtual std::size_t spareStreams() const { return 0; }
    // Lets every spare stream go: at once, or, while the system still creates it, as soon as
    // the system has answered. Returns at once; no callback comes of it.
    virtual void dropSpareStreams() {}

    // The system's words for why the last open failed or the device was lost, for the log;
    // empty when none is known. The window thread's, like open().
    virtual std::string failureReason() const { return {}; }
};

}  // namespace melodane::sound
