// The settings file at 100 MB on the Linux store: the mode load's read, one mark's write, and
// the peak memory of each, against reading and copying the same file plainly. Figures only.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/linux/linux_settings_store.h"

namespace {

// The wall time of one child and its peak resident memory, which Linux reports in KiB.
struct Figure {
    double seconds;
    long peakKiB;
};

// Runs `work` in a child, so that its peak memory is its own.
Figure measure(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        work();
        // _exit skips the flush of stdio buffers, so a heading still buffered in the parent is not
        // printed again by each child.
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child, where RUSAGE_CHILDREN would give the largest peak
    // of all children so far.
    wait4(child, &status, 0, &usage);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return {took.count(), usage.ru_maxrss};
}

std::string readPlain(const std::string& path) {
    std::string bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    char buffer[1 << 16];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

// Holds the whole file in memory before writing, and the fsync brings the way to the disk into the
// measured time.
void copyPlain(const std::string& from, const std::string& to) {
    const std::string bytes = readPlain(from);
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than offered, so the next call goes on from done.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
}

// The lists come by value because secs sorts them; each must hold at least one run.
void report(const char* what, std::vector<Figure> runs, std::vector<Figure> yard) {
    auto secs = [](std::vector<Figure>& v, bool median) {
        std::sort(v.begin(), v.end(), [](auto a, auto b) { return a.seconds < b.seconds; });
        // Five runs give index 2, the third fastest; four also give index 2, the slower of the
        // middle two.
        return median ? v[v.size() / 2].seconds : v.front().seconds;
    };
    const double minT = secs(runs, false), medT = secs(runs, true);
    const double minY = secs(yard, false), medY = secs(yard, true);
    long peak = 0, peakY = 0;
    for (const auto& r : runs) peak = std::max(peak, r.peakKiB);
    for (const auto& r : yard) peakY = std::max(peakY, r.peakKiB);
    std::printf(
        "%-34s min %7.3f s  median %7.3f s  (%5.1fx / %5.1fx the yardstick)  peak %6ld MiB "
        "(%4.1fx)\n",
        what, minT, medT, minT / minY, medT / medY, peak / 1024,
        static_cast<double>(peak) / static_cast<double>(peakY));
}

}  // namespace

int main(int argc, char** argv) {
    const long megabytes = argc > 1 ? std::atol(argv[1]) : 100;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    // "songs": every entry in [MP3]; "other": 10,000 songs in [MP3], the bulk in another section.
    const std::string shape = argc > 3 ? argv[3] : "songs";
    const std::string dir = std::filesystem::temp_directory_path() / "melodane-settings-bench";
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/sysmp3.ini";
    {
        // The text is freed at the end of this block, before the first fork: a child's peak counts
        // the pages it inherits, and these would hide what the work itself needs.
        std::string text = "[MP3]\r\n";
        if (shape == "other") {
            for (int i = 0; i < 10000; ++i) text += "Lied " + std::to_string(i) + ".mp3=1\r\n";
            text += "last.mp3=1\r\n[Other]\r\n";
        }
        // The bytes already there count too: 100 stops at the first entry that reaches 104,857,600
        // bytes.
        for (long i = 0; text.size() < static_cast<size_t>(megabytes) << 20; ++i) {
            text += "Lied " + std::to_string(i) +
                    " aus dem langen Abend.mp3=" + std::to_string(i % 2) + "\r\n";
        }
        // In both shapes the key to be written stands last in [MP3], behind all other entries.
        if (shape != "other") text += "last.mp3=1\r\n";
        FILE* f = std::fopen(file.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    std::printf("settings file of %ld MB (%s), %d runs each\n", megabytes, shape.c_str(), runs);
    melodane::linux_backend::LinuxSettingsStore store;
    std::vector<Figure> read, write, plainRead, plainCopy;
    for (int i = 0; i < runs; ++i) {
        // Each yardstick runs right before its counterpart, so a drift in the machine's load falls
        // on both.
        plainRead.push_back(measure([&] { (void)readPlain(file); }));
        read.push_back(measure([&] { (void)store.readSection(file, "MP3"); }));
        plainCopy.push_back(measure([&] { copyPlain(file, dir + "/copy.ini"); }));
        // The file starts with last.mp3=1, so run 0 writes 0, run 1 writes 1, and so on: each run
        // asks for a real change.
        write.push_back(
            measure([&] { (void)store.write(file, "MP3", "last.mp3", i % 2 == 0 ? "0" : "1"); }));
    }
    report("mode load (read of the section)", read, plainRead);
    report("one mark (write of one key)", write, plainCopy);
    std::filesystem::remove_all(dir);
}
