// What the Linux program settles before its window: the command line, a display that Qt can
// open, Qt's own texts in the user's language, and the program folder.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/command_line.h"
#include "platform/log.h"

class QTranslator;
struct xcb_connection_t;

namespace melodane::linux_backend {

// The desktop file's name, which desktops and the portal know the program by.
inline constexpr char kDesktopId[] = "org.melodane.Melodane";

struct XcbDisconnect {
    void operator()(xcb_connection_t* connection) const;
};
// The connection that the check of an X display opened, to be let go once Qt has its own: an X
// server that serves this program alone (xinit, a kiosk) resets itself when its last client
// goes, and turns away whoever connects meanwhile, so that Qt, finding no display, would abort.
using HeldDisplay = std::unique_ptr<xcb_connection_t, XcbDisconnect>;

// Picks the Qt platform the window will run on (QT_QPA_PLATFORM is set to it) before Qt is
// started, since Qt aborts the process when it finds none. The reason, in one line, when no
// display can be had.
std::optional<std::string> chooseDisplay(HeldDisplay& held);

// Qt's translation of its own texts (the folder dialog's buttons and labels, a text field's
// menu) for the user's locale, from the system's Qt translations, installed into the running
// QApplication for as long as translator lives. False where there is none (English, or the
// translations not installed); the program's own texts are Chinese whatever the locale.
bool installQtTranslations(QTranslator& translator);

// An installed program lives in a folder without songs that the user cannot write (or in the
// folder it was installed to): then the user is asked for the song folder.
struct FolderFacts {
    bool holdsSongs = false;  // an MP3 or a settings file
    bool writable = false;
    bool installFolder = false;
};
FolderFacts factsOf(const std::string& folder);
bool shouldAskForFolder(const FolderFacts& facts);

// The folder dialog, opening at the folder chosen last; the choice is remembered in the
// user's config folder. Nothing when the user cancels. Needs a QApplication.
std::optional<std::string> askForSongFolder(platform::Log& log);

}  // namespace melodane::linux_backend
