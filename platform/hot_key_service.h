#pragma once

namespace melodane::platform {

// System-wide hot keys on the main window. Ids are chosen by the caller (hotkeys/). A press of
// a registered key reaches App::onHotKey(id) on the window thread, once per press, however
// long the key is held.
class HotKeyService {
public:
    virtual ~HotKeyService() = default;
    // Registers `virtualKey` (a Windows virtual-key code) without modifiers under `id`; false
    // when another program holds the key.
    virtual bool registerKey(int id, int virtualKey) = 0;
    // Releases the key; an id that is not registered does nothing.
    virtual void unregisterKey(int id) = 0;
};

}  // namespace melodane::platform
