// The media player through MCI's parameter structures; a file name never becomes part of a
// command string.
#pragma once

#include <windows.h>

#include <mmsystem.h>

#include <string>

#include "platform/media_player.h"

namespace melodane::win32 {

// One open MCI device; closing it is the destructor's job.
class MciDevice {
public:
    MciDevice() = default;
    explicit MciDevice(MCIDEVICEID id) : id_(id) {}
    MciDevice(MciDevice&& other) noexcept : id_(other.release()) {}
    MciDevice& operator=(MciDevice&& other) noexcept;
    MciDevice(const MciDevice&) = delete;
    MciDevice& operator=(const MciDevice&) = delete;
    ~MciDevice() { close(); }

    MCIDEVICEID id() const { return id_; }
    explicit operator bool() const { return id_ != 0; }
    void close();

private:
    MCIDEVICEID release() {
        const MCIDEVICEID id = id_;
        id_ = 0;
        return id;
    }
    MCIDEVICEID id_ = 0;
};

class MciPlayer final : public platform::MediaPlayer {
public:
    bool open(const std::string& path) override;
    bool play(long long fromMs) override;
    bool pauseToggle() override;
    bool stop() override;
    int state() override;
    int lengthSeconds() override;
    Problem problem() const override { return problem_; }

private:
    bool openDevice();
    bool status(DWORD_PTR item, DWORD_PTR& value) const;
    bool playFrom(long long fromMs);

    MciDevice device_;
    std::wstring path_;
    bool paused_ = false;
    bool started_ = false;  // played, and not stopped by us since
    Problem problem_ = Problem::None;
};

}  // namespace melodane::win32
