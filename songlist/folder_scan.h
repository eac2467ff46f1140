#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/file_system.h"

namespace melodane {

// What a scan touches: the files it lists, the song list and the status line it fills, and the
// window it keeps answering, at the pace the clock gives.
struct ScanServices {
    platform::FileSystem& files;
    platform::Clock& clock;
    platform::Window& window;
    platform::ListView& songList;
    platform::Label& statusLabel;
};

// Adds a row for every file of `folder` that matches `pattern`; the list keeps them in name
// order. Appends the separator to `folder` when it does not end in one. Returns false when the
// window was asked to close while the scan let pending messages run: the scan stopped there.
bool scanFolder(const ScanServices& s, std::string& folder, std::string_view pattern);

// Scans the program's own folder for "*.mp3" and ends with "就绪！" on the status line.
bool scanProgramFolder(const ScanServices& s);

}  // namespace melodane
