#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace melodane {

// Adds a row for every file of `folder` that matches `pattern`; the list keeps them in name
// order. Appends the separator to `folder` when it does not end in one. Returns false when the
// window was asked to close while the scan let pending messages run: the scan stopped there.
bool scanFolder(platform::Platform& p, std::string& folder, std::string_view pattern);

// Scans the program's own folder for "*.mp3" and ends with "就绪！" on the status line.
bool scanProgramFolder(platform::Platform& p);

}  // namespace melodane
