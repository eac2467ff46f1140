// The file system and the hot keys through the Win32 API (the settings file: settings_store.h).
#pragma once

#include <windows.h>

#include <map>
#include <set>
#include <string>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/hot_key_service.h"
#include "platform/win32/settings_store.h"

namespace melodane::win32 {

class FileSystem final : public platform::FileSystem {
public:
    std::string runDirectory() const override;
    std::string separator() const override { return "\\"; }
    bool fileExists(const std::string& path) const override;
    std::unique_ptr<platform::FileSearch> find(const std::string& folder,
                                               const std::string& pattern) const override;
    bool writeFile(const std::string& path, const std::string& bytes) override;
};

// The folder of this program's executable, in UTF-16, without a trailing separator.
std::wstring moduleFolder();

// True when `name` matches the wildcard `pattern` (* and ?), letters compared without regard to
// case: what the file search means, without the matches through short 8.3 names.
bool matchesPattern(std::wstring_view name, std::wstring_view pattern);

class TickClock final : public platform::Clock {
public:
    long long nowMs() const override { return static_cast<long long>(GetTickCount64()); }
};

// A key held down runs its command once, also where MOD_NOREPEAT is not honoured (Wine repeats
// the hot key with the keyboard): after a press the key's id is held until the key is seen up.
class HotKeyService final : public platform::HotKeyService {
public:
    explicit HotKeyService(HWND owner = nullptr) : owner_(owner) {}
    HotKeyService(const HotKeyService&) = delete;
    HotKeyService& operator=(const HotKeyService&) = delete;
    ~HotKeyService() override;

    void attach(HWND owner) { owner_ = owner; }
    bool registerKey(int id, int virtualKey) override;
    void unregisterKey(int id) override;

    // For WM_HOTKEY: true when the press is to run its command, false for a key that has not
    // been released since its last press.
    bool takePress(int id);
    // For WM_TIMER: true when it was the release watch's timer.
    bool onTimer(UINT_PTR timerId);
    bool isHeld(int id) const { return held_.contains(id); }

    // The owner's timer that watches held keys; the controls' timer has another id.
    static constexpr UINT_PTR kReleaseTimerId = 0x4D48;
    static constexpr UINT kReleasePollMs = 15;

private:
    void releaseUpKeys();

    HWND owner_;
    std::map<int, int> registered_;  // id -> virtual key
    std::set<int> held_;
};

}  // namespace melodane::win32
