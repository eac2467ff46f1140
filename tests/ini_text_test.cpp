#include "platform/ini/ini_text.h"

#include <gtest/gtest.h>

namespace melodane::ini {
namespace {

TEST(IniText, LooksUpKeysAsTheProfileFunctionsDo) {
    const std::string text =
        "; comment\r\n[Other]\r\na.mp3=7\r\n[ mp3 ]\r\n  A.MP3  =  1 \r\nb.mp3=\r\nbare\n"
        "a.mp3=2\r\n[MP3]\r\nc.mp3=9\r\n";
    EXPECT_EQ(lookup(text, "MP3", "a.mp3"), "1");
    EXPECT_EQ(lookup(text, "Other", "A.mp3"), "7");
    EXPECT_EQ(lookup(text, "MP3", "b.mp3"), "");
    EXPECT_EQ(lookup(text, "MP3", "bare"), "");
    EXPECT_EQ(lookup(text, "MP3", "c.mp3"), std::nullopt) << "only the first section counts";
    EXPECT_EQ(lookup(text, "None", "a.mp3"), std::nullopt);
    EXPECT_EQ(lookup("", "MP3", "a.mp3"), std::nullopt);
}

TEST(IniText, WritesInTheWindowsLayoutAndKeepsEveryOtherByte) {
    struct Case {
        const char* before;
        const char* key;
        const char* value;
        const char* after;
    };
    const Case cases[] = {
        {"[MP3]\r\n\r\n", "a.mp3", "1", "[MP3]\r\na.mp3=1\r\n\r\n"},
        {"[MP3]\r\na.mp3=1\r\n\r\n", "b.mp3", "0", "[MP3]\r\na.mp3=1\r\nb.mp3=0\r\n\r\n"},
        {"[MP3]\r\na.mp3=1\r\nb.mp3=1\r\n", "A.MP3", "0", "[MP3]\r\na.mp3=0\r\nb.mp3=1\r\n"},
        {"[MP3]\r\n  a.mp3 = 1  ; x\r\n", "a.mp3", "0", "[MP3]\r\na.mp3=0\r\n"},
        {"[MP3]\r\na.mp3=1", "b.mp3", "1", "[MP3]\r\na.mp3=1\r\nb.mp3=1\r\n"},
        {"", "a.mp3", "1", "[MP3]\r\na.mp3=1\r\n"},
        {"[Other]\r\nx=5", "a.mp3", "1", "[Other]\r\nx=5\r\n[MP3]\r\na.mp3=1\r\n"},
        {"[MP3]\r\nx=1\r\n\r\n[Other]\r\ny=2\r\n", "z", "0",
         "[MP3]\r\nx=1\r\nz=0\r\n\r\n[Other]\r\ny=2\r\n"},
        {"[MP3]\nx=1\n", "x", "0", "[MP3]\nx=0\n"},
        {"[MP3]\r\n乙.mp3=0\r\n", "乙.mp3", "1", "[MP3]\r\n乙.mp3=1\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(withValue(c.before, "MP3", c.key, c.value), c.after) << c.before;
    }
}

TEST(IniText, RefusesKeysThatWouldNotReadBackAsThemselves) {
    for (const char* good : {"a.mp3", "01 Einzug.mp3", "乙.mp3", "a[1].mp3"}) {
        EXPECT_TRUE(isStorableKey(good)) << good;
    }
    for (const char* bad :
         {"", "[a].mp3", "a=b.mp3", " a.mp3", "a.mp3 ", "\ta.mp3", "a\nb", "a\rb"}) {
        EXPECT_FALSE(isStorableKey(bad)) << bad;
    }
}

}  // namespace
}  // namespace melodane::ini
