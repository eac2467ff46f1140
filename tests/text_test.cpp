#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/ascii.h"
#include "text/utf8.h"
#include "text/wildcard.h"

namespace melodane {
namespace {

TEST(Ascii, OnlyTheTwentySixLettersFold) {
    struct Case {
        std::string_view a;
        std::string_view b;
        bool same;
    };
    const Case cases[] = {
        {"MP3", "mp3", true},
        {"Intro.MP3", "intro.mp3", true},
        {"@[", "`{", false},              // the neighbours of A..Z and a..z
        {"\xC3\x89", "\xC3\xA9", false},  // É and é: UTF-8 is no ASCII letter
        {"\xC3\x89", "\xC3\x89", true},
        {"a", "ab", false},
        {"", "", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sameIgnoringCase(c.a, c.b), c.same) << c.a << " / " << c.b;
    }
    EXPECT_EQ(asciiLowered("AZaz@[`{\xC3\x89"), "azaz@[`{\xC3\x89");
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
