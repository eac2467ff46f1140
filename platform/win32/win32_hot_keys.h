// The hot keys through RegisterHotKey on the main window.
#pragma once

#include <windows.h>

#include <set>

#include "platform/hot_key_service.h"

namespace melodane::win32 {

// The virtual-key code of a key this program registers.
UINT virtualKeyOf(platform::ArrowKey key);

class Win32HotKeys final : public platform::HotKeyService {
public:
    explicit Win32HotKeys(HWND owner = nullptr) : owner_(owner) {}
    Win32HotKeys(const Win32HotKeys&) = delete;
    Win32HotKeys& operator=(const Win32HotKeys&) = delete;
    ~Win32HotKeys() override;

    void attach(HWND owner) { owner_ = owner; }
    bool registerKey(int id, platform::ArrowKey key) override;
    void unregisterKey(int id) override;

private:
    HWND owner_;
    std::set<int> registered_;
};

}  // namespace melodane::win32
