#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "hotkeys/held_keys.h"
#include "platform/hot_key_service.h"
#include "platform/log.h"
#include "window/operations.h"
#include "window/texts.h"

namespace melodane {

using platform::Key;
using platform::KeyCode;

// A command the operator can give a key of their own.
struct KeyCommand {
    std::string_view setting;  // its entry in the [Melodane] section
    // Nothing: the key is read, checked and kept, but no command runs on it yet.
    std::optional<Operation> operation;
    Key defaultKey;
    std::string_view label;       // as the settings dialog names it
    std::string_view shortcutId;  // as the desktop's shortcut settings know the command
};

// In registration and dispatch order, which is also the order of the settings file and the
// dialog. A new command is one more row.
inline constexpr std::array<KeyCommand, 9> kKeyCommands{{
    {"KeyPlayStop", Operation::PlayStop, KeyCode::Right, text::kPlayStopCommand, "play-stop"},
    {"KeyPauseContinue", Operation::PauseContinue, KeyCode::Left, text::kPauseContinueCommand,
     "pause-continue"},
    {"KeyPrevious", Operation::PreviousSong, KeyCode::Up, text::kPreviousCommand, "previous-song"},
    {"KeyNext", Operation::NextSong, KeyCode::Down, text::kNextCommand, "next-song"},
    {"KeyFadeOut", Operation::FadeOut, {}, text::kFadeOutCommand, "fade-out"},
    {"KeyDisplay", Operation::ToggleDisplay, {}, text::kDisplayCommand, "display"},
    {"KeyVolumeUp", Operation::VolumeUp, {}, text::kVolumeUpCommand, "volume-up"},
    {"KeyVolumeDown", Operation::VolumeDown, {}, text::kVolumeDownCommand, "volume-down"},
    {"KeyDip", Operation::Dip, {}, text::kDipCommand, "dip"},
}};

// A held key of these runs its command again on every repeat; every other once per press.
constexpr bool repeatsWhileHeld(Operation operation) {
    return operation == Operation::VolumeUp || operation == Operation::VolumeDown;
}

using KeySet = std::array<Key, kKeyCommands.size()>;
KeySet defaultKeys();

inline constexpr int kFirstHotKeyId = 33001;

// The commands' keys. Ids are handed out from 33001 on, one per registration, also for a
// registration that fails; a failed key, and a command without a key, keep the id 0. A
// registration after a release hands out new ids, so that a press still on its way under an
// old id runs nothing.
class HotKeys {
public:
    // `log`, where given, hears of every key that could not be registered.
    explicit HotKeys(platform::HotKeyService& service, platform::Log* log = nullptr)
        : service_(service), log_(log), keys_(defaultKeys()) {}

    // The keys of the next registerAll.
    void setKeys(const KeySet& keys) { keys_ = keys; }
    const KeySet& keys() const { return keys_; }
    void registerAll();
    void releaseAll();
    // The operation of a pressed key's id, or nothing for an id that matches no key.
    std::optional<Operation> dispatch(int id) const;
    // The id under which the command's key is registered; 0 when it is not.
    int idOf(Operation operation) const;
    // The id under which this key is registered; 0 when no command has it.
    int idOfKey(Key key) const;
    // A key that a window of ours saw itself while it holds the keyboard, which the system-wide
    // keys do not see then (the Linux context menu takes it). `id` 0: no registered command has
    // the key, and the window passes it on; otherwise the window keeps it, and `runs` says
    // whether the command of `id` runs now, once per press as for the system-wide keys.
    struct WindowKey {
        int id = 0;
        bool runs = false;
    };
    WindowKey windowKey(Key key, bool down, bool autoRepeat);
    // The window let the keyboard go: the keys still down are released elsewhere.
    void windowKeysReleased() { windowHeld_.releaseAll(); }
    // After registerAll: the keys that could not be registered, as the status line names them.
    std::string takenKeys() const;
    // False where no key could ever be registered: none is taken, there are none to take.
    bool available() const { return service_.available(); }

private:
    platform::HotKeyService& service_;
    platform::Log* log_;
    KeySet keys_;
    std::array<int, kKeyCommands.size()> ids_{};
    std::array<bool, kKeyCommands.size()> failed_{};
    int nextId_ = kFirstHotKeyId;
    HeldKeys windowHeld_;  // by id
};

}  // namespace melodane
