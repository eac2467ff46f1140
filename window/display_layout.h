// The large display as data: its first place and size and its rows from top to bottom. Both
// backends lay the window out from this table, and size each row's type from its share.
#pragma once

#include <span>
#include <string_view>

namespace melodane {

enum class DisplayPart { Song, TimeLeft, Progress, Next, Chain };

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

}  // namespace melodane
