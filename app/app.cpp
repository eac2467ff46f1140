#include "app/app.h"

#include <algorithm>

#include "songlist/folder_scan.h"
#include "songlist/play_modes.h"
#include "window/texts.h"

namespace melodane {

namespace {

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += ' ';
        out += part;
    }
    return out;
}

}  // namespace

void App::raise(Name source, Event event) {
    if (const auto operation = operationFor(source, event)) run(*operation);
}

void App::onHotKey(int id) {
    if (const auto operation = hotKeys_.dispatch(id)) run(*operation);
}

void App::run(Operation operation) {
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
        case Operation::OpenSettings: openSettings(); break;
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
    const ReadSettings read = readOperatorSettings(p_.settings, settingsFile);
    settings_ = read.settings;
    playback_.setFadeOutMs(settings_.fadeOutMs);
    p_.player.setOutput(settings_.output);
    registerKeys();

    std::vector<std::string> notes;
    if (const std::string keys = keyNotes(); !keys.empty()) notes.push_back(keys);
    if (!read.badKeys.empty())
        notes.push_back(std::string(text::kBadKeySetting) + joined(read.badKeys));
    if (!read.badOthers.empty())
        notes.push_back(std::string(text::kBadSetting) + joined(read.badOthers));
    if (!settings_.output.empty()) {
        const auto present = p_.player.outputs();
        if (std::find(present.begin(), present.end(), settings_.output) == present.end()) {
            notes.emplace_back(text::kOutputMissing);
        }
    }
    if (!notes.empty()) {
        p_.statusLabel.setText(std::string(text::kReady) + " " + joined(notes));
    }
}

void App::registerKeys() {
    hotKeys_.setKeys(settings_.keys);
    hotKeys_.registerAll();
}

std::string App::keyNotes() const {
    if (!hotKeys_.available()) {
        // Said once for the lot: there are no keys to register on this desktop.
        for (const Key key : settings_.keys) {
            if (!key.none()) return std::string(text::kNoHotKeys);
        }
        return {};
    }
    const std::string taken = hotKeys_.takenKeys();
    return taken.empty() ? std::string() : taken + std::string(text::kKeysTaken);
}

void App::openSettings() {
    if (dialogOpen_) return;
    dialogOpen_ = true;
    // A key field takes the next key pressed, also one of ours, which a registration would
    // take from every window.
    hotKeys_.releaseAll();
    p_.window.openSettingsDialog();
}

void App::onSettingsAccepted(const OperatorSettings& settings) {
    if (!dialogOpen_) return;
    dialogOpen_ = false;
    settings_ = settings;
    settings_.fadeOutMs = std::clamp(settings_.fadeOutMs, 0, kMaxFadeOutMs);
    const bool saved = writeOperatorSettings(p_.settings, settingsFilePath(p_.files), settings_);
    playback_.setFadeOutMs(settings_.fadeOutMs);
    p_.player.setOutput(settings_.output);
    registerKeys();
    std::vector<std::string> notes;
    if (const std::string keys = keyNotes(); !keys.empty()) notes.push_back(keys);
    if (!saved) notes.emplace_back(text::kSettingsNotSaved);
    if (!notes.empty()) p_.statusLabel.setText(joined(notes));
}

void App::onSettingsCancelled() {
    if (!dialogOpen_) return;
    dialogOpen_ = false;
    registerKeys();
}

void App::shutDown() { hotKeys_.releaseAll(); }

}  // namespace melodane
