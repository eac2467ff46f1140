// The listener's frames in the device's channels and rate: what the WASAPI output writes into
// the device's buffer, checked here without a device.
#include "platform/sound/frame_converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace melodane::sound {
namespace {

// A listener of a fixed song: hands out its samples in the pulls' sizes, then a short pull.
struct Song {
    std::vector<std::int16_t> samples;
    unsigned channels = 1;
    std::size_t at = 0;  // in samples
    int pulls = 0;
    int pullsAfterEnd = 0;
    bool ended = false;

    std::size_t pull(std::span<std::int16_t> out) {
        ++pulls;
        if (ended) ++pullsAfterEnd;
        const std::size_t n = std::min(out.size(), samples.size() - at);
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), n, out.begin());
        at += n;
        if (n < out.size()) ended = true;
        return n / channels;
    }
};

// A mono ramp: frame i is i * step (in 16-bit units).
Song ramp(std::size_t frames, int step) {
    Song song;
    for (std::size_t i = 0; i < frames; ++i)
        song.samples.push_back(static_cast<std::int16_t>(static_cast<int>(i) * step));
    return song;
}

// Everything the converter makes of the song, in calls of `chunk` device frames, up to the first
// call that comes back short.
std::vector<float> convertAll(FrameConverter& converter, Song& song, unsigned deviceChannels,
                              std::size_t chunk, std::size_t* sounded = nullptr) {
    std::vector<float> all;
    std::size_t total = 0;
    for (int guard = 0; guard < 10'000; ++guard) {
        std::vector<float> out(chunk * deviceChannels, 99.0F);
        const std::size_t got =
            converter.convert(std::span<float>(out), deviceChannels,
                              [&](std::span<std::int16_t> to) { return song.pull(to); });
        total += got;
        all.insert(all.end(), out.begin(), out.end());
        if (got < chunk) break;
    }
    if (sounded != nullptr) *sounded = total;
    return all;
}

TEST(FrameConverter, SamplesKeepTheirValueAtTheSameRateAndChannels) {
    Song song{{-32768, 32767, 0, 16384, -1, 1}, 2};
    FrameConverter converter({44'100, 2}, 44'100);
    std::size_t sounded = 0;
    const auto out = convertAll(converter, song, 2, 8, &sounded);
    ASSERT_EQ(sounded, 3U);
    const std::vector<float> want = {-1.0F, 32767.0F / 32768.0F, 0.0F,
                                     0.5F,  -1.0F / 32768.0F,    1.0F / 32768.0F};
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_FLOAT_EQ(out[i], want[i]) << i;
    for (std::size_t i = want.size(); i < 16; ++i) EXPECT_EQ(out[i], 0.0F) << "silence after";
    EXPECT_TRUE(converter.dry());
    EXPECT_EQ(converter.pulled(), 3U);
}

TEST(FrameConverter, ChannelsAreMappedToTheDevice) {
    struct Case {
        unsigned from;
        unsigned to;
        std::vector<std::int16_t> frame;
        std::vector<float> want;
    };
    constexpr float kA = 8192.0F / 32768.0F;
    constexpr float kB = -16384.0F / 32768.0F;
    const Case cases[] = {
        {1, 2, {8192}, {kA, kA}},
        {1, 1, {8192}, {kA}},
        {1, 6, {8192}, {kA, kA, 0, 0, 0, 0}},
        {2, 1, {8192, -16384}, {(kA + kB) / 2}},
        {2, 2, {8192, -16384}, {kA, kB}},
        {2, 4, {8192, -16384}, {kA, kB, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " channels");
        Song song{c.frame, c.from};
        FrameConverter converter({48'000, static_cast<int>(c.from)}, 48'000);
        std::size_t sounded = 0;
        const auto out = convertAll(converter, song, c.to, 4, &sounded);
        ASSERT_EQ(sounded, 1U);
        for (std::size_t i = 0; i < c.want.size(); ++i) EXPECT_FLOAT_EQ(out[i], c.want[i]) << i;
    }
}

// A linear ramp stays linear through linear interpolation, so each device frame's value says
// exactly where in the song it was taken; and however the device splits its requests, the same
// frames come out, and the whole song is used up.
TEST(FrameConverter, OtherRatesInterpolateAndEveryCallSizeGivesTheSameSound) {
    struct Case {
        long songRate;
        unsigned deviceRate;
    };
    const Case cases[] = {
        {22'050, 44'100}, {44'100, 48'000}, {48'000, 44'100}, {44'100, 44'100}, {8'000, 48'000}};
    constexpr std::size_t kFrames = 1'000;  // more than one of the converter's pulls
    constexpr int kStep = 16;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.songRate << " -> " << c.deviceRate);
        const double step = static_cast<double>(c.songRate) / c.deviceRate;
        std::vector<float> first;
        for (const std::size_t chunk : {1U, 7U, 480U, 4096U}) {
            Song song = ramp(kFrames, kStep);
            FrameConverter converter({c.songRate, 1}, c.deviceRate);
            std::size_t sounded = 0;
            auto out = convertAll(converter, song, 1, chunk, &sounded);
            // About the song's length in device frames, give or take the last one.
            EXPECT_NEAR(static_cast<double>(sounded), static_cast<double>(kFrames) / step, 1.5)
                << "chunk " << chunk;
            for (std::size_t i = 0; i + 1 < sounded; ++i) {
                const double where = std::min(static_cast<double>(i) * step, kFrames - 1.0);
                ASSERT_NEAR(out[i], where * kStep / 32768.0, 1e-5)
                    << "device frame " << i << ", chunk " << chunk;
            }
            EXPECT_EQ(converter.pulled(), kFrames);
            EXPECT_EQ(song.pullsAfterEnd, 0) << "asked again after the short pull";
            out.resize(sounded);
            if (first.empty()) {
                first = out;
            } else {
                EXPECT_EQ(out, first) << "chunk " << chunk;
            }
        }
    }
}

TEST(FrameConverter, TheEndOfTheListenerIsFoundWhateverItsLength) {
    // Empty, shorter than one of the converter's pulls, exactly one pull, a pull and a frame.
    for (const std::size_t frames : {0U, 1U, 239U, 240U, 241U, 480U}) {
        SCOPED_TRACE(frames);
        Song song = ramp(frames, 1);
        FrameConverter converter({44'100, 1}, 44'100);
        std::size_t sounded = 0;
        const auto out = convertAll(converter, song, 2, 100, &sounded);
        EXPECT_EQ(sounded, frames);
        EXPECT_TRUE(converter.dry());
        EXPECT_EQ(converter.pulled(), frames);
        EXPECT_EQ(song.pullsAfterEnd, 0);
        for (std::size_t i = sounded * 2; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0F) << i;

        // Dry, it gives silence and asks the listener nothing more.
        std::vector<float> more(20, 99.0F);
        const int pulls = song.pulls;
        EXPECT_EQ(converter.convert(std::span<float>(more), 2,
                                    [&](std::span<std::int16_t> to) { return song.pull(to); }),
                  0U);
        EXPECT_EQ(song.pulls, pulls);
        for (const float v : more) EXPECT_EQ(v, 0.0F);
    }
}

}  // namespace
}  // namespace melodane::sound
