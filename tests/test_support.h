#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fake/fake_platform.h"
#include "window/texts.h"

namespace melodane::testing_support {

// A created main window over the given songs (name, length in ms), as after start-up.
class AppTest : public ::testing::Test {
protected:
    void start(const std::vector<std::pair<std::string, long long>>& songs) {
        for (const auto& [name, ms] : songs) b.addSong(name, ms);
        b.create();
    }
    // The same, with this settings file in the folder.
    void startWithModes(const std::string& ini,
                        const std::vector<std::pair<std::string, long long>>& songs) {
        b.files.addFile("/music", "sysmp3.ini", ini);
        start(songs);
    }
    // The song of that row selected, then Play/Stop clicked.
    void play(int row) {
        b.list.setCurrentRow(row);
        b.app.onClicked(Name::playStopButton);
    }
    // a.mp3 (3:05) and b.mp3 (1:05), the first played for this many ticks.
    void playFirstFor(int ticks) {
        start({{"a.mp3", 185'000}, {"b.mp3", 65'000}});
        play(0);
        for (int i = 0; i < ticks; ++i) b.tick();
    }
    void setStored(const std::string& name, const std::string& value) {
        b.settings.write(b.pathOf("sysmp3.ini"), "MP3", name, value);
    }
    std::string status() const { return b.label.text(); }
    int playerState() { return b.player.state(); }

    fake::FakeBackend b;
};

inline std::string str(std::string_view s) { return std::string(s); }

// The start as the operator reads it: the status line, then each finding of the show check up to
// the advice after its dash, in order.
inline std::string startReport(const fake::FakeBackend& b) {
    std::string out = b.label.text();
    for (const auto& line : b.showCheck.lines()) {
        const auto dash = line.find(" —— ");
        if (dash != std::string::npos) out += " | " + line.substr(0, dash);
    }
    return out;
}

}  // namespace melodane::testing_support
