// What start-up costs in the logic itself, on the fake backend: the folder scan with its sorted
// inserts, the mode load over a settings file with an entry per song, and the name order.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/ini/ini_text.h"
#include "songlist/folder_scan.h"
#include "songlist/natural_order.h"
#include "songlist/play_modes.h"
#include "tests/fake/fake_platform.h"

namespace {

using melodane::fake::FakeBackend;

melodane::ScanServices scanning(FakeBackend& b) {
    return {.files = b.files,
            .clock = b.clock,
            .window = b.window,
            .songList = b.list,
            .statusLabel = b.label};
}

// The leading numbers do not repeat for any i below 100000, since 7919 and 100000 have no common
// factor. Song 1 starts with 7919 and song 13 with 2947, so the later song sorts first.
std::string songName(int i) {
    // Unsorted on purpose, with numbers that only a natural order puts right.
    return std::to_string((i * 7919) % 100000) + " Lied " + std::to_string(i) + ".mp3";
}

void BM_ScanFolder(benchmark::State& state) {
    const int songs = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Filling the fake folder is kept out of the time. Each iteration needs a new backend, as
        // the scan would otherwise meet the rows of the one before.
        state.PauseTiming();
        FakeBackend b;
        for (int i = 0; i < songs; ++i) b.files.addFile("/music", songName(i));
        state.ResumeTiming();
        melodane::scanProgramFolder(scanning(b));
        benchmark::DoNotOptimize(b.list.rowCount());
    }
    // Reports songs per second, which makes the three folder sizes comparable: a falling rate
    // shows a cost that grows faster than the number of songs.
    state.SetItemsProcessed(state.iterations() * songs);
}
BENCHMARK(BM_ScanFolder)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_LoadPlayModes(benchmark::State& state) {
    const int songs = static_cast<int>(state.range(0));
    FakeBackend b;
    std::string ini = "[MP3]\r\n";
    for (int i = 0; i < songs; ++i) {
        b.files.addFile("/music", songName(i));
        // Every third song, from the first on, has its mode set to 1, so the load meets both
        // values.
        ini += songName(i) + "=" + (i % 3 == 0 ? "1" : "0") + "\r\n";
    }
    b.files.addFile("/music", "sysmp3.ini", ini);
    // Scanned once before the timing starts, as the load needs the rows to be there; the loop then
    // loads the modes into the same list each time.
    melodane::scanProgramFolder(scanning(b));
    for (auto _ : state) {
        melodane::loadPlayModes(b.files, b.settings, b.list);
        benchmark::DoNotOptimize(b.list.cell(0, 2));
    }
    state.SetItemsProcessed(state.iterations() * songs);
}
BENCHMARK(BM_LoadPlayModes)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_NaturalCompare(benchmark::State& state) {
    // The two names differ in the leading zeros of the number and in the spelling of one word.
    const std::string a = "Track 0012 Einzug der Gäste.mp3";
    const std::string b = "Track 12 Einzug der Gaeste.mp3";
    for (auto _ : state) benchmark::DoNotOptimize(melodane::naturalCompare(a, b));
}
BENCHMARK(BM_NaturalCompare);

void BM_WriteModeIntoLargeFile(benchmark::State& state) {
    std::string ini = "[MP3]\r\n";
    for (int i = 0; i < 5000; ++i) ini += songName(i) + "=0\r\n";
    // A key from the middle of the 5000 entries, so neither the first nor the last line is the one
    // replaced.
    const std::string key = songName(2500);
    // The new text is not stored back into ini, so each iteration changes the same entry from 0 to
    // 1.
    for (auto _ : state) benchmark::DoNotOptimize(melodane::ini::withValue(ini, "MP3", key, "1"));
}
BENCHMARK(BM_WriteModeIntoLargeFile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
