// The analysis's rate beside `mpg123 -t` decoding the same files, one core each:
//     analysis_bench FILE.mp3...
// prints the seconds of music analysed per second of time for both, and their ratio.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/loudness/song_analyser.h"

namespace {

// The steady clock does not jump when the system's time is set during a run.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Makes one shell word of a file name. Inside single quotes only the quote itself is special, so
// each one closes the quoting, adds an escaped quote and opens it again.
std::string quoted(const std::string& s) {
    std::string out(1, '\'');
    for (const char c : s) {
        if (c == '\'') {
            out.append("'\\''");
        } else {
            out.push_back(c);
        }
    }
    out.push_back('\'');
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: analysis_bench FILE.mp3...\n");
        return 2;
    }
    const std::vector<std::string> files(argv + 1, argv + argc);
    // Stays false throughout, so no analysis is asked to stop early.
    const std::atomic<bool> cancel{false};
    long long musicMs = 0;
    auto start = std::chrono::steady_clock::now();
    // The files are analysed one after another on this thread, and their lengths add up to the
    // amount of music both rates are based on.
    for (const auto& f : files) musicMs += melodane::loudness::analyseSongFile(f, cancel).lengthMs;
    const double analysis = secondsSince(start);

    std::string command = "mpg123 -q -t";
    for (const auto& f : files) {
        command.push_back(' ');
        command.append(quoted(f));
    }
    command += " >/dev/null 2>&1";
    start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double yardstick = secondsSince(start);
    // Only a warning: the figures are printed all the same, and those for mpg123 mean little if,
    // say, the shell could not find it.
    if (status != 0) std::fprintf(stderr, "mpg123 -t did not finish cleanly\n");

    const double music = static_cast<double>(musicMs) / 1000.0;
    std::printf("music: %.1f s in %zu files\n", music, files.size());
    std::printf("analysis: %.2f s, %.0f s of music per second\n", analysis, music / analysis);
    std::printf("mpg123 -t: %.2f s, %.0f s of music per second\n", yardstick, music / yardstick);
    // Above 1 the analysis is the slower one: 12 s against 10 s prints 1.20.
    std::printf("analysis / mpg123 -t time: %.2f\n", analysis / yardstick);
    // Scales the measured time to an hour: 600 s of music analysed in 2 s prints 12.0 s.
    std::printf("1 hour of music: %.1f s of analysis\n", analysis * 3600.0 / music);
    return 0;
}
