// The ALSA output where no sound server answers, played into an ALSA `file` PCM of a private
// configuration (an .asoundrc in a HOME of the test's own, set before ALSA reads any), and
// the recorded samples checked against the decoder's. The file records what is written, at
// the speed of the disk: it shows the samples, not the timing.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/linux/linux_player.h"
#include "platform/sound/mp3_file.h"
#include "tests/linux/linux_test_support.h"

namespace melodane::linux_backend {
namespace {

using testing::fixture;
using testing::runEventLoopUntil;

std::string recording() { return std::string(::getenv("HOME")) + "/recorded.raw"; }

std::vector<std::int16_t> recorded() {
    std::ifstream in(recording(), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

std::vector<std::int16_t> decoded(const std::string& path) {
    sound::Mp3Files files;
    auto file = files.open(path);
    std::vector<std::int16_t> all;
    if (!file) return all;
    const auto channels = static_cast<std::size_t>(file->format().channels);
    std::vector<std::int16_t> chunk(4096);
    for (;;) {
        const auto got = file->read(chunk);
        all.insert(all.end(), chunk.begin(),
                   chunk.begin() + static_cast<std::ptrdiff_t>(got.frames * channels));
        if (got.status != sound::SoundFile::Status::More) break;
    }
    return all;
}

TEST(AlsaOutput, WithNoSoundServerASongPlaysWholeThroughAlsasDefaultDevice) {
    std::filesystem::remove(recording());
    LinuxPlayer linuxPlayer;
    auto& player = linuxPlayer.engine();
    int ended = 0;
    player.onEnded = [&ended] { ++ended; };
    ASSERT_TRUE(player.open(fixture("short1s.mp3")));
    ASSERT_TRUE(player.play(-1));
    EXPECT_EQ(player.problem(), platform::MediaPlayer::Problem::None);
    ASSERT_TRUE(runEventLoopUntil([&] { return ended == 1; }, 5'000));
    EXPECT_EQ(player.state(), platform::MediaPlayer::Stopped);
    const auto expected = decoded(fixture("short1s.mp3"));
    ASSERT_FALSE(expected.empty());
    const auto heard = recorded();
    ASSERT_GE(heard.size(), expected.size()) << "every sample reached the device";
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), heard.begin()))
        << "the samples as decoded, from the first on";
    EXPECT_TRUE(std::all_of(heard.begin() + static_cast<std::ptrdiff_t>(expected.size()),
                            heard.end(), [](std::int16_t s) { return s == 0; }))
        << "nothing after the end but the period's padding";
}

}  // namespace
}  // namespace melodane::linux_backend

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Before anything reads ALSA's configuration: ours, and no server to prefer over it.
    const std::string home =
        std::filesystem::temp_directory_path() / ("melodane-alsa-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    std::ofstream(home + "/.asoundrc") << "pcm.!default {\n"
                                          "    type file\n"
                                          "    slave.pcm \"null\"\n"
                                          "    file \""
                                       << home
                                       << "/recorded.raw\"\n"
                                          "    format \"raw\"\n"
                                          "}\n";
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("PULSE_SERVER", "unix:/nonexistent/melodane-test-socket", 1);
    const QCoreApplication app(argc, argv);
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(home);
    return result;
}
