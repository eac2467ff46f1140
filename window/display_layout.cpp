#include "window/display_layout.h"

#include <algorithm>

#include "window/texts.h"

namespace melodane {

namespace {

constexpr DisplayWindowLayout kDisplayWindow{420, 80, 800, 480, text::kDisplayTitle};

// The time left takes more than a third of the height, so it reads across a hall.
constexpr DisplayRowLayout kRows[] = {
    {DisplayPart::Song, "displaySong", 3},         {DisplayPart::TimeLeft, "displayTimeLeft", 8},
    {DisplayPart::Progress, "displayProgress", 1}, {DisplayPart::Next, "displayNext", 3},
    {DisplayPart::Chain, "displayChain", 3},
};

}  // namespace

const DisplayWindowLayout& displayWindowLayout() { return kDisplayWindow; }

std::span<const DisplayRowLayout> displayRows() { return kRows; }

Band displayBand(DisplayPart part, int height) {
    height = std::max(height, 0);
    int total = 0;
    for (const auto& row : kRows) total += row.share;
    int before = 0;
    for (const auto& row : kRows) {
        // Each edge is rounded on its own, so the bands meet without a gap or an overlap.
        const int top = height * before / total;
        before += row.share;
        const int bottom = height * before / total;
        if (row.part == part) return {top, bottom - top};
    }
    return {0, 0};
}

int displayFontPixels(int bandHeight) { return std::max(1, bandHeight * 7 / 10); }

}  // namespace melodane
