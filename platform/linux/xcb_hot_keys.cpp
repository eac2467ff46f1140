/*
 * Turns key presses anywhere on an X11 desktop into calls of onPressed with the id the key was
 * registered under. Registering goes from key to keysym, to keycodes and an X modifier mask, and
 * KeyGrabber then asks the server for grabs on the root window. Events come back on the same
 * connection: a socket notifier or a zero-delay timer runs readEvents, which passes presses to
 * pressed() for matching against grabs_. held_ links the two ends, since a press of a key already
 * down counts as an auto-repeat until its release is read.
 */
#include "platform/linux/xcb_hot_keys.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>
// xkb.h names a struct member `explicit`, which C++ reserves.
#ifdef __clang__
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit
#ifdef __clang__
#pragma clang diagnostic pop
#endif

#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

namespace melodane::linux_backend {

namespace {

// xcb hands out replies, errors and events from malloc; this deleter is their RAII.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }  // NOLINT(cppcoreguidelines-*)
};
// Null when the request failed, so callers test it before reading.
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

// The server's map is eight rows, one per modifier bit, of keycodes_per_modifier slots. With 4
// slots per row, a code found at index 17 is in row 4, which gives the mask 1 << 4 = 16 (Mod2). 0
// means that none of the codes acts as a modifier.
uint16_t findModifierMask(xcb_connection_t* connection, const std::vector<xcb_keycode_t>& codes) {
    if (codes.empty()) return 0;
    const XcbReply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    if (!mapping) return 0;
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int j = 0; j < perModifier; ++j) {
            const xcb_keycode_t code = keycodes[modifier * perModifier + j];
            // Unused slots of a row hold 0, which is no key.
            if (code != 0 && std::find(codes.begin(), codes.end(), code) != codes.end()) {
                return static_cast<uint16_t>(1u << modifier);
            }
        }
    }
    return 0;
}

// Without this the server sends a release and a press for every auto-repeat of a held key;
// with it, only presses, which the held-key rule then swallows.
void askForDetectableAutoRepeat(xcb_connection_t* connection) {
    // The XKB extension has to be negotiated on a connection before the server accepts its other
    // requests.
    const XcbReply<xcb_xkb_use_extension_reply_t> use(xcb_xkb_use_extension_reply(
        connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
        nullptr));
    if (!use || !use->supported) return;
    // The flag is passed twice: once to name the bit to change, once as its new value. The reply
    // goes unused; if the request fails, readEvents still pairs up repeats by their time stamps.
    const XcbReply<xcb_xkb_per_client_flags_reply_t> flags(xcb_xkb_per_client_flags_reply(
        connection,
        xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD,
                                 XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                 XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
        nullptr));
}

constexpr uint8_t kEventTypeMask = 0x7f;  // the top bit marks events sent by a client

}  // namespace

XcbConnection connectToDisplay() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return nullptr;
    // xcb_connect reports failure through the connection's error state, and even a failed
    // connection has to be disconnected, which the smart pointer does on the early return.
    XcbConnection connection(xcb_connect(nullptr, nullptr));
    if (!connection || xcb_connection_has_error(connection.get())) return nullptr;
    return connection;
}

// The range cases need KeyCode to list letters, digits, F keys and numpad digits in unbroken runs,
// as the keysyms do: F5 is 4 past F1, so it becomes XK_F1 + 4, which is XK_F5.
xcb_keysym_t keysymOf(platform::KeyCode code) {
    using platform::KeyCode;
    const auto at = [code](KeyCode first) {
        return static_cast<xcb_keysym_t>(static_cast<int>(code) - static_cast<int>(first));
    };
    if (code >= KeyCode::A && code <= KeyCode::Z) return XK_a + at(KeyCode::A);
    if (code >= KeyCode::Digit0 && code <= KeyCode::Digit9) return XK_0 + at(KeyCode::Digit0);
    if (code >= KeyCode::F1 && code <= KeyCode::F24) return XK_F1 + at(KeyCode::F1);
    if (code >= KeyCode::Numpad0 && code <= KeyCode::Numpad9) return XK_KP_0 + at(KeyCode::Numpad0);
    switch (code) {
        case KeyCode::Left: return XK_Left;
        case KeyCode::Up: return XK_Up;
        case KeyCode::Right: return XK_Right;
        case KeyCode::Down: return XK_Down;
        case KeyCode::PageUp: return XK_Prior;
        case KeyCode::PageDown: return XK_Next;
        case KeyCode::Home: return XK_Home;
        case KeyCode::End: return XK_End;
        case KeyCode::Insert: return XK_Insert;
        case KeyCode::Delete: return XK_Delete;
        case KeyCode::Space: return XK_space;
        case KeyCode::Enter: return XK_Return;
        case KeyCode::Escape: return XK_Escape;
        case KeyCode::Tab: return XK_Tab;
        case KeyCode::Backspace: return XK_BackSpace;
        case KeyCode::MediaPlayPause: return XF86XK_AudioPlay;
        case KeyCode::MediaStop: return XF86XK_AudioStop;
        case KeyCode::MediaNext: return XF86XK_AudioNext;
        case KeyCode::MediaPrevious: return XF86XK_AudioPrev;
        // keycodesOf turns 0 into an empty list, so registering such a key fails as one the
        // keyboard lacks.
        default: return 0;
    }
}

