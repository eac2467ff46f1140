#include "platform/linux/startup.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/linux/linux_file_system.h"
#include "platform/linux/program_settings.h"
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

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }  // NOLINT: xcb's replies are malloc'd
};

// A server that is resetting drops a connection made in those milliseconds, even one whose
// setup it answered: only a reply tells that it serves this one.
HeldDisplay servedConnection() {
    HeldDisplay c(xcb_connect(nullptr, nullptr));
    if (!c || xcb_connection_has_error(c.get()) != 0) return nullptr;
    const std::unique_ptr<xcb_get_input_focus_reply_t, FreeReply> reply(
        xcb_get_input_focus_reply(c.get(), xcb_get_input_focus(c.get()), nullptr));
    if (!reply) return nullptr;
    return c;
}

std::optional<std::string> x11Problem(HeldDisplay& held) {
    const std::string display = environment("DISPLAY");
    if (display.empty()) return "DISPLAY is not set";
    // Started as another program, the server's last client, ended: the reset is over in
    // milliseconds, while an absent server stays absent.
    for (int tries = 0; tries < 40 && !held; ++tries) {
        if (tries > 0) ::usleep(25'000);
        held = servedConnection();
    }
    if (!held) return "cannot open the X display \"" + display + "\"";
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

std::optional<std::string> platformProblem(const std::string& platform, HeldDisplay& held) {
    const std::string file = pluginFile(platform);
    if (!file.empty() && !pluginInstalled(file)) {
        return "the Qt platform plugin \"" + platform + "\" is not installed" +
               (platform.rfind("wayland", 0) == 0 ? " (package qt6-wayland)" : "");
    }
    if (platform == "xcb") return x11Problem(held);
    if (platform.rfind("wayland", 0) == 0) return waylandProblem();
    return std::nullopt;  // offscreen and the like need nothing but their plugin
}

}  // namespace

void XcbDisconnect::operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }

std::optional<std::string> chooseDisplay(HeldDisplay& held) {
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
        const auto problem = platformProblem(name, held);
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
        if (matchesPattern(name, "*.mp3") || matchesPattern(name, "sysmp3.ini")) {
            facts.holdsSongs = true;
            break;
        }
    }
    std::error_code same;
    facts.installFolder = fs::equivalent(path, MELODANE_INSTALL_BINDIR, same);
    return facts;
}

bool installQtTranslations(QTranslator& translator) {
    // "qtbase" holds every text of the modules the program links (Widgets, DBus); "qt" would
    // also load the catalogues of modules it never uses.
    if (!translator.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return false;
    }
    return QCoreApplication::installTranslator(&translator);
}

bool shouldAskForFolder(const FolderFacts& facts) {
    if (facts.holdsSongs) return false;  // a copy beside its songs, as always
    // root may write anywhere, and a user install into ~/.local is writable too.
    return !facts.writable || facts.installFolder;
}

std::optional<std::string> askForSongFolder(platform::Log& log) {
    // Without the file the dialog still opens, at the home folder, and remembers nothing.
    const auto settings = openProgramSettings(&log, "program settings not read");
    const QString last =
        settings ? settings->value(QStringLiteral("folder"), QDir::homePath()).toString()
                 : QDir::homePath();
    const QString chosen =
        QFileDialog::getExistingDirectory(nullptr, QStringLiteral("选择歌曲文件夹"), last);
    if (chosen.isEmpty()) return std::nullopt;
    if (settings) {
        settings->setValue(QStringLiteral("folder"), chosen);
        settings->sync();
    }
    return absoluteFolder(chosen.toStdString());
}

}  // namespace melodane::linux_backend
