#include "app/app.h"

#include "app/texts.h"
#include "songlist/folder_scan.h"
#include "songlist/play_modes.h"

namespace melodane {

int App::raise(Name source, Event event, int first, int /*second*/) {
    const auto operation = operationFor(source, event);
    if (!operation) return 0;
    if (*operation == Operation::HotKeyDispatch) {
        if (const auto bound = hotKeys_.dispatch(first)) run(*bound);
        return 0;
    }
    run(*operation);
    return 0;
}

void App::run(Operation operation) {
    switch (operation) {
        case Operation::CreationSequence: creationSequence(); break;
        case Operation::ShutDown: shutDown(); break;
        case Operation::Tick: playback_.tick(); break;
        case Operation::ShowContextMenu: showContextMenu(p_); break;
        case Operation::HotKeyDispatch: break;  // needs an id: see raise()
        case Operation::PlayStop: playback_.playStop(); break;
        case Operation::PauseContinue: playback_.pauseContinue(); break;
        case Operation::NextSong: playback_.next(); break;
        case Operation::PreviousSong: playback_.previous(); break;
        case Operation::MarkAuto: markSelectedSong(p_, false); break;
        case Operation::MarkManual: markSelectedSong(p_, true); break;
    }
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
    if (!taken.empty()) {
        p_.statusLabel.setText(std::string(text::kReady) + " " + taken +
                               std::string(text::kKeysTaken));
    }
}

void App::shutDown() { hotKeys_.releaseAll(); }

}  // namespace melodane
