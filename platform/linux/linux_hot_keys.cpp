#include "platform/linux/linux_hot_keys.h"

#include "platform/linux/portal_hot_keys.h"
#include "platform/linux/xcb_hot_keys.h"

namespace melodane::linux_backend {

std::unique_ptr<LinuxHotKeys> hotKeysFor(std::string_view qtPlatform) {
    if (qtPlatform == "xcb") return std::make_unique<XcbHotKeys>();
    // On Wayland an X grab would only see the keys while an XWayland window has the focus.
    if (qtPlatform.substr(0, 7) == "wayland") return std::make_unique<PortalHotKeys>();
    return std::make_unique<NoHotKeys>();
}

}  // namespace melodane::linux_backend
