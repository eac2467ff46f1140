#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace melodane {

// The settings file beside the songs: run directory + separator + "sysmp3.ini".
std::string settingsFilePath(const platform::FileSystem& files);

// The status-column text of a stored value: 0 is automatic, 1 manual, anything else unknown.
std::string_view modeTextOf(std::string_view storedValue);

// Fills column 2 of every row from one read of the settings file, after removing what writes
// cut short left beside it. An entry spelled exactly as a song's name serves it; else one equal
// to it without regard to case, unless another listed song bears exactly that spelling.
void loadPlayModes(platform::Platform& p);

// Stores the selected song's mode and shows it in its row; when the file did not take it, the
// row changes all the same and the status line says so. Without a selection nothing is
// written and no row changes.
void markSelectedSong(platform::Platform& p, bool manual);

// Checks 自动播放 or 手动播放 by the selected row's mode, then pops up the menu.
void showContextMenu(platform::Platform& p);

}  // namespace melodane
