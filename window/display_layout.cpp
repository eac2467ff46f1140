#include "window/display_layout.h"

#include <algorithm>
#include <cmath>

#include "window/texts.h"

namespace melodane {

namespace {

// Beside the main window on a small screen; moved to the hall's screen by the operator.
constexpr DisplayWindowLayout kDisplayWindow{430, 50, 580, 420, text::kDisplayTitle};

// The time left takes more than a third of the height, so it reads across a hall.
constexpr DisplayRowLayout kRows[] = {
    {DisplayPart::Song, "displaySong", 3},         {DisplayPart::TimeLeft, "displayTimeLeft", 8},
    {DisplayPart::Progress, "displayProgress", 1}, {DisplayPart::Next, "displayNext", 3},
    {DisplayPart::Chain, "displayChain", 3},       {DisplayPart::Sound, "displaySound", 2},
    {DisplayPart::Meter, "displayMeter", 1},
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

int meterFill(double db) {
    if (!(db > kMeterFloorDb)) return 0;
    if (db >= 0.0) return kMeterScale;
    return static_cast<int>(std::lround((db - kMeterFloorDb) / -kMeterFloorDb * kMeterScale));
}

namespace {

std::string decibels(double db) {
    const long tenths = std::lround(db * 10.0);
    std::string out = tenths < 0 ? std::string(text::kMinus) : std::string();
    const long magnitude = tenths < 0 ? -tenths : tenths;
    out += std::to_string(magnitude / 10) + "." + std::to_string(magnitude % 10);
    return out + std::string(text::kDbfs);
}

}  // namespace

std::string meterText(double peakDb, double loudnessDb) {
    if (!(peakDb > kMeterFloorDb)) return {};
    return std::string(text::kPeak) + decibels(peakDb) + " " + std::string(text::kLoudness) +
           decibels(std::max(loudnessDb, kMeterFloorDb));
}

std::string soundRowText(const std::string& level, const std::string& dip) {
    if (level.empty() || dip.empty()) return level + dip;
    return level + "  " + dip;
}

int displayFontPixels(int bandHeight) { return std::max(1, bandHeight * 7 / 10); }

int fittedFontPixels(int bandHeight, int textWidth, int rowWidth, bool mayElide) {
    const int full = displayFontPixels(bandHeight);
    if (textWidth <= rowWidth || textWidth <= 0) return full;
    const int fitting =
        static_cast<int>(static_cast<long long>(full) * std::max(rowWidth, 0) / textWidth);
    const int smallest = mayElide ? full * kSmallestElidedFontPercent / 100 : 1;
    return std::max({fitting, smallest, 1});
}

}  // namespace melodane