// ---------------------------------------------------------------- grabber

KeyGrabber::KeyGrabber(xcb_connection_t* connection)
    : connection_(connection), symbols_(xcb_key_symbols_alloc(connection)) {
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Only the first screen is used. Without one root_ stays 0, and grab() refuses.
    if (screens.rem > 0) root_ = screens.data->root;
    // keycodesOf reads symbols_, so these lookups must come after its allocation. A NumLock mask
    // of 0 means no modifier carries it; for Alt and Super a 0 leaves the defaults, Mod1 and Mod4.
    numLockMask_ = findModifierMask(connection, keycodesOf(XK_Num_Lock));
    if (const uint16_t alt = findModifierMask(connection, keycodesOf(XK_Alt_L)); alt != 0)
        altMask_ = alt;
    if (const uint16_t super = findModifierMask(connection, keycodesOf(XK_Super_L)); super != 0)
        superMask_ = super;
}

std::vector<xcb_keycode_t> KeyGrabber::keycodesOf(xcb_keysym_t keysym) const {
    std::vector<xcb_keycode_t> codes;
    if (!symbols_ || keysym == 0) return codes;
    const std::unique_ptr<xcb_keycode_t, FreeDeleter> list(
        xcb_key_symbols_get_keycode(symbols_.get(), keysym));
    // The list ends with XCB_NO_SYMBOL, and is null when no key carries the keysym.
    for (const xcb_keycode_t* c = list.get(); c != nullptr && *c != XCB_NO_SYMBOL; ++c) {
        codes.push_back(*c);
    }
    return codes;
}

std::vector<uint16_t> KeyGrabber::lockCombinations() const {
    std::vector<uint16_t> masks{0, XCB_MOD_MASK_LOCK};
    // Without a NumLock modifier its two masks would only repeat the first two. With NumLock on
    // Mod2 (16) the list is 0, 2, 16, 18, so a Ctrl key (4) is grabbed under 4, 6, 20 and 22.
    if (numLockMask_ != 0) {
        masks.push_back(numLockMask_);
        masks.push_back(static_cast<uint16_t>(XCB_MOD_MASK_LOCK | numLockMask_));
    }
    return masks;
}

uint16_t KeyGrabber::maskOf(std::uint8_t modifiers) const {
    uint16_t mask = 0;
    if ((modifiers & platform::kCtrl) != 0) mask |= XCB_MOD_MASK_CONTROL;
    if ((modifiers & platform::kAlt) != 0) mask |= altMask_;
    if ((modifiers & platform::kShift) != 0) mask |= XCB_MOD_MASK_SHIFT;
    if ((modifiers & platform::kWin) != 0) mask |= superMask_;
    return mask;
}

