/*
 * Turns the program's arguments into a CommandLine, and prepares and checks the folder they name.
 * parseCommandLine() reads the words once, left to right, and returns at the first help, version
 * or error. absoluteFolder() gives the folder's full path, with "/" becoming "", and
 * folderProblem() undoes that before asking the system, while its messages show the folder as the
 * user typed it. Nothing here prints or exits: results go back as values.
 */
#include "platform/linux/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "app/remote.h"

namespace melodane::linux_backend {

namespace fs = std::filesystem;

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool options = true;
    for (const std::string& argument : arguments) {
        // After the first "--" every word counts as a folder, even one with a dash: `-- -songs`
        // gives the folder "-songs".
        if (options && argument == "--") {
            options = false;
        } else if (options && (argument == "--help" || argument == "-h")) {
            // Returns at once, so later words go unchecked: `--help --bogus` gives Help, but
            // `--bogus --help` gives UsageError.
            line.action = CommandLine::Action::Help;
            return line;
        } else if (options && argument == "--version") {
            line.action = CommandLine::Action::Version;
            return line;
        } else if (options && argument.rfind("--", 0) == 0 &&
                   remoteOperation(std::string_view(argument).substr(2))) {
            if (!line.command.empty()) {
                return {CommandLine::Action::UsageError, {}, "more than one command", {}};
            }
            // Kept without its dashes, "--next" as "next". A word remoteOperation() does not know
            // falls to the next branch as an unknown option.
            line.command = argument.substr(2);
        } else if (options && argument.size() > 1 && argument.front() == '-') {
            return {CommandLine::Action::UsageError, {}, "unknown option " + argument, {}};
        } else if (!line.folder.empty()) {
            return {CommandLine::Action::UsageError, {}, "more than one FOLDER", {}};
        } else if (argument.empty()) {
            // An empty folder in CommandLine means none was given, so an empty argument has to be
            // refused here.
            return {CommandLine::Action::UsageError, {}, "an empty FOLDER", {}};
        } else {
            line.folder = argument;
        }
    }
    // Set after the loop, so the command may stand before or after FOLDER.
    if (!line.command.empty()) line.action = CommandLine::Action::Command;
    return line;
}

// The commands are listed by hand, whereas parseCommandLine() asks remoteOperation(): a word added
// there is accepted without appearing in this text.
std::string usageText() {
    return "Usage: melodane [FOLDER]\n"
           "       melodane COMMAND [FOLDER]\n"
           "Plays the MP3 files of FOLDER at a meeting or ceremony; the arrow keys drive it\n"
           "from any program (Right play/stop, Left pause, Up previous, Down next).\n"
           "FOLDER holds the songs and sysmp3.ini; without it, the program's own folder,\n"
           "or, for an installed program, the folder chosen in a dialog. One copy runs per\n"
           "folder: a second start brings its window to the front.\n"
           "\n"
           "A COMMAND goes to the copy that runs for FOLDER (without FOLDER: for the\n"
           "program's folder, or for an installed program the copy started first), which\n"
           "runs it as its key would; the exit code is 0, or 3 when no copy runs there.\n"
           "  --play-stop       play the selected song, or stop the one that plays\n"
           "  --pause-continue  pause the song, or continue it\n"
           "  --next            play the next song\n"
           "  --previous        play the song before\n"
           "  --fade-out        fade the song out over the fade time, then stop\n"
           "  --stop            stop whatever plays; never starts a song\n"
           "  --volume-up       raise the level by 2 dB\n"
           "  --volume-down     lower the level by 2 dB\n"
           "  --dip             dip the music under speech, or bring it back\n"
           "Where the desktop gives no program the arrow keys (the status line says\n"
           "\"就绪！ 全局热键不可用\"), bind these commands to keys in the desktop's own keyboard\n"
           "settings; on GNOME: Settings → Keyboard → Custom Shortcuts →\n"
           "\"melodane --play-stop\". Media keys and sound menus reach it through MPRIS.\n"
           "\n"
           "  -h, --help     show this text and exit\n"
           "      --version  show the version and exit\n"
           "\n"
           "QT_QPA_PLATFORM=xcb or wayland picks the display when both are there.\n";
}

std::string versionText() { return std::string("melodane ") + MELODANE_VERSION + "\n"; }

std::string absoluteFolder(const std::string& folder) {
    std::error_code ec;
    // From /home/a, "../b/" becomes "/home/a/../b/", then "/home/b/", and the loop below leaves
    // "/home/b". With ec passed, a failure is reported there instead of thrown, and the folder is
    // used as given.
    std::string path = fs::absolute(folder, ec).lexically_normal().string();
    if (ec) path = folder;
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;  // "" for the root folder, as executableFolder() gives it
}

std::optional<std::string> folderProblem(const std::string& given, const std::string& absolute) {
    // stat() fails on an empty path, so the root folder gets its "/" back.
    const std::string path = absolute.empty() ? "/" : absolute;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int error = errno;
        // ENOTDIR means that an earlier part of the path is no folder, as in "song.mp3/x".
        if (error == ENOENT || error == ENOTDIR) return given + " is not a folder";
        return "cannot examine the folder " + given + ": " + std::strerror(error);
    }
    // stat() follows symbolic links, so a link to a folder passes.
    if (!S_ISDIR(st.st_mode)) return given + " is not a folder";
    // The songs are found by listing the folder and opened by their paths in it.
    if (::access(path.c_str(), R_OK | X_OK) != 0) {
        return "cannot examine the folder " + given + ": " + std::strerror(errno);
    }
    return std::nullopt;
}

}  // namespace melodane::linux_backend
