// Melodane on Linux: `melodane [FOLDER]`. FOLDER holds the songs and sysmp3.ini; without it,
// the folder of the executable, unless that is an installed program's folder.
// `melodane --next [FOLDER]` and the other commands reach the copy that runs there.
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QIcon>
#include <QTranslator>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/linux/linux_backend.h"
#include "platform/linux/linux_file_system.h"
#include "platform/linux/remote_control.h"
#include "platform/linux/startup.h"
#include "platform/linux/termination_signals.h"

namespace {

using namespace melodane::linux_backend;

// Exit codes of a command: 0 done, 3 no copy runs for the folder, 1 anything else (a FOLDER
// that is no folder too).
int runCommand(const CommandLine& line, char** argv) {
    std::optional<std::string> folder;
    if (!line.folder.empty()) {
        folder = absoluteFolder(line.folder);
        // No copy can run for a folder that is none: say that, not that none runs there.
        if (const auto problem = folderProblem(line.folder, *folder)) {
            std::fprintf(stderr, "melodane: %s\n", problem->c_str());
            return 1;
        }
    } else if (const std::string own = executableFolder(); !shouldAskForFolder(factsOf(own))) {
        folder = own;
    }
    // A command says its outcome in its exit code and at most one line. Qt 6.4's D-Bus thread
    // may warn about its own types while the process ends on a loaded machine; that is no news
    // for whoever bound the command to a key.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // No display is needed to send a command: a key binding may run it anywhere.
    int qtArgc = 1;
    const QCoreApplication qt(qtArgc, argv);
    const CommandResult result = sendCommand(QDBusConnection::sessionBus(), folder, line.command);
    switch (result.outcome) {
        case CommandResult::Outcome::Done: return 0;
        case CommandResult::Outcome::NoneRunning:
            std::fprintf(stderr, "melodane: %s\n", result.reason.c_str());
            return 3;
        case CommandResult::Outcome::Failed: break;
    }
    std::fprintf(stderr, "melodane: %s\n", result.reason.c_str());
    return 1;
}

// A second start of a folder shows the window of the copy that plays it.
bool raisedRunningCopy(const std::optional<std::string>& folder) {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!copyRuns(bus, folder)) return false;
    return sendCommand(bus, folder, "raise").outcome == CommandResult::Outcome::Done;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace melodane;
    using namespace melodane::linux_backend;
    const CommandLine line = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (line.action) {
        case CommandLine::Action::Help: std::fputs(usageText().c_str(), stdout); return 0;
        case CommandLine::Action::Version: std::fputs(versionText().c_str(), stdout); return 0;
        case CommandLine::Action::UsageError:
            // One line, as a key binding's log or a terminal shows it; --help has the rest.
            std::fprintf(stderr, "melodane: %s; see --help\n", line.error.c_str());
            return 2;
        case CommandLine::Action::Command: return runCommand(line, argv);
        case CommandLine::Action::Run: break;
    }
    std::string folder = line.folder.empty() ? executableFolder() : absoluteFolder(line.folder);
    if (!line.folder.empty()) {
        if (const auto problem = folderProblem(line.folder, folder)) {
            std::fprintf(stderr, "melodane: %s\n", problem->c_str());
            return 1;
        }
    }
    HeldDisplay heldDisplay;
    if (const auto problem = chooseDisplay(heldDisplay)) {
        std::fprintf(stderr, "melodane: %s\n", problem->c_str());
        return 1;
    }

    // Qt's own options are not taken: the command line is the program's.
    int qtArgc = 1;
    QApplication qt(qtArgc, argv);
    heldDisplay.reset();  // Qt's connection keeps the X server up now
    QTranslator qtTexts;
    installQtTranslations(qtTexts);
    // The desktop file's name: Wayland compositors match the window to it, and so its icon.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));
    QIcon bundled;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        bundled.addFile(QStringLiteral(":/icons/%1.png").arg(size));
    }
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("melodane"), bundled));
    if (line.folder.empty() && shouldAskForFolder(factsOf(folder))) {
        // A start from the desktop's menu while one runs: that one, not a second dialog.
        if (raisedRunningCopy(std::nullopt)) return 0;
        StderrLog log(platform::logWanted(std::getenv("MELODANE_LOG")));
        const auto chosen = askForSongFolder(log);
        if (!chosen) return 0;
        folder = *chosen;
    }
    // Every path the program builds is absolute, so a failed chdir changes nothing it does.
    [[maybe_unused]] const int changed = ::chdir(folder.empty() ? "/" : folder.c_str());
    if (raisedRunningCopy(folder)) return 0;
    LinuxBackend backend(folder);
    App app(backend.platform());
    const RemoteControl remote(QDBusConnection::sessionBus(), folder, app, backend.window());
    // Started at the same moment as another copy of the folder, which took the name first.
    if (!remote.claimed() && raisedRunningCopy(folder)) return 0;
    const TerminationSignals stopSignals([&backend] { backend.window().close(); });
    return backend.run(app);
}
