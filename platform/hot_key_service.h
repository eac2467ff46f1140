#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace melodane::platform {

// The keys a command can take, in words every backend maps to its own codes. Within each run
// (A–Z, Digit0–Digit9, F1–F24, Numpad0–Numpad9) the values follow each other, so a backend may
// count from the first.
enum class KeyCode : std::uint8_t {
    None,  // no key: the command has none
    // clang-format off
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    F13, F14, F15, F16, F17, F18, F19, F20, F21, F22, F23, F24,
    Left, Right, Up, Down,
    PageUp, PageDown, Home, End, Insert, Delete, Space, Enter, Escape, Tab, Backspace,
    Numpad0, Numpad1, Numpad2, Numpad3, Numpad4, Numpad5, Numpad6, Numpad7, Numpad8, Numpad9,
    MediaPlayPause, MediaStop, MediaNext, MediaPrevious,
    // clang-format on
};
inline constexpr int kLastKeyCode = static_cast<int>(KeyCode::MediaPrevious);

// Modifiers a key is pressed with, as bits.
enum Modifier : std::uint8_t {
    kCtrl = 1,
    kAlt = 2,
    kShift = 4,
    kWin = 8,  // the Windows key, Super or Logo elsewhere
};

struct Key {
    KeyCode code = KeyCode::None;
    std::uint8_t modifiers = 0;  // Modifier bits

    constexpr Key() = default;
    // A bare key converts, so that the plain keys read as themselves.
    constexpr Key(KeyCode c, std::uint8_t mods = 0)  // NOLINT(google-explicit-constructor)
        : code(c), modifiers(mods) {}
    constexpr bool none() const { return code == KeyCode::None; }
    constexpr bool operator==(const Key&) const = default;
    // For ordered sets; no meaning beyond that.
    constexpr bool operator<(const Key& other) const {
        return code != other.code ? code < other.code : modifiers < other.modifiers;
    }
};

// A key about to be registered, with what the desktop may show of it.
struct KeyRequest {
    Key key;
    std::string_view id;           // stable across runs: the command's, not the key's
    std::string_view description;  // the command, as the operator reads it
};

// System-wide hot keys on the main window. Ids are chosen by the caller (hotkeys/). A press of
// a registered key reaches App::onHotKey(id) on the window thread, once per press, however
// long the key is held, and only with exactly its modifiers (the lock keys aside).
class HotKeyService {
public:
    virtual ~HotKeyService() = default;
    // False where this desktop offers no system-wide keys at all (no display to grab them on,
    // a Wayland compositor without the shortcuts portal): nothing could be registered.
    virtual bool available() const = 0;
    // The keys that registerKey is asked for next, all of them, before the first: a desktop that
    // binds a whole set in one request (the shortcuts portal) asks for this one. Others need
    // nothing of it.
    virtual void willRegister(std::span<const KeyRequest> /*keys*/) {}
    // Registers `key` with its modifiers under `id`; false when another program holds the
    // key, when this keyboard has no such key, or for Key{} (no key).
    virtual bool registerKey(int id, Key key) = 0;
    // Why the last registerKey failed, in the system's words where it gives any, for the log.
    virtual std::string failureReason() const { return {}; }
    // Releases the key; an id that is not registered does nothing.
    virtual void unregisterKey(int id) = 0;
    // The key registered next under `id` runs its command again on each repeat of the system
    // while it is held (a level's step), where every other key runs once per press. Called
    // before registerKey; forgotten with unregisterKey.
    virtual void repeatWhileHeld(int id) { repeating_.insert(id); }

protected:
    bool repeats(int id) const { return repeating_.contains(id); }
    void forgetRepeats(int id) { repeating_.erase(id); }

private:
    std::set<int> repeating_;
};

}  // namespace melodane::platform
