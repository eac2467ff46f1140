#include "songlist/play_modes.h"

#include <cmath>

#include "app/texts.h"
#include "songlist/text_to_number.h"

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

void loadPlayModes(platform::Platform& p) {
    const std::string file = settingsFilePath(p.files);
    const std::string section(text::kSection);
    const int rows = p.songList.rowCount();
    for (int row = 0; row < rows; ++row) {
        const std::string stored =
            p.settings.read(file, section, p.songList.cell(row, 0), std::string(text::kAutoValue));
        p.songList.setCell(row, 2, std::string(modeTextOf(stored)));
    }
}

void markSelectedSong(platform::Platform& p, bool manual) {
    const int row = p.songList.currentRow();
    if (row < 0) return;
    p.settings.write(settingsFilePath(p.files), std::string(text::kSection),
                     p.songList.cell(row, 0),
                     std::string(manual ? text::kManualValue : text::kAutoValue));
    p.songList.setCell(row, 2, std::string(manual ? text::kManualPlay : text::kAutoPlay));
}

void showContextMenu(platform::Platform& p) {
    const std::string mode = p.songList.cell(p.songList.currentRow(), 2);
    p.menu.setChecked(Name::自动播放, mode == text::kAutoPlay);
    p.menu.setChecked(Name::手动播放, mode == text::kManualPlay);
    p.menu.popupAtCursor();
}

}  // namespace melodane
