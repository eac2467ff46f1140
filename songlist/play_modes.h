#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace melodane {

// The settings file beside the songs: run directory + separator + "sysmp3.ini"; where no file
// of that name exists, one whose name differs from it only in case (SYSMP3.INI, as a folder
// copied from Windows may hold it).
std::string settingsFilePath(const platform::FileSystem& files);

// The status-column text of a stored value: 0 is automatic, 1 manual, anything else unknown.
std::string_view modeTextOf(std::string_view storedValue);

// Fills column 2 of every row from one read of the settings file, after removing what writes
// cut short left beside it. A song's entry is the one of its name without blanks at either end,
// spelled exactly so; else one equal to it without regard to case. Either serves it only where
// no other listed song bears exactly that spelling. False when the file exists but cannot be
// read: every row then shows automatic play.
bool loadPlayModes(platform::Platform& p);

// Checks 自动播放 or 手动播放 by the selected row's mode, then pops up the menu.
void showContextMenu(platform::Platform& p);

// The mode commands of the right-click menu.
class ModeMarks {
public:
    explicit ModeMarks(platform::Platform& p) : p_(p) {}
    // The right click: the menu's mode items will act on the row it selected, even when the
    // selection moves on (an automatic hand-over) while the menu is open.
    void showMenu();
    // Stores that row's mode (or the selected one's, without a menu) and shows it in its row.
    // When the file does not take it, or another listed song's name is the same without its
    // blanks, the row changes all the same and the status line says so; the next mark that is
    // saved gives the status line back what it showed before. Without a row nothing is written.
    void mark(bool manual);

private:
    platform::Platform& p_;
    int menuRow_ = -1;
    std::string menuName_;
    bool menuOpen_ = false;
    std::string shownBefore_;  // the status line before the first unsaved mark
    std::string unsavedText_;  // what that mark put there
};

}  // namespace melodane
