#include "songlist/folder_scan.h"

#include "window/texts.h"

namespace melodane {

bool scanFolder(platform::Platform& p, std::string& folder, std::string_view pattern) {
    const std::string sep = p.files.separator();
    if (!folder.ends_with(sep)) folder += sep;

    const auto search = p.files.find(folder, std::string(pattern));
    for (std::string name = search->next(); !name.empty(); name = search->next()) {
        if (!p.window.processPendingMessages()) return false;
        if (name == "." || name == "..") continue;
        if (!p.window.processPendingMessages()) return false;
        p.statusLabel.setText(std::string(text::kCurrentFile) + name);
        // The row lands at its sorted place; its other cells go through the returned index.
        const int row = p.songList.insertRow(0, name);
        p.songList.setCell(row, 1, folder + name);
        p.songList.setCell(row, 2, std::string(text::kNoMode));
    }
    return true;
}

bool scanProgramFolder(platform::Platform& p) {
    std::string folder = p.files.runDirectory();
    if (!scanFolder(p, folder, text::kSongPattern)) return false;
    p.statusLabel.setText(std::string(text::kReady));
    return true;
}

}  // namespace melodane
