#include "app/app.h"

#include <utility>

#include "playback/chain.h"
#include "songlist/folder_scan.h"
#include "songlist/play_modes.h"
#include "window/texts.h"

namespace melodane {

void App::raise(Name source, Event event) {
    if (const auto operation = operationFor(source, event)) run(*operation);
}

void App::onHotKey(int id) {
    if (const auto operation = hotKeys_.dispatch(id)) run(*operation);
}

namespace {

// Counts a handler while it runs.
class Running {
public:
    explicit Running(int& depth) : depth_(depth) { ++depth_; }
    ~Running() { --depth_; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    int& depth_;
};

}  // namespace

void App::run(Operation operation) {
    {
        const Running running(running_);
        perform(operation);
    }
    // Every command may change what follows, and a tick the time left.
    refreshDisplay();
}

void App::perform(Operation operation) {
    switch (operation) {
        case Operation::CreationSequence: creationSequence(); break;
        case Operation::ShutDown: shutDown(); break;
        case Operation::Tick: playback_.tick(); break;
        case Operation::ShowContextMenu: showContextMenu(p_); break;
        case Operation::PlayStop: playback_.playStop(); break;
        case Operation::PauseContinue: playback_.pauseContinue(); break;
        case Operation::NextSong: playback_.next(); break;
        case Operation::PreviousSong: playback_.previous(); break;
        case Operation::MarkAuto: markSelectedSong(p_, false); break;
        case Operation::MarkManual: markSelectedSong(p_, true); break;
        case Operation::Stop: playback_.stop(); break;
        case Operation::FadeOut: playback_.fadeOut(); break;
        case Operation::ToggleDisplay: toggleDisplay(); break;
    }
}

void App::onSongEnded() {
    {
        const Running running(running_);
        playback_.songEnded();
    }
    refreshDisplay();
}

void App::onPlayerProblem() {
    {
        const Running running(running_);
        playback_.playerProblem();
    }
    refreshDisplay();
}

void App::onFadeEnded() {
    {
        const Running running(running_);
        playback_.fadeEnded();
    }
    refreshDisplay();
}

void App::onDisplayClosed() {
    shownOnDisplay_.reset();
    p_.menu.setChecked(Name::displayItem, false);
}

void App::toggleDisplay() {
    shownOnDisplay_.reset();
    if (p_.display.isOpen()) {
        p_.display.close();
    } else {
        p_.display.open();
    }
    p_.menu.setChecked(Name::displayItem, p_.display.isOpen());
}

void App::refreshDisplay() {
    if (running_ > 0 || !p_.display.isOpen()) return;
    platform::DisplayContent content = displayContent(p_, playback_);
    if (shownOnDisplay_ == content) return;
    p_.display.show(content);
    shownOnDisplay_ = std::move(content);
}

void App::creationSequence() {
    p_.window.setTitle(std::string(text::kTitle));
    const std::string settingsFile = settingsFilePath(p_.files);
    if (!p_.files.fileExists(settingsFile)) {
        p_.files.writeFile(settingsFile, std::string(text::kNewSettingsFile));
    }
    if (!scanProgramFolder(p_)) {
        creationAborted_ = true;
        return;
    }
    loadPlayModes(p_);
    hotKeys_.registerAll();
    const std::string taken = hotKeys_.takenKeys();
    if (!hotKeys_.available()) {
        p_.statusLabel.setText(std::string(text::kReady) + " " + std::string(text::kNoHotKeys));
    } else if (!taken.empty()) {
        p_.statusLabel.setText(std::string(text::kReady) + " " + taken +
                               std::string(text::kKeysTaken));
    }
}

void App::shutDown() {
    hotKeys_.releaseAll();
    // The display goes with the main window: the program ends when the operator closes that.
    if (p_.display.isOpen()) p_.display.close();
    p_.menu.setChecked(Name::displayItem, false);
}

}  // namespace melodane
