// Qt's key events in the program's key words.
#pragma once

#include <QKeyEvent>
#include <optional>

#include "platform/hot_key_service.h"

namespace melodane::linux_backend {

// The key of a press with its modifiers; nothing for a key outside the vocabulary (a lone
// modifier, a keypad arrow, a sign typed with Shift).
std::optional<platform::Key> keyOf(const QKeyEvent& event);

}  // namespace melodane::linux_backend
