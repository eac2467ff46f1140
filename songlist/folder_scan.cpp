#include "songlist/folder_scan.h"

#include "window/texts.h"

namespace melodane {

namespace {

// About one frame: the window repaints and answers while nobody could read ten thousand names
// flying past, and pumping on every file would make a large folder's scan quadratic in the list's
// relayouts.
constexpr long long kPumpEveryMs = 15;

}  // namespace

bool scanFolder(const ScanServices& s, std::string& folder, std::string_view pattern) {
    const std::string sep = s.files.separator();
    if (!folder.ends_with(sep)) folder += sep;

    const auto search = s.files.find(folder, std::string(pattern));
    bool pumped = false;
    long long lastPump = 0;
    for (std::string name = search->next(); !name.empty(); name = search->next()) {
        if (!pumped || s.clock.nowMs() - lastPump >= kPumpEveryMs) {
            if (!s.window.processPendingMessages()) return false;
            pumped = true;
            lastPump = s.clock.nowMs();
        }
        if (name == "." || name == "..") continue;
        s.statusLabel.setText(std::string(text::kCurrentFile) + name);
        // The row lands at its sorted place; its other cells go through the returned index.
        const int row = s.songList.insertRow(0, name);
        s.songList.setCell(row, 1, folder + name);
        s.songList.setCell(row, 2, std::string(text::kNoMode));
    }
    return true;
}

bool scanProgramFolder(const ScanServices& s) {
    std::string folder = s.files.runDirectory();
    if (!scanFolder(s, folder, text::kSongPattern)) return false;
    s.statusLabel.setText(std::string(text::kReady));
    return true;
}

}  // namespace melodane
