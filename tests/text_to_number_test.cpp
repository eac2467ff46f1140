#include "songlist/text_to_number.h"

#include <gtest/gtest.h>

#include "songlist/play_modes.h"

namespace melodane {
namespace {

TEST(TextToNumber, ReadsTheLeadingNumber) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"1", 1},         {"1.9", 1.9},  {"-0.5", -0.5},    {"abc", 0},    {"2", 2},
        {"", 0},          {"   3", 3},   {"\t1", 1},        {"12abc", 12}, {"1 2", 1},
        {"+1", 1},        {".5", 0.5},   {"-.5", -0.5},     {"1.", 1},     {"1e2", 100},
        {"1e", 1},        {"1e+", 1},    {"e5", 0},         {"-", 0},      {".", 0},
        {"１", 1},        {"－１", -1},  {"＋１．９", 1.9}, {"　１", 1},   {"１２abc", 12},
        {"1e999", 1e308}, {"1e-999", 0}, {"0x10", 0},       {"--1", 0},    {"1-2", 1},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(textToNumber(c.text), c.value) << c.text;
}

TEST(TextToNumber, StoredValuesGiveTheirModeText) {
    struct Case {
        const char* stored;
        const char* shown;
    };
    const Case cases[] = {
        {"0", "自动播放"},   {"1", "手动播放"},    {"1.9", "手动播放"}, {"-0.5", "自动播放"},
        {"abc", "自动播放"}, {"2", "未知"},        {"-1", "未知"},      {"１", "手动播放"},
        {" 1", "手动播放"},  {"0.99", "自动播放"}, {"1e0", "手动播放"}, {"", "自动播放"},
    };
    for (const auto& c : cases) EXPECT_EQ(modeTextOf(c.stored), c.shown) << c.stored;
}

}  // namespace
}  // namespace melodane
