// The Linux program's media player: the shared sound engine on the Linux output, its notices
// brought to the window thread through Qt's event queue.
#pragma once

#include <QObject>

#include "platform/linux/linux_output.h"
#include "platform/sound/sound_engine.h"

namespace melodane::linux_backend {

// Needs a QCoreApplication; made and used on the window thread.
class LinuxPlayer {
public:
    LinuxPlayer();
    LinuxPlayer(const LinuxPlayer&) = delete;
    LinuxPlayer& operator=(const LinuxPlayer&) = delete;

    sound::SoundEngine& engine() { return engine_; }

private:
    LinuxOutput output_;
    QObject receiver_;  // the queued deliveries go away with it
    sound::SoundEngine engine_;
};

}  // namespace melodane::linux_backend
