#include "platform/loudness/song_analyser.h"

#include <gtest/gtest.h>

#include <string>

namespace melodane::loudness {
namespace {

std::string fixture(const std::string& name) {
    return std::string(MELODANE_LOUDNESS_FIXTURES) + "/" + name;
}

// Milliseconds compared with a tolerance.
double ms(long long value) { return static_cast<double>(value); }

platform::SongAnalysis analysed(const std::string& name) {
    const std::atomic<bool> cancel{false};
    return analyseSongFile(fixture(name), cancel);
}

TEST(SongAnalyser, TonesMeasureTheirLoudness) {
    const struct {
        const char* file;
        double lufs;
    } cases[] = {{"tone-30.mp3", -30}, {"tone-20.mp3", -20}, {"tone-10.mp3", -10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto a = analysed(c.file);
        ASSERT_TRUE(a.playable);
        ASSERT_TRUE(a.loudnessLufs);
        EXPECT_NEAR(*a.loudnessLufs, c.lufs, 1.0);
        // Mono is measured as heard from two speakers: a sine's peak then lies near its
        // loudness (measured as one channel, it would be 3 LU quieter).
        ASSERT_TRUE(a.truePeakDb);
        EXPECT_NEAR(*a.truePeakDb, c.lufs, 1.0);
        EXPECT_NEAR(ms(a.lengthMs), 3500, 100);
        EXPECT_LT(a.leadingSilenceMs, 100);
        EXPECT_LT(a.trailingSilenceMs, 100);
        EXPECT_FALSE(a.damagedAtMs);
    }
}

TEST(SongAnalyser, FindsSilenceAtEitherEndAndThroughout) {
    const struct {
        const char* file;
        long long leadMs;
        long long trailMs;
    } cases[] = {
        {"silent-start.mp3", 3000, 0},
        {"silent-end.mp3", 0, 4000},
        {"silence.mp3", 3000, 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto a = analysed(c.file);
        ASSERT_TRUE(a.playable);
        EXPECT_NEAR(ms(a.leadingSilenceMs), ms(c.leadMs), 100);
        EXPECT_NEAR(ms(a.trailingSilenceMs), ms(c.trailMs), 100);
        EXPECT_FALSE(a.damagedAtMs);
    }
    EXPECT_FALSE(analysed("silence.mp3").loudnessLufs);
}

TEST(SongAnalyser, QuietSongWithClicksHasAHighTruePeak) {
    const auto a = analysed("peaky.mp3");
    ASSERT_TRUE(a.loudnessLufs && a.truePeakDb);
    EXPECT_LT(*a.loudnessLufs, -25.0);
    EXPECT_GT(*a.truePeakDb, -2.0);
}

TEST(SongAnalyser, SaysWhereAStreamBreaks) {
    const struct {
        const char* file;
        long long atMs;
    } cases[] = {
        {"damaged-3s.mp3", 3250},  // noise over a frame: the decoder loses its sync there
        {"cut.mp3", 3250},         // the header promises twice what is there
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const auto a = analysed(c.file);
        ASSERT_TRUE(a.playable);
        ASSERT_TRUE(a.damagedAtMs);
        EXPECT_NEAR(ms(*a.damagedAtMs), ms(c.atMs), 300);
    }
    // The decode reads on past the noise, to the end of the song.
    EXPECT_GT(analysed("damaged-3s.mp3").lengthMs, 6000);
}

TEST(SongAnalyser, WhatDoesNotDecodeIsNotPlayable) {
    const std::string lengthFixtures = std::string(MELODANE_LOUDNESS_FIXTURES) + "/..";
    const std::atomic<bool> cancel{false};
    for (const std::string& path :
         {lengthFixtures + "/not-an-mp3.mp3", fixture("missing.mp3"), fixture("")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(analyseSongFile(path, cancel), platform::SongAnalysis{});
    }
}

TEST(SongAnalyser, CancelGivesAnEmptyResult) {
    const std::atomic<bool> cancel{true};
    EXPECT_EQ(analyseSongFile(fixture("tone-20.mp3"), cancel), platform::SongAnalysis{});
}

}  // namespace
}  // namespace melodane::loudness
