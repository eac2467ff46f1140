/*
 * Pins down how INI text is searched, edited and decoded. The first tests run lookup and withValue
 * on strings in memory. The later ones take bytes through a source: detectEncoding picks an
 * encoding, a TextCodec is built from it, readSection lists a section's entries, planEdit works
 * out a change as an Edit, and copyEdited writes the source with that change into a sink. The
 * order matters, since the codec needs the detected encoding and copyEdited needs an Edit planned
 * on the same bytes.
 */
#include "platform/ini/ini_text.h"

#include <gtest/gtest.h>

#include <random>

namespace melodane::ini {
namespace {

TEST(IniText, LooksUpKeysAsTheProfileFunctionsDo) {
    // The text packs the odd cases together: a key of the same name in an earlier section, blanks
    // and lower case inside the section's brackets, blanks around key and value, a line ended by a
    // bare LF, and a second [MP3] whose entries must stay unseen.
    const std::string text =
        "; comment\r\n[Other]\r\na.mp3=7\r\n[ mp3 ]\r\n  A.MP3  =  1 \r\nb.mp3=\r\nbare\n"
        "a.mp3=2\r\n[MP3]\r\nc.mp3=9\r\n";
    EXPECT_EQ(lookup(text, "MP3", "A.MP3"), "1");
    EXPECT_EQ(lookup(text, "MP3", "a.mp3"), "2") << "an entry spelled exactly so wins";
    EXPECT_EQ(lookup(text, "MP3", "A.Mp3"), "1") << "else the first one without regard to case";
    EXPECT_EQ(lookup(text, "Other", "A.mp3"), "7");
    // Nothing after the equals sign and no equals sign at all both give an empty string. That
    // differs from std::nullopt below, which means there is no such entry.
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
    // A new entry goes after the section's last entry and before the blank lines that follow it. A
    // changed entry has its whole line rebuilt, so "  a.mp3 = 1  ; x" becomes "a.mp3=0", but its
    // stored spelling and its own line break stay. A last line without a break gets one before
    // anything is appended, and a missing section is added at the end of the text.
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
    // A bracket inside a name is harmless, as in a[1].mp3; only one at the start would make the
    // line look like a section header.
    for (const char* good : {"a.mp3", "01 Einzug.mp3", "乙.mp3", "a[1].mp3"}) {
        EXPECT_TRUE(isStorableKey(good)) << good;
    }
    // Each of these would come back as something else: an equals sign ends the key early, so
    // a=b.mp3 would read as the key a; blanks at the ends are trimmed; CR or LF splits the line in
    // two.
    for (const char* bad :
         {"", "[a].mp3", "a=b.mp3", " a.mp3", "a.mp3 ", "\ta.mp3", "a\nb", "a\rb"}) {
        EXPECT_FALSE(isStorableKey(bad)) << bad;
    }
}

TEST(IniText, OnePairOfQuotesAroundAValueIsDropped) {
    // Blanks go first, then one pair of quotes, so b reads as 1. From c the outer pair goes and
    // the inner one stays. The value of e is a single quote character, which cannot be both ends
    // of a pair, so it is kept.
    const std::string text =
        "[MP3]\r\na=\"1\"\r\nb= \"1\" \r\nc=\"\"1\"\"\r\nd=\"1\r\ne=\"\r\nf=1\"\r\ng=\"\"\r\n";
    EXPECT_EQ(lookup(text, "MP3", "a"), "1");
    EXPECT_EQ(lookup(text, "MP3", "b"), "1");
    EXPECT_EQ(lookup(text, "MP3", "c"), "\"1\"");
    EXPECT_EQ(lookup(text, "MP3", "d"), "\"1");
    EXPECT_EQ(lookup(text, "MP3", "e"), "\"");
    EXPECT_EQ(lookup(text, "MP3", "f"), "1\"");
    EXPECT_EQ(lookup(text, "MP3", "g"), "");
    // The comparison is made on the value as read, so a=\"1\" already counts as 1 and the line
    // keeps its quotes instead of being rewritten as a=1.
    EXPECT_EQ(withValue(text, "MP3", "a", "1"), text) << "the value is already stored";
}

TEST(IniText, AnExactCaseWriteLeavesAnEntrySpelledOtherwise) {
    using platform::KeyMatch;
    const std::string text = "[MP3]\r\nIntro.mp3=1\r\n";
    // With ExactCase, Intro.mp3 is a different key, so a second line is added. With AnyCase the
    // same call changes the existing line and keeps its capital I.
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
class DribbleSource final : public platform::ByteSource {
public:
    // The source holds a view, so the text must outlive it. The seed fixes the sequence of piece
    // lengths, which makes a failing run repeatable.
    DribbleSource(std::string_view text, unsigned seed) : text_(text), random_(seed) {}
    std::uint64_t size() const override { return text_.size(); }
    // Gives 1 to 5 bytes, fewer if the buffer or the rest of the text is shorter, and 0 at the
    // end. With 12 bytes of text and offset 10, at most 2 come back. The offset is tested first
    // because the unsigned subtraction below would wrap around past the end.
    std::optional<std::size_t> read(std::uint64_t offset, std::span<char> out) override {
        if (offset >= text_.size()) return 0;
        const std::size_t n =
            std::min({out.size(), text_.size() - offset, std::size_t{1} + random_() % 5});
        std::copy_n(text_.data() + offset, n, out.data());
        return n;
    }

private:
    std::string_view text_;
    // Moves on with every read that is not at the end, so reading the same offset again may give a
    // piece of another length.
    std::minstd_rand random_;
};

TEST(IniText, StreamsGiveWhatTheWholeTextGives) {
    const Latin1CodePage latin1;
    // The zero byte before the digit 3 is spelled \\000 because an octal escape takes up to three
    // digits: \\03 would be one byte of value 3. The final \\0 is the high byte of the LF, and
    // sizeof minus 1 drops just the terminator the compiler adds.
    static constexpr char kWide[] = "\xFF\xFE[\0M\0P\0003\0]\0\r\0\n\0a\0=\0001\0\r\0\n\0";
    static constexpr char kBig[] =
        "\xFE\xFF\0[\0M\0P\0003\0]\0\r\0\n\0a\0=\0001\0\r\0\n\0b\0=\0000";
    // Between them the texts have the three kinds of mark and no mark, and the breaks CRLF, CR
    // alone, LF alone and CR CR LF. The wide ones are built with a length, since a plain C string
    // would end at its first zero byte.
    const std::string texts[] = {
        "[MP3]\r\na.mp3=1\r\n\r\nb.mp3 = 0\r\r\n[X]\r\nc=2\n",
        "\xEF\xBB\xBF[MP3]\r\n\xE4\xB9\x99.mp3=1\r\n",
        std::string(kWide, sizeof kWide - 1),
        std::string(kBig, sizeof kBig - 1),
        "[MP3]\ra=1\rb=0",
    };
    for (const auto& text : texts) {
        platform::SpanSource whole(text);
        const auto encoding = detectEncoding(whole);
        ASSERT_TRUE(encoding);
        const TextCodec codec(*encoding, latin1);
        const auto expected = readSection(whole, codec, "MP3");
        ASSERT_TRUE(expected);
        // Without this, two equally empty results would pass the comparisons below.
        EXPECT_FALSE(expected->empty());
        Edit wholeEdit;
        // No text has z.mp3, so the plan is an insertion, whose place depends on finding the end
        // of the section correctly.
        ASSERT_EQ(planEdit(whole, codec, codec, "MP3", "z.mp3", "1", platform::KeyMatch::AnyCase,
                           wholeEdit),
                  PlanResult::Edit);
        for (unsigned seed = 1; seed <= 20; ++seed) {
            DribbleSource pieces(text, seed);
            EXPECT_EQ(detectEncoding(pieces), encoding);
            const auto got = readSection(pieces, codec, "MP3");
            ASSERT_TRUE(got);
            // Must stop the test on a mismatch, because the loop below indexes both lists with one
            // counter.
            ASSERT_EQ(got->size(), expected->size());
            for (std::size_t i = 0; i < got->size(); ++i) {
                EXPECT_EQ((*got)[i].key, (*expected)[i].key);
                EXPECT_EQ((*got)[i].value, (*expected)[i].value);
            }
            Edit edit;
            ASSERT_EQ(planEdit(pieces, codec, codec, "MP3", "z.mp3", "1",
                               platform::KeyMatch::AnyCase, edit),
                      PlanResult::Edit);
            // Offset and bytes must agree, not just the final text: a piece boundary must not
            // shift the place of the edit, even to one that happens to give the same output.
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
        // A std::string rather than a pointer, so that the zero bytes of the UTF-16 cases count.
        std::string bytes;
        Encoding encoding;
    };
    // A complete mark decides by itself: after EF BB BF the bytes B8 E8 are no valid UTF-8, yet
    // the answer stays Utf8Bom. Without a mark, pure ASCII gives Ascii, strictly valid UTF-8 gives
    // Utf8, and anything else gives Legacy. Half a mark, such as EF BB or FE followed by 40, is no
    // mark.
    const Case cases[] = {
        {"", Encoding::Ascii},
        {"[MP3]\r\na=1\r\n", Encoding::Ascii},
        {"\xEF\xBB\xBF", Encoding::Utf8Bom},
        {"\xEF\xBB\xBF[MP3]\r\n\xB8\xE8=1", Encoding::Utf8Bom},
        {"\xFF\xFE", Encoding::Utf16Le},
        {std::string("\xFF\xFE[\0", 4), Encoding::Utf16Le},
        {"[MP3]\r\n\xE4\xB9\x99.mp3=1", Encoding::Utf8},
        {"[MP3]\r\n\xD2\xD2.mp3=1", Encoding::Legacy},  // GBK
        {"[MP3]\r\nCaf\xE9.mp3=1", Encoding::Legacy},   // 1252
        {"a\xE4\xB9", Encoding::Legacy},                // cut short
        {"\xED\xA0\x80", Encoding::Legacy},             // a surrogate
        {"\xC0\xAF", Encoding::Legacy},                 // overlong
        {"\xF0\x9F\x8E\xB5", Encoding::Utf8},
        {"\xEF\xBB", Encoding::Legacy},
        {"\xFE\xFF", Encoding::Utf16Be},
        {std::string("\xFE\xFF\0[", 4), Encoding::Utf16Be},
        {"\xFE\x40", Encoding::Legacy},  // a GBK character
    };
    for (const auto& c : cases) {
        platform::SpanSource source(c.bytes);
        EXPECT_EQ(detectEncoding(source), c.encoding) << testing::PrintToString(c.bytes);
    }
}

TEST(IniEncoding, AUtf16LineKeepsACharacterOutsideTheBmpAtItsEnd) {
    const Latin1CodePage latin1;
    struct Case {
        const char* text;
        const char* key;
        const char* value;
    };
    // The character is U+1F3B5, which UTF-16 stores as the two units D83C DFB5. It stands right
    // before a line break, at the very end of the text, and right before the equals sign, so a cut
    // between the two units would lose it.
    const Case cases[] = {
        {"[MP3]\r\na=\xF0\x9F\x8E\xB5\r\n", "a", "\xF0\x9F\x8E\xB5"},
        {"[MP3]\r\na=\xF0\x9F\x8E\xB5", "a", "\xF0\x9F\x8E\xB5"},  // the file's last line
        {"[MP3]\r\n\xF0\x9F\x8E\xB5=1\r\n", "\xF0\x9F\x8E\xB5", "1"},
    };
    for (const bool bigEndian : {false, true}) {
        for (const auto& c : cases) {
            const auto wide = bigEndian ? utf8ToUtf16Be(c.text) : utf8ToUtf16Le(c.text);
            ASSERT_TRUE(wide);
            // The mark goes in front because detectEncoding tells UTF-16 and its byte order by it.
            const std::string bytes = (bigEndian ? "\xFE\xFF" : "\xFF\xFE") + *wide;
            platform::SpanSource source(bytes);
            const auto encoding = detectEncoding(source);
            ASSERT_TRUE(encoding);
            const auto entries = readSection(source, TextCodec(*encoding, latin1), "MP3");
            ASSERT_TRUE(entries);
            EXPECT_EQ(valueOf(*entries, c.key, platform::KeyMatch::AnyCase), c.value)
                << c.text << (bigEndian ? " in UTF-16BE" : " in UTF-16LE");
        }
    }
}

TEST(IniEncoding, AWriteTheEncodingCannotHoldChangesNothing) {
    const Latin1CodePage latin1;
    const TextCodec codec(Encoding::Legacy, latin1);
    const std::string text = "[MP3]\r\nCaf\xE9.mp3=1\r\n";
    Edit edit;
    platform::SpanSource source(text);
    // The key is U+4E59, which has no byte in ISO 8859-1, so the plan is refused before anything
    // is written.
    EXPECT_EQ(planEdit(source, codec, codec, "MP3", "\xE4\xB9\x99.mp3", "1",
                       platform::KeyMatch::AnyCase, edit),
              PlanResult::CannotHold);
    // A UTF-16 file cut inside a code unit: nothing appended after it would read back.
    static constexpr char kOdd[] = "\xFF\xFE[\0M\0P\0003\0]\0x";
    // These are 13 bytes: the mark, five whole units and one stray byte. The length is passed
    // because the text contains zero bytes.
    platform::SpanSource odd(std::string_view(kOdd, sizeof kOdd - 1));
    EXPECT_EQ(
        planEdit(odd, TextCodec(Encoding::Utf16Le, latin1), TextCodec(Encoding::Utf16Le, latin1),
                 "MP3", "a.mp3", "1", platform::KeyMatch::AnyCase, edit),
        PlanResult::CannotHold);
    // The key arrives as UTF-8, C3 A9, and must match the byte E9 in the file. The same Edit
    // object is used again after the two refusals.
    ASSERT_EQ(planEdit(source, codec, codec, "MP3", "Caf\xC3\xA9.mp3", "0",
                       platform::KeyMatch::AnyCase, edit),
              PlanResult::Edit);
    StringSink sink;
    ASSERT_TRUE(copyEdited(source, edit, sink));
    EXPECT_EQ(sink.text, "[MP3]\r\nCaf\xE9.mp3=0\r\n");
}

// ISO 8859-1 is the legacy code page here: C3 A9 is "é" in UTF-8 and "Ã©" in it, as GBK's
// 谢幕 (D0BB C4BB) is valid UTF-8 too.
TEST(IniText, AFileWithoutAMarkIsReadLineByLineAsTheNamesTell) {
    using platform::KnownNames;
    const Latin1CodePage latin1;
    struct Case {
        std::string text;
        std::vector<std::string> names;
        std::vector<std::string> keys;
    };
    // The first three cases have the same bytes. A known name picks the decoding that matches it;
    // with no names the file's own encoding decides. In the last case E9 before a full stop is no
    // valid UTF-8, so the whole file counts as legacy and C3 A9 turns into two characters.
    const Case cases[] = {
        {"[MP3]\r\n\xC3\xA9.mp3=1\r\n", {"Ã©.mp3"}, {"Ã©.mp3"}},
        {"[MP3]\r\n\xC3\xA9.mp3=1\r\n", {"é.mp3"}, {"é.mp3"}},
        {"[MP3]\r\n\xC3\xA9.mp3=1\r\n", {}, {"é.mp3"}},
        // A legacy file that got a UTF-8 line: each name as itself.
        {"[MP3]\r\nCaf\xE9.mp3=1\r\n\xC3\xA9t\xC3\xA9.mp3=1\r\n",
         {"Café.mp3", "été.mp3"},
         {"Café.mp3", "été.mp3"}},
        {"[MP3]\r\nCaf\xE9.mp3=1\r\n\xC3\xA9t\xC3\xA9.mp3=1\r\n", {}, {"Café.mp3", "Ã©tÃ©.mp3"}},
    };
    for (const auto& c : cases) {
        platform::SpanSource source(c.text);
        const auto encoding = detectEncoding(source);
        ASSERT_TRUE(encoding);
        const auto entries =
            readSection(source, TextCodec(*encoding, latin1), "MP3", KnownNames::all(c.names));
        ASSERT_TRUE(entries);
        std::vector<std::string> keys;
        for (const auto& entry : *entries) keys.push_back(entry.key);
        EXPECT_EQ(keys, c.keys) << testing::PrintToString(c.text);
    }
}

TEST(IniText, ANewLineTakesTheEncodingUnderWhichTheKeysNameTheSongs) {
    using platform::KnownNames;
    const Latin1CodePage latin1;
    const std::string utf8Both = "[MP3]\r\n\xC3\xA9.mp3=1\r\n";  // é, or Ã©
    const std::string legacy = "[MP3]\r\nCaf\xE9.mp3=1\r\n";
    struct Case {
        const char* what;
        std::string before;
        std::optional<std::vector<std::string>> names;  // nothing: only the key is known
        std::string key, value;
        // Decides for the ASCII file with a new non-ASCII key. Where the file already has
        // non-ASCII lines, the cases set it to the encoding that must not be used, so a wrong
        // fallback shows up.
        Encoding platformDefault;
        std::string after;
    };
    // ü is FC in ISO 8859-1 and C3 BC in UTF-8, so the appended bytes show which encoding was
    // chosen. In the first case the file is valid UTF-8, but its key names a known song only when
    // read as legacy, so FC is written.
    const Case cases[] = {
        {"its key is a legacy name",
         utf8Both,
         {{"Ã©.mp3", "ü.mp3"}},
         "ü.mp3",
         "1",
         Encoding::Utf8,
         utf8Both + "\xFC.mp3=1\r\n"},
        {"its key is a UTF-8 name",
         utf8Both,
         {{"é.mp3", "ü.mp3"}},
         "ü.mp3",
         "1",
         Encoding::Legacy,
         utf8Both + "\xC3\xBC.mp3=1\r\n"},
        // Its other non-ASCII lines would read otherwise in the platform's default.
        {"its keys name no song: the bytes decide",
         utf8Both,
         {{"ü.mp3"}},
         "ü.mp3",
         "1",
         Encoding::Legacy,
         utf8Both + "\xC3\xBC.mp3=1\r\n"},
        {"an ASCII file takes the platform's default",
         "[MP3]\r\na.mp3=1\r\n",
         {{"ü.mp3"}},
         "ü.mp3",
         "1",
         Encoding::Legacy,
         "[MP3]\r\na.mp3=1\r\n\xFC.mp3=1\r\n"},
        {"no names known: the bytes decide", utf8Both, std::nullopt, "ü.mp3", "1", Encoding::Legacy,
         utf8Both + "\xC3\xBC.mp3=1\r\n"},
        {"the entry of a legacy name is updated in place",
         utf8Both,
         {{"Ã©.mp3"}},
         "Ã©.mp3",
         "0",
         Encoding::Utf8,
         "[MP3]\r\n\xC3\xA9.mp3=0\r\n"},
        {"so is it knowing only its key", utf8Both, std::nullopt, "Ã©.mp3", "0", Encoding::Utf8,
         "[MP3]\r\n\xC3\xA9.mp3=0\r\n"},
        {"a legacy file stays legacy",
         legacy,
         {{"Café.mp3", "ü.mp3"}},
         "ü.mp3",
         "1",
         Encoding::Utf8,
         legacy + "\xFC.mp3=1\r\n"},
        {"a key with blanks is stored trimmed",
         "[MP3]\r\n",
         {{" sp.mp3"}},
         " sp.mp3 ",
         "1",
         Encoding::Utf8,
         "[MP3]\r\nsp.mp3=1\r\n"},
        {"and found trimmed",
         "[MP3]\r\n sp.mp3 = 1\r\n",
         {{" sp.mp3"}},
         " sp.mp3",
         "0",
         Encoding::Utf8,
         "[MP3]\r\nsp.mp3=0\r\n"},
    };
    for (const auto& c : cases) {
        platform::SpanSource source(c.before);
        const auto encoding = detectEncoding(source);
        ASSERT_TRUE(encoding);
        // Without a list, the key being written is the one known name, trimmed as a stored key is.
        // That is enough to recognise the line C3 A9 as Ã© and change it in place.
        const KnownNames names =
            c.names ? KnownNames::all(*c.names) : KnownNames::just(platform::trimmedKey(c.key));
        Edit edit;
        ASSERT_EQ(planEdit(source, TextCodec(*encoding, latin1), c.platformDefault, "MP3", c.key,
                           c.value, platform::KeyMatch::AnyCase, names, edit),
                  PlanResult::Edit)
            << c.what;
        StringSink sink;
        ASSERT_TRUE(copyEdited(source, edit, sink));
        EXPECT_EQ(sink.text, c.after) << c.what;
    }
}

// A line whose two decodings both name a song is the song of the file's own decoding, to the
// reader; a write to the other song adds its line and leaves that one's mark.
TEST(IniText, AWriteTakesALineForTheSongTheReaderTakesItFor) {
    using platform::KnownNames;
    const Latin1CodePage latin1;
    struct Case {
        const char* what;
        std::string before;
        std::vector<std::string> names;
        std::string key;
        std::string after;
        // What the result must give when read back with the same codec and names, so that the
        // write and the reader agree on whose line is whose.
        std::vector<std::pair<std::string, std::string>> read;
    };
    // In the first file E9 forces legacy, so C3 A9 belongs to Ã© and é gets a new line with E9.
    // The second is valid UTF-8, so C3 A9 belongs to é and Ã© is added as C3 83 C2 A9. In the
    // third, FF makes the file legacy, and the unfinished last line gets its break before CD=1 is
    // added. In the last, Ã© is no known song, so the C3 A9 line can be taken for é and is
    // rewritten with E9.
    const Case cases[] = {
        {"a legacy file: é beside Ã©",
         "[MP3]\r\nCaf\xE9.mp3=0\r\n\xC3\xA9.mp3=0\r\n",
         {"Café.mp3", "Ã©.mp3", "é.mp3"},
         "é.mp3",
         "[MP3]\r\nCaf\xE9.mp3=0\r\n\xC3\xA9.mp3=0\r\n\xE9.mp3=1\r\n",
         {{"Café.mp3", "0"}, {"Ã©.mp3", "0"}, {"é.mp3", "1"}}},
        {"a UTF-8 file: Ã© beside é",
         "[MP3]\r\n\xC3\xA9.mp3=0\r\n",
         {"é.mp3", "Ã©.mp3"},
         "Ã©.mp3",
         "[MP3]\r\n\xC3\xA9.mp3=0\r\n\xC3\x83\xC2\xA9.mp3=1\r\n",
         {{"é.mp3", "0"}, {"Ã©.mp3", "1"}}},
        // What the fuzz harness found: the last line without its break, a header with a byte
        // that is no UTF-8 after it.
        {"the line without a value",
         "[MP3]\xFF\r\xC3\x8D",
         {"\xC3\x8D", "\xC3\x83\xC2\x8D"},
         "\xC3\x8D",
         "[MP3]\xFF\r\xC3\x8D\r\n\xCD=1\r\n",
         {{"\xC3\x83\xC2\x8D", ""}, {"\xC3\x8D", "1"}}},
        {"one song: its line is replaced, in the file's own encoding",
         "[MP3]\r\nCaf\xE9.mp3=0\r\n\xC3\xA9.mp3=0\r\n",
         {"Café.mp3", "é.mp3"},
         "é.mp3",
         "[MP3]\r\nCaf\xE9.mp3=0\r\n\xE9.mp3=1\r\n",
         {{"Café.mp3", "0"}, {"é.mp3", "1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::SpanSource source(c.before);
        const auto encoding = detectEncoding(source);
        ASSERT_TRUE(encoding);
        const TextCodec codec(*encoding, latin1);
        const KnownNames names = KnownNames::all(c.names);
        Edit edit;
        ASSERT_EQ(planEdit(source, codec, Encoding::Utf8, "MP3", c.key, "1",
                           platform::KeyMatch::AnyCase, names, edit),
                  PlanResult::Edit);
        StringSink sink;
        ASSERT_TRUE(copyEdited(source, edit, sink));
        EXPECT_EQ(sink.text, c.after);
        platform::SpanSource written(sink.text);
        const auto entries = readSection(written, codec, "MP3", names);
        ASSERT_TRUE(entries);
        std::vector<std::pair<std::string, std::string>> read;
        for (const auto& entry : *entries) read.emplace_back(entry.key, entry.value);
        EXPECT_EQ(read, c.read);
    }
}

}  // namespace
}  // namespace melodane::ini
