#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "app/layout.h"
#include "platform/hot_key_service.h"

namespace melodane {

enum class ArrowKey { Right, Left, Up, Down };

struct HotKeyBinding {
    ArrowKey key;
    int virtualKey;
    Operation operation;
    std::string_view arrow;  // as the operator reads it
};

// In registration and dispatch order.
inline constexpr std::array<HotKeyBinding, 4> kHotKeyBindings{{
    {ArrowKey::Right, 0x27, Operation::PlayStop, "→"},
    {ArrowKey::Left, 0x25, Operation::PauseContinue, "←"},
    {ArrowKey::Up, 0x26, Operation::PreviousSong, "↑"},
    {ArrowKey::Down, 0x28, Operation::NextSong, "↓"},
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

private:
    platform::HotKeyService& service_;
    std::array<int, 4> ids_{};
    int nextId_ = kFirstHotKeyId;
};

}  // namespace melodane
