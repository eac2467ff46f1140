#pragma once

namespace melodane::platform {

// The keys this program takes, in words every backend maps to its own codes.
enum class ArrowKey { Right, Left, Up, Down };

// System-wide hot keys on the main window. Ids are chosen by the caller (hotkeys/). A press of
// a registered key reaches App::onHotKey(id) on the window thread, once per press, however
// long the key is held.
class HotKeyService {
public:
    virtual ~HotKeyService() = default;
    // False where this desktop offers no system-wide keys at all (no display to grab them on,
    // a Wayland compositor without the shortcuts portal): nothing could be registered.
    virtual bool available() const = 0;
    // Registers `key` without modifiers under `id`; false when another program holds the key.
    virtual bool registerKey(int id, ArrowKey key) = 0;
    // Releases the key; an id that is not registered does nothing.
    virtual void unregisterKey(int id) = 0;
};

}  // namespace melodane::platform
