#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/controls.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/settings_store.h"
#include "songlist/status_line.h"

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
bool loadPlayModes(const platform::FileSystem& files, platform::SettingsStore& settings,
                   platform::ListView& songList);

// Checks 自动播放 or 手动播放 by the selected row's mode, greys both without a selected row,
// then pops up the menu.
void showContextMenu(const platform::ListView& songList, platform::PopupMenu& menu);

// The mode commands of the right-click menu.
class ModeMarks {
public:
    ModeMarks(platform::ListView& songList, StatusLine& statusLine, platform::PopupMenu& menu,
              const platform::FileSystem& files, platform::SettingsStore& settings,
              platform::Log& log)
        : songList_(songList),
          statusLine_(statusLine),
          menu_(menu),
          files_(files),
          settings_(settings),
          log_(log) {}
    // The right click: the menu's mode items will act on the row it selected, even when the
    // selection moves on (an automatic hand-over) while the menu is open.
    void showMenu();
    // Stores that row's mode (or the selected one's, without a menu) and shows it in its row.
    // When the file does not take it, or another listed song's name is the same without its
    // blanks, the row keeps what the file holds and the status line holds the note until the
    // next command. Without a row nothing is written.
    void mark(bool manual);
    // The songs whose last mark the file did not take, in the order they were marked.
    const std::vector<std::string>& unsavedMarks() const { return unsaved_; }

private:
    platform::ListView& songList_;
    StatusLine& statusLine_;
    platform::PopupMenu& menu_;
    const platform::FileSystem& files_;
    platform::SettingsStore& settings_;
    platform::Log& log_;
    int menuRow_ = -1;
    std::string menuName_;
    bool menuOpen_ = false;
    std::vector<std::string> unsaved_;
};

}  // namespace melodane
