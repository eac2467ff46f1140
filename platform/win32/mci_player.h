// The media player through MCI's parameter structures; a file name never becomes part of a
// command string.
#pragma once

#include <windows.h>

#include <mmsystem.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/media_player.h"
#include "platform/win32/handles.h"
#include "playback/mp3_length.h"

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

// The song file itself, opened for reading only once it is known to be a regular file: a
// device name, the device namespace or a FIFO is never opened, so nothing can block. Others
// may still read, write, rename or delete it meanwhile.
UniqueFile openRegularFile(const std::wstring& path);

// A file's bytes by offset, for the length walk; reads do not move a file pointer.
class FileBytes final : public ByteSource {
public:
    explicit FileBytes(UniqueFile file);
    std::uint64_t size() const override { return size_; }
    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> out) override;

private:
    UniqueFile file_;
    std::uint64_t size_ = 0;
};

// The length comes from the file's frames (MCI's figure is an estimate for a VBR file without
// a header or joined files), MCI's only where no frame is found. A file whose MCI device cannot
// be opened for want of a sound output still counts as open (NoDevice): its length is known,
// and every play tries the device again.
class MciPlayer final : public platform::MediaPlayer {
public:
    // MCI's notifications and the player's own messages go to `window`; the two events are
    // raised from handleMessage, on that window's thread.
    void setEvents(HWND window, std::function<void()> songEnded,
                   std::function<void()> problemChanged);
    // For the window procedure: true when the message was the player's.
    bool handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    bool open(const std::string& path) override;
    bool play(long long fromMs) override;
    bool pauseToggle() override;
    bool stop() override;
    State state() override;
    int lengthSeconds() override;
    Problem problem() const override { return problem_; }
    // Until the shared engine plays here: no fade (a stop cuts), the default output only.
    bool fadeOut(int /*ms*/) override { return false; }
    std::vector<std::string> outputs() override { return {}; }
    void setOutput(const std::string& /*name*/) override {}

private:
    MCIERROR openDevice();
    bool ensureDevice();
    bool status(DWORD_PTR item, DWORD_PTR& value) const;
    bool playFrom(long long fromMs);
    void closeDevice();
    void dropQueuedNotifications();
    void setProblem(Problem problem);

    MciDevice device_;
    std::wstring path_;  // the open file; empty when none is
    std::optional<long long> exactMs_;
    bool paused_ = false;
    bool started_ = false;      // played, and not stopped by us since
    bool awaitingEnd_ = false;  // a play whose end is to be told
    bool endTold_ = false;      // the last play's end was told: the device is done with it
    Problem problem_ = Problem::None;
    Problem told_ = Problem::None;  // as the last event (or the open) left it
    HWND window_ = nullptr;
    std::function<void()> songEnded_;
    std::function<void()> problemChanged_;
};

}  // namespace melodane::win32
