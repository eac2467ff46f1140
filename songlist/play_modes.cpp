#include "songlist/play_modes.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "songlist/text_to_number.h"
#include "window/texts.h"

namespace melodane {

std::string settingsFilePath(const platform::FileSystem& files) {
    return files.runDirectory() + files.separator() + std::string(text::kSettingsFileName);
}

std::string_view modeTextOf(std::string_view storedValue) {
    const double mode = std::trunc(textToNumber(storedValue));
    if (mode == 0.0) return text::kAutoPlay;
    if (mode == 1.0) return text::kManualPlay;
    return text::kUnknownMode;
}

namespace {

std::string foldCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

void loadPlayModes(platform::Platform& p) {
    const std::string file = settingsFilePath(p.files);
    p.settings.removeLeftovers(file);
    const int rows = p.songList.rowCount();
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row) names.push_back(p.songList.cell(row, 0));

    // One read of the file; each song then finds its entry here.
    const auto entries = p.settings.readSection(file, std::string(text::kSection));
    std::unordered_map<std::string_view, const std::string*> exact;
    exact.reserve(entries.size());
    for (const auto& entry : entries) exact.try_emplace(entry.key, &entry.value);

    // Only a song without an entry of its own spelling needs these; most files have none.
    std::unordered_map<std::string, std::vector<const platform::SettingsEntry*>> folded;
    std::unordered_set<std::string_view> listed;
    const auto spelledOtherwise = [&](const std::string& name) -> const std::string* {
        if (listed.empty()) {
            listed.insert(names.begin(), names.end());
            for (const auto& entry : entries) folded[foldCase(entry.key)].push_back(&entry);
        }
        const auto same = folded.find(foldCase(name));
        if (same == folded.end()) return nullptr;
        // An entry spelled otherwise serves this song only when no other song is called so.
        for (const auto* entry : same->second) {
            if (listed.count(entry->key) == 0) return &entry->value;
        }
        return nullptr;
    };

    for (int row = 0; row < rows; ++row) {
        const std::string& name = names[static_cast<std::size_t>(row)];
        std::string_view stored = text::kAutoValue;
        if (const auto it = exact.find(name); it != exact.end()) {
            stored = *it->second;
        } else if (const std::string* value = spelledOtherwise(name)) {
            stored = *value;
        }
        p.songList.setCell(row, 2, std::string(modeTextOf(stored)));
    }
}

void markSelectedSong(platform::Platform& p, bool manual) {
    const int row = p.songList.currentRow();
    if (row < 0) return;
    const std::string name = p.songList.cell(row, 0);
    // Where another song's name differs only in case, each keeps an entry of its own.
    auto match = platform::KeyMatch::AnyCase;
    const int rows = p.songList.rowCount();
    for (int other = 0; other < rows; ++other) {
        const std::string otherName = other == row ? name : p.songList.cell(other, 0);
        if (otherName != name && platform::sameIgnoringCase(otherName, name)) {
            match = platform::KeyMatch::ExactCase;
            break;
        }
    }
    const bool saved =
        p.settings.write(settingsFilePath(p.files), std::string(text::kSection), name,
                         std::string(manual ? text::kManualValue : text::kAutoValue), match);
    p.songList.setCell(row, 2, std::string(manual ? text::kManualPlay : text::kAutoPlay));
    if (!saved) p.statusLabel.setText(std::string(text::kModeNotSaved) + name);
}

void showContextMenu(platform::Platform& p) {
    const std::string mode = p.songList.cell(p.songList.currentRow(), 2);
    p.menu.setChecked(Name::autoPlayItem, mode == text::kAutoPlay);
    p.menu.setChecked(Name::manualPlayItem, mode == text::kManualPlay);
    p.menu.popupAtCursor();
}

}  // namespace melodane
