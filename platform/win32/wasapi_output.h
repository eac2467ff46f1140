// Sound through WASAPI in shared mode, event driven (Windows 7 SP1 and later). Every call that
// can wait on a device (activating, initialising, starting, stopping, releasing a client, even
// listing the endpoints, which under Wine asks the sound server) runs on the output's own
// thread: the methods here only hand a request over and return.
#pragma once

#include <windows.h>

#include <mmdeviceapi.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/handles.h"

namespace melodane::win32 {

class WasapiOutput {
public:
    // Called on the output's thread: fills `out` with interleaved float frames at the rate and
    // channel count given to start() and returns how many frames it wrote; fewer than asked
    // means there is nothing more for now, and silence plays until there is.
    using Pull = std::function<std::size_t(std::span<float> out)>;

    enum class Status {
        Stopped,   // no stream
        Starting,  // asked for, the device not yet running
        Playing,   // the device plays
        NoDevice,  // no output could be opened, or it went away; tried again every half second
    };

    WasapiOutput();
    WasapiOutput(const WasapiOutput&) = delete;
    WasapiOutput& operator=(const WasapiOutput&) = delete;
    ~WasapiOutput();

    // Called on the output's thread whenever status() changes; it must not wait.
    void setStatusChanged(std::function<void()> changed);

    // The render endpoints by their friendly names, as last seen (the list is kept up to date
    // on the output's thread); the system's default is not among them.
    std::vector<std::string> devices() const;
    // The default device's mix rate as last seen: decoding at it spares a conversion.
    unsigned preferredRate() const { return preferredRate_.load(); }

    // Plays what `pull` gives on the device of this name while it is present, else on the
    // system's default, which is then followed when it changes. Ends any earlier stream; the
    // count of frames played starts again at 0.
    void start(const std::string& device, unsigned rate, unsigned channels, Pull pull);
    // Ends the stream; nothing is pulled any more once this returns.
    void stop();
    Status status() const { return status_.load(); }
    // Frames of the current stream that the device has played, in the stream's own rate.
    // Frames a lost device had been given but not played count as played, so that a stream
    // taken over by another device still reaches its end.
    std::uint64_t framesPlayed() const { return played_.load(); }

private:
    struct Request;
    class Stream;
    struct DeviceEntry {
        std::wstring id;
        std::string name;
    };

    void run();
    void takeRequest();
    void openStream();
    bool feed();
    void reopen();
    bool onRightDevice() const;
    void refreshDevices();
    std::size_t pull(std::span<float> out);
    void setStatus(Status status);
    void publishPlayed(std::uint64_t frames);

    std::function<void()> statusChanged_;
    std::atomic<Status> status_{Status::Stopped};
    std::atomic<std::uint64_t> played_{0};
    std::atomic<unsigned> preferredRate_{48000};

    mutable std::mutex mutex_;  // guards the fields below it
    std::vector<std::string> deviceNames_;
    std::unique_ptr<Request> request_;
    std::uint64_t generation_ = 0;  // of the last request; a stale pull sees another one
    bool quit_ = false;
    // The pull of the current request: the window thread's stop() waits for a pull under way
    // to end, which is quick, never for the device.
    std::mutex pullMutex_;

    // Owned by the output's thread.
    std::unique_ptr<Stream> stream_;
    std::unique_ptr<Request> current_;
    std::uint64_t currentGeneration_ = 0;
    std::uint64_t playedBefore_ = 0;  // frames of this stream played on earlier devices
    IMMDeviceEnumerator* enumerator_ = nullptr;  // owned by run()
    std::vector<DeviceEntry> deviceList_;
    std::wstring defaultId_;

    UniqueFile wake_;     // a request is waiting
    UniqueFile devices_;  // the endpoints or the default changed
    std::thread thread_;
};

}  // namespace melodane::win32