bool KeyGrabber::grab(const std::vector<xcb_keycode_t>& keycodes, uint16_t modifiers) {
    // With no keycodes there would be no request to refuse, and the grab would count as a success.
    if (root_ == 0 || keycodes.empty()) return false;
    std::vector<xcb_void_cookie_t> cookies;
    for (const xcb_keycode_t code : keycodes) {
        for (const uint16_t mask : lockCombinations()) {
            // All requests go out before the first check, so the wait for the server is not
            // repeated for each combination. The async modes keep keyboard and pointer events
            // flowing while the grab is active.
            cookies.push_back(xcb_grab_key_checked(connection_, 1, root_,
                                                   static_cast<uint16_t>(mask | modifiers), code,
                                                   XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    bool refused = false;
    // No early exit at the first refusal: xcb keeps the outcome of a checked request until it is
    // collected.
    for (const auto& cookie : cookies) {
        const XcbReply<xcb_generic_error_t> error(xcb_request_check(connection_, cookie));
        if (error) refused = true;  // BadAccess: another client has it
    }
    if (refused) ungrab(keycodes, modifiers);  // ungrab releases only what this client holds
    return !refused;
}

void KeyGrabber::ungrab(const std::vector<xcb_keycode_t>& keycodes, uint16_t modifiers) {
    for (const xcb_keycode_t code : keycodes) {
        for (const uint16_t mask : lockCombinations()) {
            xcb_ungrab_key(connection_, code, root_, static_cast<uint16_t>(mask | modifiers));
        }
    }
    // The ungrabs are only buffered until now; without the flush the keys could stay taken while
    // the program sits idle.
    xcb_flush(connection_);
}

// ---------------------------------------------------------------- hot keys

XcbHotKeys::XcbHotKeys() : connection_(connectToDisplay()) {
    // Leaves grabber_ empty, which makes available() and registerKey() return false.
    if (!connection_) return;
    // The grabber holds a bare pointer to the connection. connection_ is declared before grabber_
    // and notifier_, so it is destroyed after both.
    grabber_.emplace(connection_.get());
    askForDetectableAutoRepeat(connection_.get());
    // Qt's own connection too: the open menu reads the arrows there, and Qt takes a repeat's
    // release for the key going up whenever the press that follows it has not yet arrived.
    if (auto* x11 = qGuiApp != nullptr
                        ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                        : nullptr) {
        askForDetectableAutoRepeat(x11->connection());
    }
    notifier_.emplace(xcb_get_file_descriptor(connection_.get()), QSocketNotifier::Read);
    QObject::connect(&*notifier_, &QSocketNotifier::activated, [this] { readEvents(); });
}

XcbHotKeys::~XcbHotKeys() {
    if (!grabber_) return;
    for (const auto& [id, grab] : grabs_) grabber_->ungrab(grab.keycodes, grab.modifiers);
}

bool XcbHotKeys::registerKey(int id, platform::Key key) {
    if (!grabber_ || key.none()) return false;
    Grab grab{grabber_->keycodesOf(keysymOf(key.code)), grabber_->maskOf(key.modifiers)};
    const bool grabbed = grabber_->grab(grab.keycodes, grab.modifiers);
    // Has to be worked out before the move below takes the keycodes out of grab.
    failureReason_ = grabbed                 ? ""
                     : grab.keycodes.empty() ? "no such key on this keyboard"
                                             : "BadAccess: another X client grabs it";
    if (grabbed) grabs_[id] = std::move(grab);
    // Needed after a refusal too, since checking the grabs has waited on the server.
    readEventsSoon();
    return grabbed;
}

void XcbHotKeys::unregisterKey(int id) {
    const auto it = grabs_.find(id);
    if (it == grabs_.end()) return;
    grabber_->ungrab(it->second.keycodes, it->second.modifiers);
    // A code left in held_ would make the first press after a new registration look like an
    // auto-repeat.
    for (const xcb_keycode_t code : it->second.keycodes) held_.release(code);
    grabs_.erase(it);
    forgetRepeats(id);
    readEventsSoon();
}

void XcbHotKeys::readEventsSoon() {
    // Runs from the event loop, so onPressed is not called from inside registerKey or
    // unregisterKey. With the notifier as context, a pending call is dropped once the notifier is
    // gone.
    if (notifier_) QTimer::singleShot(0, &*notifier_, [this] { readEvents(); });
}

void XcbHotKeys::readEvents() {
    xcb_connection_t* c = connection_.get();
    using Event = std::unique_ptr<xcb_generic_event_t, FreeDeleter>;
    Event event(xcb_poll_for_event(c));
    while (event) {
        Event next;
        const uint8_t type = event->response_type & kEventTypeMask;
        if (type == XCB_KEY_PRESS) {
            const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(*event);
            pressed(press.detail, press.state);
        } else if (type == XCB_KEY_RELEASE) {
            const auto& release = reinterpret_cast<const xcb_key_release_event_t&>(*event);
            // Where detectable auto-repeat is missing, a repeat is a release and a press with
            // the same time stamp.
            next.reset(xcb_poll_for_queued_event(c));
            // The cast is read only after the type check beside it has shown that the event is a
            // key press.
            const auto* again = reinterpret_cast<const xcb_key_press_event_t*>(next.get());
            if (next && (next->response_type & kEventTypeMask) == XCB_KEY_PRESS &&
                again->detail == release.detail && again->time == release.time) {
                // Both halves of the repeat are dropped, and the key stays held.
                next.reset();
            } else {
                held_.release(release.detail);
            }
        }
        // An event taken while looking ahead is handled in the next round; polling again instead
        // would lose it.
        event = next ? std::move(next) : Event(xcb_poll_for_event(c));
    }
    // A closed socket stays readable, so the notifier would otherwise fire without end.
    if (xcb_connection_has_error(c) && notifier_) notifier_->setEnabled(false);  // server gone
}

void XcbHotKeys::pressed(xcb_keycode_t keycode, uint16_t modifiers) {
    constexpr uint16_t kRealModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 |
                                        XCB_MOD_MASK_2 | XCB_MOD_MASK_3 | XCB_MOD_MASK_4 |
                                        XCB_MOD_MASK_5;
    // The state also carries mouse buttons and locks, which must not spoil the match. Ctrl (4)
    // with CapsLock (2), NumLock on Mod2 (16) and the left button (256) is 278; the real modifiers
    // leave 20, and removing the lock mask 18 leaves 4, the mask stored for a plain Ctrl key.
    const uint16_t held = modifiers & kRealModifiers & static_cast<uint16_t>(~grabber_->lockMask());
    for (const auto& [id, grab] : grabs_) {
        // The match is exact: Ctrl+Shift with a key does not run what is registered for Ctrl with
        // that key.
        if (grab.modifiers != held) continue;
        if (std::find(grab.keycodes.begin(), grab.keycodes.end(), keycode) == grab.keycodes.end())
            continue;
        // An auto-repeat of a held key runs only a command that repeats.
        if (!held_.press(keycode) && !repeats(id)) return;
        if (onPressed) onPressed(id);
        // Leaving here also keeps the loop from going on over grabs_ after a handler that
        // registered or unregistered keys.
        return;
    }
}

}  // namespace melodane::linux_backend
