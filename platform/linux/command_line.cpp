#include "platform/linux/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace melodane::linux_backend {

namespace fs = std::filesystem;

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool options = true;
    for (const std::string& argument : arguments) {
        if (options && argument == "--") {
            options = false;
        } else if (options && (argument == "--help" || argument == "-h")) {
            line.action = CommandLine::Action::Help;
            return line;
        } else if (options && argument == "--version") {
            line.action = CommandLine::Action::Version;
            return line;
        } else if (options && argument.size() > 1 && argument.front() == '-') {
            return {CommandLine::Action::UsageError, {}, "unknown option " + argument};
        } else if (!line.folder.empty()) {
            return {CommandLine::Action::UsageError, {}, "more than one FOLDER"};
        } else if (argument.empty()) {
            return {CommandLine::Action::UsageError, {}, "an empty FOLDER"};
        } else {
            line.folder = argument;
        }
    }
    return line;
}

std::string usageText() {
    return "Usage: melodane [FOLDER]\n"
           "Plays the MP3 files of FOLDER at a meeting or ceremony; the arrow keys drive it\n"
           "from any program (Right play/stop, Left pause, Up previous, Down next).\n"
           "FOLDER holds the songs and sysmp3.ini; without it, the program's own folder,\n"
           "or, for an installed program, the folder chosen in a dialog.\n"
           "\n"
           "  -h, --help     show this text and exit\n"
           "      --version  show the version and exit\n"
           "\n"
           "QT_QPA_PLATFORM=xcb or wayland picks the display when both are there.\n";
}

std::string versionText() { return std::string("melodane ") + MELODANE_VERSION + "\n"; }

std::string absoluteFolder(const std::string& folder) {
    std::error_code ec;
    std::string path = fs::absolute(folder, ec).lexically_normal().string();
    if (ec) path = folder;
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;  // "" for the root folder, as executableFolder() gives it
}

std::optional<std::string> folderProblem(const std::string& given, const std::string& absolute) {
    const std::string path = absolute.empty() ? "/" : absolute;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) return given + " is not a folder";
        return "cannot examine the folder " + given + ": " + std::strerror(error);
    }
    if (!S_ISDIR(st.st_mode)) return given + " is not a folder";
    // The songs are found by listing the folder and opened by their paths in it.
    if (::access(path.c_str(), R_OK | X_OK) != 0) {
        return "cannot examine the folder " + given + ": " + std::strerror(errno);
    }
    return std::nullopt;
}

}  // namespace melodane::linux_backend
