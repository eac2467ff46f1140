#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/hot_key_service.h"
#include "window/layout.h"

namespace melodane {

using platform::ArrowKey;

struct HotKeyBinding {
    ArrowKey key;
    Operation operation;
    std::string_view arrow;  // as the operator reads it
};

// In registration and dispatch order.
inline constexpr std::array<HotKeyBinding, 4> kHotKeyBindings{{
    {ArrowKey::Right, Operation::PlayStop, "→"},
    {ArrowKey::Left, Operation::PauseContinue, "←"},
    {ArrowKey::Up, Operation::PreviousSong, "↑"},
    {ArrowKey::Down, Operation::NextSong, "↓"},
}};

inline constexpr int kFirstHotKeyId = 33001;

// The four arrow keys. Ids are handed out from 33001 on, one per registration, also for a
// registration that fails; a failed key keeps the id 0.
class HotKeys {
public:
    explicit HotKeys(platform::HotKeyService& service) : service_(service) {}

    void registerAll();
    void releaseAll();
    // The operation of a pressed key's id, or nothing for an id that matches no key.
    std::optional<Operation> dispatch(int id) const;
    int idOf(ArrowKey key) const { return ids_[static_cast<int>(key)]; }
    // After registerAll: the arrows of the keys that could not be registered, in their order.
    std::string takenKeys() const;
    // False where no key could ever be registered: none is taken, there are none to take.
    bool available() const { return service_.available(); }

private:
    platform::HotKeyService& service_;
    std::array<int, 4> ids_{};
    int nextId_ = kFirstHotKeyId;
};

}  // namespace melodane
