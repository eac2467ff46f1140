/*
 * Checks the reading of stored texts as numbers and the choice of a play mode's caption from them.
 * Tables hold the fixed rules; strtod, through byStrtod, is the reference for extreme and random
 * texts. That comparison suits ASCII decimals only: strtod reads "0x10" as 16 and knows no
 * full-width digits, so such texts stay in the tables.
 */
#include "songlist/text_to_number.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "songlist/play_modes.h"

namespace melodane {
namespace {

TEST(TextToNumber, ReadsTheLeadingNumber) {
    struct Case {
        const char* text;
        double value;
    };
    // The longest leading number counts and the rest is dropped. An exponent without digits
    // belongs to the rest, so "1e+" is 1.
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

// What strtod makes of an ASCII text, with an overflow shown as 1e308 as textToNumber does.
double byStrtod(const std::string& text) {
    const double value = std::strtod(text.c_str(), nullptr);
    if (std::isinf(value)) return value > 0 ? 1e308 : -1e308;
    return value;
}

TEST(TextToNumber, OverflowAndUnderflowFollowTheExponent) {
    const std::string zeros(400, '0');
    const std::string digits(400, '9');
    struct Case {
        std::string text;
        double value;
    };
    // Digits and exponent have to be weighed together: 400 zeros with e800 make about 1e399, an
    // overflow, while 400 nines with e-800 make about 1e-400, which is 0.
    const Case cases[] = {
        {"0." + zeros + "1", 0},
        {digits + "1e-4", 1e308},
        {"-" + digits, -1e308},
        {"-0." + zeros + "1", 0},
        {"0." + zeros + "1e800", 1e308},
        {digits + "e-800", 0},
        {"1e-400", 0},
        {"1e400", 1e308},
        {"0e99999", 0},
        {"1e99999999999999999999", 1e308},
        {"1e-99999999999999999999", 0},
        {"." + zeros + "5", 0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(textToNumber(c.text), c.value) << c.text.substr(0, 20) << "...";
        EXPECT_DOUBLE_EQ(textToNumber(c.text), byStrtod(c.text)) << c.text.substr(0, 20);
    }
}

// Random decimal texts, many of them far out of range, read as strtod reads them.
TEST(TextToNumber, AgreesWithStrtod) {
    std::mt19937 random(20261230);
    const std::string alphabet = "0000000123456789..eE+- ";
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i) text.push_back(alphabet[random() % alphabet.size()]);
        // The added 1 lets the run go in at the end too, and keeps the divisor from being zero
        // when the text is empty.
        if (round % 3 == 0)
            text.insert(random() % (text.size() + 1), std::string(random() % 400, '0'));
        if (round % 5 == 0)
            text.insert(random() % (text.size() + 1), std::string(random() % 400, '7'));
        EXPECT_EQ(textToNumber(text), byStrtod(text)) << text;
    }
}

TEST(TextToNumber, StoredValuesGiveTheirModeText) {
    struct Case {
        const char* stored;
        const char* shown;
    };
    // The number counts as cut towards zero: 1.9 gives mode 1, while 0.99 and -0.5 both give mode
    // 0. 2 and -1 are no modes and show as unknown.
    const Case cases[] = {
        {"0", "自动播放"},   {"1", "手动播放"},    {"1.9", "手动播放"}, {"-0.5", "自动播放"},
        {"abc", "自动播放"}, {"2", "未知"},        {"-1", "未知"},      {"１", "手动播放"},
        {" 1", "手动播放"},  {"0.99", "自动播放"}, {"1e0", "手动播放"}, {"", "自动播放"},
    };
    for (const auto& c : cases) EXPECT_EQ(modeTextOf(c.stored), c.shown) << c.stored;
}

}  // namespace
}  // namespace melodane
