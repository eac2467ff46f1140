#include <gtest/gtest.h>

#include <ios>
#include <string>
#include <vector>

#include "text/ascii.h"
#include "text/case_fold.h"
#include "text/utf8.h"
#include "text/wildcard.h"

namespace melodane {
namespace {

TEST(Ascii, OnlyTheTwentySixLettersFold) {
    EXPECT_EQ(asciiLowered("AZaz@[`{\xC3\x89"), "azaz@[`{\xC3\x89");
}

// Windows takes "ÉMILE.MP3" and "émile.mp3" for one file, and its profile functions find the
// one key under either spelling.
TEST(CaseFold, EveryLetterWithASimpleUpperCaseFolds) {
    struct Case {
        std::string_view a;
        std::string_view b;
        bool same;
    };
    const Case cases[] = {
        {"MP3", "mp3", true},
        {"Intro.MP3", "intro.mp3", true},
        {"@[", "`{", false},  // the neighbours of A..Z and a..z
        {"ÉMILE.MP3", "émile.mp3", true},
        {"ÀÖØÞ", "àöøþ", true},  // around × and ÷, which have no case
        {"×", "÷", false},
        {"ÿ", "Ÿ", true},            // the upper case far from the lower
        {"ĀāĂăĲĳ", "āĀăĂĳĲ", true},  // the Latin pairs that alternate
        {"ΩΣΑ", "ωσα", true},        // Greek
        {"ς", "Σ", true},            // final sigma has the same upper case
        {"ДЖЁ", "джё", true},        // Cyrillic
        {"Ａｂ", "ａＢ", true},      // full-width Latin
        {"ǅ", "ǆ", true},            // a title case folds to its upper case
        {"ß", "SS", false},          // no simple upper case: only itself
        {"ß", "ẞ", false},
        {"ı", "i", true},   // both have the upper case I
        {"İ", "i", false},  // İ has no lower case of one character
        {"谢幕", "谢幕", true},
        {"谢幕", "謝幕", false},
        {"\xFF\xC3", "\xFF\xC3", true},  // bytes that are no UTF-8 stay themselves
        {"\xC3", "\xC3\xA9", false},
        {"a", "ab", false},
        {"", "", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sameIgnoringCase(c.a, c.b), c.same) << c.a << " / " << c.b;
    }
    EXPECT_EQ(caseFolded("émile \xFF ω"), "ÉMILE \xFF Ω");
}

// The table is searched by runs; a character on either side of each run's ends must not fold.
TEST(CaseFold, TheRunsEndWhereTheLettersDo) {
    struct Case {
        char32_t c;
        char32_t upper;
    };
    const Case cases[] = {
        {U'`', U'`'},       {U'a', U'A'},     {U'z', U'Z'},     {U'{', U'{'},
        {0xDF, 0xDF},       {0xE0, 0xC0},     {0xF7, 0xF7},     {0xFE, 0xDE},
        {0xFF, 0x178},      {0x100, 0x100},   {0x101, 0x100},   {0x12F, 0x12E},
        {0x131, 0x49},      {0x3C2, 0x3A3},   {0x3C9, 0x3A9},   {0x3CA, 0x3AA},
        {0x430, 0x410},     {0x44F, 0x42F},   {0x450, 0x400},   {0x4E00, 0x4E00},
        {0xFF41, 0xFF21},   {0xFF5A, 0xFF3A}, {0xFF5B, 0xFF5B}, {0xFFFF, 0xFFFF},
        {0x10428, 0x10428},  // beyond the BMP: its own
    };
    for (const auto& c : cases) {
        EXPECT_EQ(simpleUpper(c.c), c.upper) << std::hex << static_cast<unsigned>(c.c);
    }
}

TEST(Wildcard, TheCaseRuleIsTheCallers) {
    struct Case {
        std::string_view name;
        std::string_view pattern;
        bool exact;
        bool ignoringAscii;
    };
    const Case cases[] = {
        {"a.mp3", "*.mp3", true, true},
        {"A.MP3", "*.mp3", false, true},
        {"\xC3\x89.mp3", "\xC3\xA9.mp3", false, false},
        {"ab", "a?", true, true},
        {"a", "a?", false, false},
        {"", "", true, true},
        {"a", "", false, false},
        {"", "**", true, true},
        {"aXbXc", "*b*c", true, true},
        {"abcbd", "*b?", true, true},  // the first "b" is the wrong one: back to the star
        {"aaaaaaaa", "*a*a*b", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(matchesWildcard(c.name, c.pattern, LetterCase::Exact), c.exact)
            << c.name << " ~ " << c.pattern;
        EXPECT_EQ(matchesWildcard(c.name, c.pattern, LetterCase::IgnoreAscii), c.ignoringAscii)
            << c.name << " ~ " << c.pattern;
        const std::wstring wideName(c.name.begin(), c.name.end());
        const std::wstring widePattern(c.pattern.begin(), c.pattern.end());
        EXPECT_EQ(matchesWildcard(wideName, widePattern, LetterCase::IgnoreAscii), c.ignoringAscii)
            << c.name << " ~ " << c.pattern << " as wide characters";
    }
}

TEST(Utf8, OnlyWellFormedSequencesAreValid) {
    struct Case {
        std::string_view bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"a\x7F", true},
        {"\xC2\x80", true},
        {"\xC1\xBF", false},          // overlong
        {"\xE0\xA0\x80", true},       // U+0800
        {"\xE0\x9F\xBF", false},      // overlong
        {"\xED\x9F\xBF", true},       // U+D7FF
        {"\xED\xA0\x80", false},      // U+D800, a surrogate
        {"\xED\xBF\xBF", false},      // U+DFFF
        {"\xEE\x80\x80", true},       // U+E000
        {"\xF0\x90\x80\x80", true},   // U+10000
        {"\xF0\x8F\xBF\xBF", false},  // overlong
        {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
        {"\xF4\x90\x80\x80", false},  // above it
        {"\xF5\x80\x80\x80", false},
        {"\x80", false},      // a continuation without a lead
        {"\xE4\xB9", false},  // cut short
        {"\xE4\xB9"
         "a",
         false},
        {"\xFF", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << testing::PrintToString(std::string(c.bytes));
    }
}

TEST(Utf8, GivesEachCodePoint) {
    std::vector<char32_t> got;
    ASSERT_TRUE(forEachCodePoint("a\xC3\xA9\xE4\xB9\x99\xF0\x9F\x8E\xB5",
                                 [&](char32_t c) { got.push_back(c); }));
    EXPECT_EQ(got, (std::vector<char32_t>{U'a', U'é', U'乙', U'🎵'}));
}

}  // namespace
}  // namespace melodane
