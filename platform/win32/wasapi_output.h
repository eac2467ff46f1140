// The engine's sound output on Windows: WASAPI in shared mode, event driven (Windows 7 SP1 and
// later). Every call that can wait on a device (activating, initialising, starting, stopping,
// releasing a client, even listing the endpoints, which under Wine 8.0 asks the sound server) runs
// on the output's own thread; the methods here hand a request over and return. The device
// list is kept on that thread too and refreshed whenever the endpoints change.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/sound_output.h"
#include "platform/win32/handles.h"

struct IMMDeviceEnumerator;

namespace melodane::win32 {

class WasapiOutput final : public sound::SoundOutput {
public:
    WasapiOutput();
    WasapiOutput(const WasapiOutput&) = delete;
    WasapiOutput& operator=(const WasapiOutput&) = delete;
    // Waits for the output's thread to release its device.
    ~WasapiOutput() override;

    // As last seen by the output's thread.
    std::vector<std::string> devices() override;
    std::vector<std::string> deviceIds() override;
    // False only when the output's thread has looked and found no render device at all. The
    // first open in the output's first quarter second waits for that look, so that a program
    // that plays at once knows as well.
    bool open(const std::string& device, sound::SampleFormat format, Listener& listener,
              bool paused) override;
    // Gets a client of that device ready on the output's thread, let go if no open comes.
    void prepare(const std::string& device) override;
    void pause(bool paused) override;
    // Waits for a callback under way (a pull copies from memory), never for the device.
    void close() override;
    std::uint64_t framesPlayed() const override { return played_.load(); }
    std::string failureReason() const override;

private:
    struct Command {
        enum Kind { Open, Prepare, Pause, Resume, Close, Quit } kind;
        std::uint64_t generation = 0;
        std::string device;
        sound::SampleFormat format;
        bool paused = false;
    };
    struct DeviceEntry {
        std::wstring id;
        std::string name;
    };
    class Stream;

    // Runs `call` on this open's listener unless a close or another open came meanwhile.
    template <typename Call>
    bool withListener(std::uint64_t generation, Call&& call);
    void post(Command command);

    // The output's thread.
    void run();
    void apply(const Command& command);
    void openStream(const Command& command);
    // The client for an open of this device (by name; empty for the default): the one kept if
    // it fits, or a new one; none when the device cannot be had.
    // The HRESULT of the call that failed when there is none.
    HRESULT streamFor(const std::string& device);
    void feed();
    // `reason`: what failureReason() says from now on.
    void lose(std::string reason);
    void refreshDevices();
    void publishPlayed(std::uint64_t frames);

    std::atomic<std::uint64_t> played_{0};
    std::atomic<std::uint64_t> generation_{0};  // of the last open or close

    // Held while a callback runs and while open() and close() change the listener.
    std::mutex callbackMutex_;
    Listener* listener_ = nullptr;

    mutable std::mutex mutex_;  // guards the fields below it
    std::string failure_;
    std::deque<Command> commands_;
    std::vector<std::string> deviceNames_;
    std::vector<std::string> deviceIds_;  // the endpoint ids, in the order of deviceNames_
    bool devicesKnown_ = false;
    std::condition_variable devicesSeen_;
    const std::chrono::steady_clock::time_point created_ = std::chrono::steady_clock::now();

    // Owned by the output's thread.
    IMMDeviceEnumerator* enumerator_ = nullptr;
    std::vector<DeviceEntry> deviceList_;
    std::wstring defaultId_;
    std::unique_ptr<Stream> stream_;
    std::uint64_t streamGeneration_ = 0;
    bool paused_ = false;
    bool drained_ = false;    // the listener ended and every frame it gave was played
    DWORD lastEvent_ = 0;     // when the device last asked for sound
    bool releasing_ = false;  // closed: the device goes unless an open comes soon
    DWORD closedAt_ = 0;

    UniqueFile wake_;     // a command is waiting
    UniqueFile changed_;  // the endpoints or the default changed
    std::thread thread_;
};

}  // namespace melodane::win32
