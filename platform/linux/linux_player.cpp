/*
 * Turns each engine callback into a queued deliver(), run later from receiver_'s event loop, never
 * inside the callback.
 */
#include "platform/linux/linux_player.h"

#include <QMetaObject>

namespace melodane::linux_backend {

LinuxPlayer::LinuxPlayer()
    : engine_(output_, [this] {
          QMetaObject::invokeMethod(
              &receiver_, [this] { engine_.deliver(); }, Qt::QueuedConnection);
      }) {}

}  // namespace melodane::linux_backend
