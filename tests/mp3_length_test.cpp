#include "platform/lengths/mp3_length.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using melodane::mp3LengthMs;
using Bytes = std::vector<std::uint8_t>;

const std::filesystem::path kFixtures = MELODANE_LENGTH_FIXTURES;

Bytes readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Counts the reads, and can claim more bytes than it holds, as a file that shrank would.
class CountingSource final : public melodane::platform::SpanSource {
public:
    explicit CountingSource(const Bytes& bytes, std::uint64_t claimed = 0)
        : SpanSource(bytes), claimed_(claimed ? claimed : bytes.size()) {}
    std::uint64_t size() const override { return claimed_; }
    std::optional<std::size_t> read(std::uint64_t offset, std::span<char> out) override {
        ++reads;
        return SpanSource::read(offset, out);
    }
    int reads = 0;

private:
    std::uint64_t claimed_;
};

// expected.txt is written by make.sh from the sample counts it encoded.
std::map<std::string, std::optional<long long>> expectedLengths() {
    std::map<std::string, std::optional<long long>> rows;
    std::ifstream in(kFixtures / "expected.txt");
    std::string name, ms;
    while (in >> name >> ms) {
        rows[name] = ms == "none" ? std::nullopt : std::optional<long long>(std::stoll(ms));
    }
    return rows;
}

TEST(Mp3Length, EachFixtureGivesTheLengthItWasMadeWith) {
    const auto expected = expectedLengths();
    for (const auto& entry : std::filesystem::directory_iterator(kFixtures)) {
        if (entry.path().extension() != ".mp3") continue;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        ASSERT_TRUE(expected.contains(name)) << "make.sh gives no length for it";
        const Bytes bytes = readFile(entry.path());
        CountingSource source(bytes);
        EXPECT_EQ(mp3LengthMs(source), expected.at(name));
        EXPECT_EQ(mp3LengthMs(bytes), expected.at(name));
    }
    EXPECT_TRUE(expected.contains("joined.mp3"));  // the table was read at all
}

TEST(Mp3Length, ReadsInLargeBlocksNotPerFrame) {
    // 30 s at 8 kHz is about 1,600 frames in 71 KB.
    const Bytes bytes = readFile(kFixtures / "vbr-noheader-8k.mp3");
    CountingSource source(bytes);
    ASSERT_TRUE(mp3LengthMs(source));
    EXPECT_LE(source.reads, 4);
}

// Frames with an empty body: the walk reads only their headers.
Bytes frames(std::initializer_list<std::uint8_t> header, std::size_t length, int count) {
    Bytes out;
    for (int i = 0; i < count; ++i) {
        out.insert(out.end(), header);
        out.resize(out.size() + length - header.size());
    }
    return out;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Mp3Length, WalksEveryLayerAndVersion) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::optional<long long> ms;
    };
    const std::vector<Case> cases = {
        // 384 samples at 32 kHz, 48 bytes at 32 kbit/s.
        {"MPEG-1 layer I", frames({0xFF, 0xFF, 0x18, 0xC0}, 48, 100), 1200},
        // 1152 samples at 48 kHz, 144 bytes at 48 kbit/s.
        {"MPEG-1 layer II", frames({0xFF, 0xFD, 0x24, 0xC0}, 144, 50), 1200},
        // 1152 samples at 44.1 kHz, 417 bytes at 128 kbit/s, stereo.
        {"MPEG-1 layer III", frames({0xFF, 0xFB, 0x90, 0x00}, 417, 100), 2612},
        // 384 samples at 16 kHz, 96 bytes at 32 kbit/s.
        {"MPEG-2 layer I", frames({0xFF, 0xF7, 0x18, 0xC0}, 96, 40), 960},
        // 1152 samples at 8 kHz, 144 bytes at 8 kbit/s.
        {"MPEG-2.5 layer II", frames({0xFF, 0xE5, 0x18, 0xC0}, 144, 10), 1440},
        {"one frame that ends the file", frames({0xFF, 0xFB, 0x90, 0x00}, 417, 1), 26},
        // A stream that changes its rate half-way: 10 frames at 44.1 kHz, 10 at 32 kHz.
        {"two rates",
         frames({0xFF, 0xFB, 0x90, 0x00}, 417, 10) + frames({0xFF, 0xFB, 0x98, 0x00}, 576, 10),
         621},
        {"free format", frames({0xFF, 0xFB, 0x00, 0x00}, 400, 20), std::nullopt},
        {"a lone header", Bytes{0xFF, 0xFB, 0x90, 0x00} + Bytes(1000), std::nullopt},
        {"empty", Bytes{}, std::nullopt},
        {"an ID3v2 tag larger than the file",
         Bytes{'I', 'D', '3', 3, 0, 0, 0, 0, 0x7F, 0x7F} +
             frames({0xFF, 0xFB, 0x90, 0x00}, 417, 10),
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(mp3LengthMs(c.bytes), c.ms);
    }
}

// A stereo MPEG-1 header frame, then nine frames of 417 bytes: 4,170 bytes in all.
Bytes withXing(std::uint32_t frameCount) {
    Bytes head = frames({0xFF, 0xFB, 0x90, 0x00}, 417, 1);
    const std::uint8_t fields[] = {'X',
                                   'i',
                                   'n',
                                   'g',
                                   0,
                                   0,
                                   0,
                                   3,
                                   static_cast<std::uint8_t>(frameCount >> 24),
                                   static_cast<std::uint8_t>(frameCount >> 16),
                                   static_cast<std::uint8_t>(frameCount >> 8),
                                   static_cast<std::uint8_t>(frameCount),
                                   0,
                                   0,
                                   0x10,
                                   0x4A};
    std::copy(std::begin(fields), std::end(fields), head.begin() + 36);
    return head + frames({0xFF, 0xFB, 0x90, 0x00}, 417, 9);
}

TEST(Mp3Length, AnInfoHeaderCountsOnlyWhenItFitsTheFile) {
    EXPECT_EQ(mp3LengthMs(withXing(20)), 522);  // 20 frames could hold 4,170 bytes: believed
    // A million frames cannot: the nine that are there are walked.
    EXPECT_EQ(mp3LengthMs(withXing(1'000'000)), 235);
}

// An ID3v2.3 tag whose body is frames of a stream: counted only if the tag is not skipped.
Bytes tagHoldingFrames() {
    const Bytes body = frames({0xFF, 0xFB, 0x90, 0x00}, 417, 3);
    const auto n = static_cast<std::uint32_t>(body.size());
    return Bytes{'I',
                 'D',
                 '3',
                 3,
                 0,
                 0,
                 static_cast<std::uint8_t>(n >> 21 & 0x7F),
                 static_cast<std::uint8_t>(n >> 14 & 0x7F),
                 static_cast<std::uint8_t>(n >> 7 & 0x7F),
                 static_cast<std::uint8_t>(n & 0x7F)} +
           body;
}

TEST(Mp3Length, TagsOfJoinedFilesAreSkippedWherePutTheyAre) {
    const Bytes song = frames({0xFF, 0xFB, 0x90, 0x00}, 417, 50);  // 1306 ms
    EXPECT_EQ(mp3LengthMs(tagHoldingFrames() + song + tagHoldingFrames() + song), 2612);
}

TEST(Mp3Length, AFileThatShrankGivesTheFramesThatCouldBeRead) {
    const Bytes bytes = frames({0xFF, 0xFB, 0x90, 0x00}, 417, 100);
    CountingSource source(bytes, bytes.size() + 100'000);
    EXPECT_EQ(mp3LengthMs(source), 2612);
}

}  // namespace
