#include "songlist/play_modes.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "songlist/text_to_number.h"
#include "text/case_fold.h"
#include "window/texts.h"

namespace melodane {

std::string settingsFilePath(const platform::FileSystem& files) {
    const std::string folder = files.runDirectory() + files.separator();
    std::string path = folder + std::string(text::kSettingsFileName);
    if (files.fileExists(path)) return path;
    std::string found;
    const auto search = files.find(folder, std::string(text::kSettingsFileName));
    for (std::string name = search->next(); !name.empty(); name = search->next()) {
        // The smallest of several spellings, so that every start takes the same one.
        if (sameIgnoringCase(name, text::kSettingsFileName) && (found.empty() || name < found)) {
            found = name;
        }
    }
    return found.empty() ? path : folder + found;
}

std::string_view modeTextOf(std::string_view storedValue) {
    const double mode = std::trunc(textToNumber(storedValue));
    if (mode == 0.0) return text::kAutoPlay;
    if (mode == 1.0) return text::kManualPlay;
    return text::kUnknownMode;
}

bool loadPlayModes(const platform::FileSystem& files, platform::SettingsStore& settings,
                   platform::ListView& songList) {
    const std::string file = settingsFilePath(files);
    settings.removeLeftovers(file);
    const int rows = songList.rowCount();
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row) names.push_back(songList.cell(row, 0));

    // One read of the file; each song then finds its entry here.
    const auto read = settings.readSectionFor(file, std::string(text::kSection),
                                              platform::KnownNames::all(names));
    const std::vector<platform::SettingsEntry> entries =
        read.value_or(std::vector<platform::SettingsEntry>{});
    std::unordered_map<std::string_view, const std::string*> exact;
    exact.reserve(entries.size());
    for (const auto& entry : entries) exact.try_emplace(entry.key, &entry.value);

    // Only a song without an entry of its own spelling, or with blanks around its name, needs
    // these; most folders have none.
    std::unordered_set<std::string_view> listedNames;
    const auto listed = [&](std::string_view name) {
        if (listedNames.empty()) listedNames.insert(names.begin(), names.end());
        return listedNames.count(name) != 0;
    };
    std::unordered_map<std::string, std::vector<const platform::SettingsEntry*>> folded;
    const auto spelledOtherwise = [&](std::string_view key) -> const std::string* {
        if (folded.empty()) {
            for (const auto& entry : entries) folded[caseFolded(entry.key)].push_back(&entry);
        }
        const auto same = folded.find(caseFolded(key));
        if (same == folded.end()) return nullptr;
        // An entry spelled otherwise serves this song only when no other song is called so.
        for (const auto* entry : same->second) {
            if (!listed(entry->key)) return &entry->value;
        }
        return nullptr;
    };

    for (int row = 0; row < rows; ++row) {
        const std::string& name = names[static_cast<std::size_t>(row)];
        const std::string_view key = platform::trimmedKey(name);
        std::string_view stored = text::kAutoValue;
        // " a.mp3" has no entry of its own where "a.mp3" is listed too.
        if (key == name || !listed(key)) {
            if (const auto it = exact.find(key); it != exact.end()) {
                stored = *it->second;
            } else if (const std::string* value = spelledOtherwise(key)) {
                stored = *value;
            }
        }
        songList.setCell(row, 2, std::string(modeTextOf(stored)));
    }
    return read.has_value();
}

void showContextMenu(const platform::ListView& songList, platform::PopupMenu& menu) {
    const std::string mode = songList.cell(songList.currentRow(), 2);
    menu.setChecked(Name::autoPlayItem, mode == text::kAutoPlay);
    menu.setChecked(Name::manualPlayItem, mode == text::kManualPlay);
    // Without a row a mark has nothing to mark: the items say so rather than do nothing.
    const bool row = songList.currentRow() >= 0;
    menu.setEnabled(Name::autoPlayItem, row);
    menu.setEnabled(Name::manualPlayItem, row);
    menu.popupAtCursor();
}

void ModeMarks::showMenu() {
    // Kept before the menu shows: a menu that runs its own loop raises the command inside it.
    menuRow_ = songList_.currentRow();
    menuName_ = songList_.cell(menuRow_, 0);
    menuOpen_ = true;
    showContextMenu(songList_, menu_);
}

void ModeMarks::mark(bool manual) {
    int row = songList_.currentRow();
    if (std::exchange(menuOpen_, false)) {
        row = menuRow_;
        if (row >= 0 && songList_.cell(row, 0) != menuName_) row = -1;
    }
    if (row < 0) return;
    const std::string name = songList_.cell(row, 0);
    const std::string_view key = platform::trimmedKey(name);
    // Where another song's name differs only in case, each keeps an entry of its own; where it
    // is the same without blanks, the one entry cannot tell them apart.
    auto match = platform::KeyMatch::AnyCase;
    bool shared = false;
    const int rows = songList_.rowCount();
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(rows));
    for (int other = 0; other < rows; ++other) {
        names.push_back(other == row ? name : songList_.cell(other, 0));
        const std::string& otherName = names.back();
        if (otherName == name) continue;
        const std::string_view otherKey = platform::trimmedKey(otherName);
        if (otherKey == key) {
            shared = true;
        } else if (sameIgnoringCase(otherKey, key)) {
            match = platform::KeyMatch::ExactCase;
        }
    }
    const bool saved =
        !shared &&
        settings_.writeFor(settingsFilePath(files_), std::string(text::kSection), std::string(key),
                           std::string(manual ? text::kManualValue : text::kAutoValue), match,
                           platform::KnownNames::all(names));
    std::erase(unsaved_, name);
    if (!saved) {
        // The row goes on saying what the next start will read; a mark shown but forgotten
        // at the restart would surprise the operator.
        unsaved_.push_back(name);
        logFailure(log_, "play mode not written", settingsFilePath(files_) + ": " + name,
                   shared ? "another song has the same key" : settings_.failureReason());
        statusLine_.hold(std::string(text::kModeNotSaved) + name);
        return;
    }
    songList_.setCell(row, 2, std::string(manual ? text::kManualPlay : text::kAutoPlay));
}

}  // namespace melodane
