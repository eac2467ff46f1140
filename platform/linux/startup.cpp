#include "platform/linux/startup.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QSettings>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/remote.h"
#include "platform/linux/posix_file_system.h"
#include "platform/linux/unique_fd.h"

namespace melodane::linux_backend {

namespace fs = std::filesystem;

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : text + separator) {
        if (c != separator) {
            part += c;
        } else if (!part.empty()) {
            parts.push_back(std::exchange(part, {}));
        }
    }
    return parts;
}

// The file of a platform plugin Qt ships, or "" for one whose file is not known here.
std::string pluginFile(const std::string& platform) {
    if (platform == "wayland") return "libqwayland-generic.so";
    for (const char* known : {"xcb", "wayland-egl", "offscreen", "minimal", "minimalegl", "vnc",
                              "eglfs", "linuxfb", "vkkhrdisplay"}) {
        if (platform == known) return "libq" + platform + ".so";
    }
    return {};
}

bool pluginInstalled(const std::string& file) {
    std::vector<std::string> folders = split(environment("QT_QPA_PLATFORM_PLUGIN_PATH"), ':');
    for (const auto& folder : split(environment("QT_PLUGIN_PATH"), ':')) {
        folders.push_back(folder + "/platforms");
    }
    folders.push_back(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() + "/platforms");
    for (const auto& folder : folders) {
        if (::access((folder + '/').append(file).c_str(), R_OK) == 0) return true;
    }
    return false;
}

struct XcbDeleter {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

std::optional<std::string> x11Problem() {
    const std::string display = environment("DISPLAY");
    if (display.empty()) return "DISPLAY is not set";
    const std::unique_ptr<xcb_connection_t, XcbDeleter> c(xcb_connect(nullptr, nullptr));
    if (!c || xcb_connection_has_error(c.get()) != 0) {
        return "cannot open the X display \"" + display + "\"";
    }
    return std::nullopt;
}

std::optional<std::string> waylandProblem() {
    std::string socket = environment("WAYLAND_DISPLAY");
    if (socket.empty()) socket = "wayland-0";  // as libwayland does
    if (socket.front() != '/') {
        const std::string runtime = environment("XDG_RUNTIME_DIR");
        if (runtime.empty()) return "XDG_RUNTIME_DIR is not set, so there is no Wayland display";
        socket = runtime + "/" + socket;
    }
    const UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (!fd.valid() || socket.size() >= sizeof address.sun_path) {
        return "cannot connect to the Wayland display " + socket;
    }
    std::memcpy(address.sun_path, socket.c_str(), socket.size() + 1);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return "cannot connect to the Wayland display " + socket;
    }
    return std::nullopt;
}

std::optional<std::string> platformProblem(const std::string& platform) {
    const std::string file = pluginFile(platform);
    if (!file.empty() && !pluginInstalled(file)) {
        return "the Qt platform plugin \"" + platform + "\" is not installed" +
               (platform.rfind("wayland", 0) == 0 ? " (package qt6-wayland)" : "");
    }
    if (platform == "xcb") return x11Problem();
    if (platform.rfind("wayland", 0) == 0) return waylandProblem();
    return std::nullopt;  // offscreen and the like need nothing but their plugin
}

}  // namespace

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
        } else if (options && argument.rfind("--", 0) == 0 &&
                   remoteOperation(std::string_view(argument).substr(2))) {
            if (!line.command.empty()) {
                return {CommandLine::Action::UsageError, {}, "more than one command", {}};
            }
            line.command = argument.substr(2);
        } else if (options && argument.size() > 1 && argument.front() == '-') {
            return {CommandLine::Action::UsageError, {}, "unknown option " + argument, {}};
        } else if (!line.folder.empty()) {
            return {CommandLine::Action::UsageError, {}, "more than one FOLDER", {}};
        } else if (argument.empty()) {
            return {CommandLine::Action::UsageError, {}, "an empty FOLDER", {}};
        } else {
            line.folder = argument;
        }
    }
    if (!line.command.empty()) line.action = CommandLine::Action::Command;
    return line;
}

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

std::optional<std::string> chooseDisplay() {
    std::vector<std::string> candidates = split(environment("QT_QPA_PLATFORM"), ';');
    if (candidates.empty()) {
        // A Wayland session's own display first: there the portal gives the keys everywhere.
        const bool wayland =
            environment("XDG_SESSION_TYPE") == "wayland" ||
            (environment("DISPLAY").empty() && !environment("WAYLAND_DISPLAY").empty());
        candidates = wayland ? std::vector<std::string>{"wayland", "xcb"}
                             : std::vector<std::string>{"xcb", "wayland"};
    }
    std::string reasons;
    for (const std::string& platform : candidates) {
        // A platform name may carry options after ":" ("offscreen:fontconfig").
        const std::string name = platform.substr(0, platform.find(':'));
        const auto problem = platformProblem(name);
        if (!problem) {
            ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
            return std::nullopt;
        }
        reasons += (reasons.empty() ? "" : "; ") + *problem;
    }
    return "no display to show the window on: " + reasons;
}

FolderFacts factsOf(const std::string& folder) {
    const std::string path = folder.empty() ? "/" : folder;
    FolderFacts facts;
    facts.writable = ::access(path.c_str(), W_OK) == 0;
    std::error_code ec;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (matchesPattern(name, "*.mp3") || name == "sysmp3.ini") {
            facts.holdsSongs = true;
            break;
        }
    }
    std::error_code same;
    facts.installFolder = fs::equivalent(path, MELODANE_INSTALL_BINDIR, same);
    return facts;
}

bool shouldAskForFolder(const FolderFacts& facts) {
    if (facts.holdsSongs) return false;  // a copy beside its songs, as always
    // root may write anywhere, and a user install into ~/.local is writable too.
    return !facts.writable || facts.installFolder;
}

std::string absoluteFolder(const std::string& folder) {
    std::error_code ec;
    std::string path = fs::absolute(folder, ec).lexically_normal().string();
    if (ec) path = folder;
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;  // "" for the root folder, as executableFolder() gives it
}

std::optional<std::string> askForSongFolder() {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Melodane"),
                       QStringLiteral("melodane"));
    const QString last = settings.value(QStringLiteral("folder"), QDir::homePath()).toString();
    const QString chosen =
        QFileDialog::getExistingDirectory(nullptr, QStringLiteral("选择歌曲文件夹"), last);
    if (chosen.isEmpty()) return std::nullopt;
    settings.setValue(QStringLiteral("folder"), chosen);
    settings.sync();
    return absoluteFolder(chosen.toStdString());
}

}  // namespace melodane::linux_backend
