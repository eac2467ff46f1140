#include "songlist/folder_scan.h"

#include "window/texts.h"

namespace melodane {

namespace {

// About one frame: the window repaints and answers while nobody could read ten thousand names
// flying past, and pumping on every file would make a large folder's scan quadratic in the list's
// relayouts.
constexpr long long kPumpEveryMs = 15;

}  // namespace

bool scanFolder(platform::Platform& p, std::string& folder, std::string_view pattern) {
    const std::string sep = p.files.separator();
    if (!folder.ends_with(sep)) folder += sep;

    const auto search = p.files.find(folder, std::string(pattern));
    bool pumped = false;
    long long lastPump = 0;
    for (std::string name = search->next(); !name.empty(); name = search->next()) {
        if (!pumped || p.clock.nowMs() - lastPump >= kPumpEveryMs) {
            if (!p.window.processPendingMessages()) return false;
            pumped = true;
            lastPump = p.clock.nowMs();
        }
        if (name == "." || name == "..") continue;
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
