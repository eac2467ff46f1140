#include "platform/ini/ini_text.h"

#include <gtest/gtest.h>

#include <random>

namespace melodane::ini {
namespace {

TEST(IniText, LooksUpKeysAsTheProfileFunctionsDo) {
    const std::string text =
        "; comment\r\n[Other]\r\na.mp3=7\r\n[ mp3 ]\r\n  A.MP3  =  1 \r\nb.mp3=\r\nbare\n"
        "a.mp3=2\r\n[MP3]\r\nc.mp3=9\r\n";
    EXPECT_EQ(lookup(text, "MP3", "A.MP3"), "1");
    EXPECT_EQ(lookup(text, "MP3", "a.mp3"), "2") << "an entry spelled exactly so wins";
    EXPECT_EQ(lookup(text, "MP3", "A.Mp3"), "1") << "else the first one without regard to case";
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

TEST(IniText, OnePairOfQuotesAroundAValueIsDropped) {
    const std::string text =
        "[MP3]\r\na=\"1\"\r\nb= \"1\" \r\nc=\"\"1\"\"\r\nd=\"1\r\ne=\"\r\nf=1\"\r\n";
    EXPECT_EQ(lookup(text, "MP3", "a"), "1");
    EXPECT_EQ(lookup(text, "MP3", "b"), "1");
    EXPECT_EQ(lookup(text, "MP3", "c"), "\"1\"");
    EXPECT_EQ(lookup(text, "MP3", "d"), "\"1");
    EXPECT_EQ(lookup(text, "MP3", "e"), "\"");
    EXPECT_EQ(lookup(text, "MP3", "f"), "1\"");
    EXPECT_EQ(withValue(text, "MP3", "a", "1"), text) << "the value is already stored";
}

TEST(IniText, AnExactCaseWriteLeavesAnEntrySpelledOtherwise) {
    using platform::KeyMatch;
    const std::string text = "[MP3]\r\nIntro.mp3=1\r\n";
    EXPECT_EQ(withValue(text, "MP3", "intro.mp3", "0", KeyMatch::ExactCase),
              "[MP3]\r\nIntro.mp3=1\r\nintro.mp3=0\r\n");
    EXPECT_EQ(withValue(text, "MP3", "intro.mp3", "0", KeyMatch::AnyCase),
              "[MP3]\r\nIntro.mp3=0\r\n");
    const std::string both = "[MP3]\r\nINTRO.mp3=1\r\nintro.mp3=1\r\n";
    EXPECT_EQ(withValue(both, "MP3", "intro.mp3", "0", KeyMatch::AnyCase),
              "[MP3]\r\nINTRO.mp3=1\r\nintro.mp3=0\r\n")
        << "the exactly spelled entry wins over an earlier one";
}

// Hands out the bytes a few at a time, so that lines and marks straddle the pieces.
class DribbleSource final : public ByteSource {
public:
    DribbleSource(std::string_view text, unsigned seed) : text_(text), random_(seed) {}
    std::optional<std::size_t> read(char* buffer, std::size_t size) override {
        const std::size_t n = std::min({size, text_.size() - pos_, std::size_t{1} + random_() % 5});
        std::copy_n(text_.data() + pos_, n, buffer);
        pos_ += n;
        return n;
    }
    bool rewind() override {
        pos_ = 0;
        return true;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::minstd_rand random_;
};

TEST(IniText, StreamsGiveWhatTheWholeTextGives) {
    const Latin1CodePage latin1;
    static constexpr char kWide[] = "\xFF\xFE[\0M\0P\0003\0]\0\r\0\n\0a\0=\0001\0\r\0\n\0";
    const std::string texts[] = {
        "[MP3]\r\na.mp3=1\r\n\r\nb.mp3 = 0\r\r\n[X]\r\nc=2\n",
        "\xEF\xBB\xBF[MP3]\r\n\xE4\xB9\x99.mp3=1\r\n",
        std::string(kWide, sizeof kWide - 1),
        "[MP3]\ra=1\rb=0",
    };
    for (const auto& text : texts) {
        StringSource whole(text);
        const auto encoding = detectEncoding(whole);
        ASSERT_TRUE(encoding);
        const TextCodec codec(*encoding, latin1);
        const auto expected = readSection(whole, codec, "MP3");
        ASSERT_TRUE(expected);
        EXPECT_FALSE(expected->empty());
        Edit wholeEdit;
        whole.rewind();
        ASSERT_EQ(planEdit(whole, codec, codec, "MP3", "z.mp3", "1", platform::KeyMatch::AnyCase,
                           wholeEdit),
                  PlanResult::Edit);
        for (unsigned seed = 1; seed <= 20; ++seed) {
            DribbleSource pieces(text, seed);
            EXPECT_EQ(detectEncoding(pieces), encoding);
            const auto got = readSection(pieces, codec, "MP3");
            ASSERT_TRUE(got);
            ASSERT_EQ(got->size(), expected->size());
            for (std::size_t i = 0; i < got->size(); ++i) {
                EXPECT_EQ((*got)[i].key, (*expected)[i].key);
                EXPECT_EQ((*got)[i].value, (*expected)[i].value);
            }
            pieces.rewind();
            Edit edit;
            ASSERT_EQ(planEdit(pieces, codec, codec, "MP3", "z.mp3", "1",
                               platform::KeyMatch::AnyCase, edit),
                      PlanResult::Edit);
            EXPECT_EQ(edit.begin, wholeEdit.begin);
            EXPECT_EQ(edit.bytes, wholeEdit.bytes);
            StringSink a, b;
            EXPECT_TRUE(copyEdited(pieces, edit, a));
            EXPECT_TRUE(copyEdited(whole, wholeEdit, b));
            EXPECT_EQ(a.text, b.text);
        }
    }
}

TEST(IniEncoding, TheFileSaysWhatItIs) {
    struct Case {
        std::string bytes;
        Encoding encoding;
    };
    const Case cases[] = {
        {"", Encoding::Ascii},
        {"[MP3]\r\na=1\r\n", Encoding::Ascii},
        {"\xEF\xBB\xBF", Encoding::Utf8Bom},
        {"\xEF\xBB\xBF[MP3]\r\n\xB8\xE8=1", Encoding::Utf8Bom},
        {"\xFF\xFE", Encoding::Utf16Le},
        {"\xFF\xFE[\0", Encoding::Utf16Le},
        {"[MP3]\r\n\xE4\xB9\x99.mp3=1", Encoding::Utf8},
        {"[MP3]\r\n\xD2\xD2.mp3=1", Encoding::Legacy},  // GBK
        {"[MP3]\r\nCaf\xE9.mp3=1", Encoding::Legacy},   // 1252
        {"a\xE4\xB9", Encoding::Legacy},                // cut short
        {"\xED\xA0\x80", Encoding::Legacy},             // a surrogate
        {"\xC0\xAF", Encoding::Legacy},                 // overlong
        {"\xF0\x9F\x8E\xB5", Encoding::Utf8},
        {"\xEF\xBB", Encoding::Legacy},
        {"\xFE\xFF\0[", Encoding::Legacy},  // big-endian: not ours
    };
    for (const auto& c : cases) {
        StringSource source(c.bytes);
        EXPECT_EQ(detectEncoding(source), c.encoding) << testing::PrintToString(c.bytes);
    }
}

TEST(IniEncoding, AWriteTheEncodingCannotHoldChangesNothing) {
    const Latin1CodePage latin1;
    const TextCodec codec(Encoding::Legacy, latin1);
    const std::string text = "[MP3]\r\nCaf\xE9.mp3=1\r\n";
    Edit edit;
    StringSource source(text);
    EXPECT_EQ(planEdit(source, codec, codec, "MP3", "\xE4\xB9\x99.mp3", "1",
                       platform::KeyMatch::AnyCase, edit),
              PlanResult::CannotHold);
    // A UTF-16 file cut inside a code unit: nothing appended after it would read back.
    static constexpr char kOdd[] = "\xFF\xFE[\0M\0P\0003\0]\0x";
    StringSource odd(std::string_view(kOdd, sizeof kOdd - 1));
    EXPECT_EQ(
        planEdit(odd, TextCodec(Encoding::Utf16Le, latin1), TextCodec(Encoding::Utf16Le, latin1),
                 "MP3", "a.mp3", "1", platform::KeyMatch::AnyCase, edit),
        PlanResult::CannotHold);
    source.rewind();
    ASSERT_EQ(planEdit(source, codec, codec, "MP3", "Caf\xC3\xA9.mp3", "0",
                       platform::KeyMatch::AnyCase, edit),
              PlanResult::Edit);
    StringSink sink;
    ASSERT_TRUE(copyEdited(source, edit, sink));
    EXPECT_EQ(sink.text, "[MP3]\r\nCaf\xE9.mp3=0\r\n");
}

}  // namespace
}  // namespace melodane::ini
