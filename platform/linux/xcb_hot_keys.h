// System-wide hot keys on X11: key grabs on the root window through a connection of our own,
// read on the window thread through a socket notifier.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QSocketNotifier>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hotkeys/held_keys.h"
#include "platform/linux/linux_hot_keys.h"

namespace melodane::linux_backend {

struct XcbConnectionDeleter {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using XcbConnection = std::unique_ptr<xcb_connection_t, XcbConnectionDeleter>;

// Connects to $DISPLAY; nothing when there is no X server to talk to.
XcbConnection connectToDisplay();

// The X keysym of a key this program registers; 0 for None.
xcb_keysym_t keysymOf(platform::KeyCode code);

// Grabs one key on a connection's root window under every lock combination (none, CapsLock,
// NumLock, both), so that the lock keys' state does not matter. Used by the hot keys and by
// the tests that play "another program" holding a key.
class KeyGrabber {
public:
    explicit KeyGrabber(xcb_connection_t* connection);
    KeyGrabber(const KeyGrabber&) = delete;
    KeyGrabber& operator=(const KeyGrabber&) = delete;

    // The key's codes; empty when the keyboard has no such key.
    std::vector<xcb_keycode_t> keycodesOf(xcb_keysym_t keysym) const;
    // The X modifier mask of a key's modifiers (platform::Modifier bits), Alt and Win where this
    // keyboard's map puts them.
    uint16_t maskOf(std::uint8_t modifiers) const;
    // With `modifiers` (an X mask) held. False when another client holds any of the
    // combinations (BadAccess); then nothing of this key stays grabbed.
    bool grab(const std::vector<xcb_keycode_t>& keycodes, uint16_t modifiers = 0);
    void ungrab(const std::vector<xcb_keycode_t>& keycodes, uint16_t modifiers = 0);
    // The modifiers that make no difference to a hot key.
    uint16_t lockMask() const { return static_cast<uint16_t>(XCB_MOD_MASK_LOCK | numLockMask_); }

private:
    std::vector<uint16_t> lockCombinations() const;

    struct SymbolsDeleter {
        void operator()(xcb_key_symbols_t* s) const { xcb_key_symbols_free(s); }
    };
    xcb_connection_t* connection_;
    std::unique_ptr<xcb_key_symbols_t, SymbolsDeleter> symbols_;
    xcb_window_t root_ = 0;
    uint16_t numLockMask_ = 0;
    uint16_t altMask_ = XCB_MOD_MASK_1;
    uint16_t superMask_ = XCB_MOD_MASK_4;
};

class XcbHotKeys final : public LinuxHotKeys {
public:
    XcbHotKeys();
    ~XcbHotKeys() override;
    XcbHotKeys(const XcbHotKeys&) = delete;
    XcbHotKeys& operator=(const XcbHotKeys&) = delete;

    bool available() const override { return grabber_.has_value(); }
    bool registerKey(int id, platform::Key key) override;
    std::string failureReason() const override { return failureReason_; }
    void unregisterKey(int id) override;

private:
    void readEvents();
    // Replies to our own requests can pull events into xcb's queue without the socket
    // becoming readable again, so each request is followed by a read from the event loop.
    void readEventsSoon();
    void pressed(xcb_keycode_t keycode, uint16_t modifiers);

    XcbConnection connection_;
    std::optional<KeyGrabber> grabber_;
    std::optional<QSocketNotifier> notifier_;
    struct Grab {
        std::vector<xcb_keycode_t> keycodes;
        uint16_t modifiers;  // X mask
    };
    std::map<int, Grab> grabs_;
    HeldKeys held_;  // by key code
    std::string failureReason_;
};

}  // namespace melodane::linux_backend
