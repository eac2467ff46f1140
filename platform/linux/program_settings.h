// The per-user settings file, ~/.config/Melodane/melodane.ini: the folder the start-up dialog
// chose last and the large display's place. Never in the song folder.
#pragma once

#include <QSettings>
#include <memory>
#include <string_view>

#include "platform/log.h"

namespace melodane::linux_backend {

// The file as QSettings, or nothing when something other than a regular file stands at its
// place: Qt reads it as it opens it, and would wait on a FIFO for a writer or read a device
// without end, before the window is up. A refusal is logged as `what` ("program settings not
// read", where there is a log); a missing file is no refusal, it is made on the first write.
std::unique_ptr<QSettings> openProgramSettings(platform::Log* log, std::string_view what);

}  // namespace melodane::linux_backend
