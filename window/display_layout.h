// The large display as data: its first place and size and its rows from top to bottom. Both
// backends lay the window out from this table, and size each row's type from its share.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace melodane {

enum class DisplayPart { Song, TimeLeft, Progress, Next, Chain, Sound, Meter };
inline constexpr int kDisplayParts = 7;

// The smallest share of its band's font a text that may be elided is shrunk to, in percent.
inline constexpr int kSmallestElidedFontPercent = 45;

struct DisplayRowLayout {
    DisplayPart part;
    std::string_view role;  // the row's name for a screen reader and the tests
    int share;              // of the client height, against the sum of every row's share
};

struct DisplayWindowLayout {
    int left, top, width, height;  // the first start's outer size, screen pixels
    std::string_view title;
};

const DisplayWindowLayout& displayWindowLayout();
std::span<const DisplayRowLayout> displayRows();

// A row's band of a client `height` pixels high: its top and its height, the rows filling the
// height exactly and in the table's order.
struct Band {
    int top, height;
};
Band displayBand(DisplayPart part, int height);
// The pixel height of a font filling a band: the glyphs' cell takes this share of it.
int displayFontPixels(int bandHeight);
// The font for a text that is `textWidth` pixels wide at displayFontPixels(bandHeight), in a
// row `rowWidth` pixels wide: as large as the band allows, smaller as far as the text needs to
// fit. The time left may shrink to any size, as it is never cut; the other rows down to a part
// of the band's size, below which their text is elided.
int fittedFontPixels(int bandHeight, int textWidth, int rowWidth, bool mayElide);

// The level meter: a bar for the peak and one for the loudness, each from the floor (-60
// dBFS, empty) to 0 dBFS (full), in half decibels, so that a bar is drawn again only when it
// moved by as much; the peak is red above -1 dBFS. Read ten times a second.
inline constexpr int kMeterScale = 120;
inline constexpr int kMeterIntervalMs = 100;
inline constexpr double kMeterFloorDb = -60.0;
inline constexpr double kMeterRedAboveDb = -1.0;
int meterFill(double db);
// What a screen reader says of it: "峰值 −12.3 dBFS 响度 −18.0 dBFS"; "" in silence.
std::string meterText(double peakDb, double loudnessDb);
// The level row: the master level and the dip, one after the other.
std::string soundRowText(const std::string& level, const std::string& dip);

}  // namespace melodane
