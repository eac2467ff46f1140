// The frame walk over a 3-hour CBR file without an info header, from the page cache, next to
// reading the same file once in the same blocks: the walk should cost little more than the read.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/lengths/mp3_length.h"

namespace {

namespace fs = std::filesystem;

// Gives the length walk its bytes from a file on disk, at whatever offsets it asks for. The size
// is taken once, at construction.
class FileSource final : public melodane::platform::ByteSource {
public:
    explicit FileSource(const fs::path& path)
        : in_(path, std::ios::binary), size_(fs::file_size(path)) {}
    std::uint64_t size() const override { return size_; }
    std::optional<std::size_t> read(std::uint64_t offset, std::span<char> out) override {
        // A read that ran into the end of the file leaves failbit set, and seekg would then do
        // nothing, so the state is cleared first.
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(out.data(), static_cast<std::streamsize>(out.size()));
        // Near the end of the file this is less than was asked for, down to 0.
        return static_cast<std::size_t>(in_.gcount());
    }

private:
    std::ifstream in_;
    std::uint64_t size_;
};

// 3 hours of 128 kbit/s stereo at 44.1 kHz: frames of 417 and 418 bytes, as an encoder pads
// them to keep the rate, with empty bodies. About 172 MB, removed at exit.
class ThreeHourFile {
public:
    ThreeHourFile()
        : path_(fs::temp_directory_path() /
                ("melodane-bench-3h-" + std::to_string(std::random_device{}()) + ".mp3")) {
        // A frame holds 1152 samples: 476,280,000 / 1152 is 413,437.5, cut to 413,437 frames,
        // about 13 ms short of three hours.
        const long long frames = 3LL * 3600 * 44100 / 1152;
        std::vector<char> out;
        out.reserve(static_cast<std::size_t>(frames) * 418);
        long long rest = 0;
        for (long long i = 0; i < frames; ++i) {
            // A frame should take 417 bytes and 42300/44100 of another. The fractions add up in
            // rest: 42300 gives no padding, then 84600 pads and leaves 40500, so rest ends each
            // turn below 44100.
            rest += 144LL * 128000 % 44100;
            const bool pad = rest >= 44100;
            if (pad) rest -= 44100;
            // 0x92 differs from 0x90 in the padding bit alone, which must agree with the length
            // given below, or the next header would not be where this one puts it.
            const char header[4] = {'\xFF', '\xFB', pad ? '\x92' : '\x90', '\x00'};
            out.insert(out.end(), header, header + 4);
            out.resize(out.size() + (pad ? 418 : 417) - 4);
        }
        // The temporary stream closes at the end of this statement, so the file is complete before
        // anything reads it.
        std::ofstream(path_, std::ios::binary)
            .write(out.data(), static_cast<std::streamsize>(out.size()));
    }
    ~ThreeHourFile() {
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

const fs::path& threeHourFile() {
    static const ThreeHourFile file;
    return file.path();
}

double readOnceMs(const fs::path& path) {
    const auto start = std::chrono::steady_clock::now();
    std::FILE* f = std::fopen(path.string().c_str(), "rb");
    std::vector<char> block(128 * 1024);
    std::size_t total = 0;
    while (const std::size_t n = std::fread(block.data(), 1, block.size(), f)) total += n;
    std::fclose(f);
    benchmark::DoNotOptimize(total);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void BM_Mp3LengthWalk3h(benchmark::State& state) {
    const fs::path& path = threeHourFile();
    readOnceMs(path);  // into the page cache
    double walk = 0, read = 0;
    for (auto _ : state) {
        read += readOnceMs(path);
        const auto start = std::chrono::steady_clock::now();
        // Opening the file counts towards the walk, as fopen does in readOnceMs.
        FileSource source(path);
        const auto ms = melodane::mp3LengthMs(source);
        const auto end = std::chrono::steady_clock::now();
        // The cut half frame makes the length about 10,799,987 ms, within the 100 ms allowed.
        if (!ms || *ms < 3 * 3600 * 1000 - 100) state.SkipWithError("wrong length");
        const double took = std::chrono::duration<double, std::milli>(end - start).count();
        walk += took;
        // Manual time is in seconds and leaves the plain read out of the reported figure.
        state.SetIterationTime(took / 1000);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["walk_ms"] = walk / n;
    state.counters["fread_ms"] = read / n;
    state.counters["x_fread"] = walk / read;
}
BENCHMARK(BM_Mp3LengthWalk3h)
    ->UseManualTime()
    ->Iterations(3)
    ->Repetitions(5)
    ->ComputeStatistics("min",
                        [](const std::vector<double>& v) {
                            return *std::min_element(v.begin(), v.end());
                        })
    ->Unit(benchmark::kMillisecond);

}  // namespace
