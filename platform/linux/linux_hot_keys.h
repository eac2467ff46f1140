// The Linux program's hot-key services: X11 key grabs, the desktop portal's global shortcuts
// on Wayland, or none. Which one depends on the Qt platform the window runs on.
#pragma once

#include <functional>

#include "platform/hot_key_service.h"

namespace melodane::linux_backend {

class LinuxHotKeys : public platform::HotKeyService {
public:
    // Raised on the window thread, once per press of a registered key.
    std::function<void(int id)> onPressed;
};

// Where the window cannot be seen (offscreen, minimal, vnc ...): the keys stay with the
// programs the user sees.
class NoHotKeys final : public LinuxHotKeys {
public:
    bool available() const override { return false; }
    bool registerKey(int /*id*/, platform::Key /*key*/) override { return false; }
    std::string failureReason() const override { return "no system-wide keys on this desktop"; }
    void unregisterKey(int /*id*/) override {}
};

}  // namespace melodane::linux_backend
