// What the end-to-end test needs to judge the sound:
//   audio_probe chain A.mp3 B.mp3   plays A and, on the player's end event, B, as the automatic
//                                   follow-on does; exits when B has ended (code 0)
//   audio_probe tones FILE.raw      reads a recording (44.1 kHz mono s16le) of two tones of
//                                   different pitch and prints, in milliseconds:
//                                   "first <length of the first> gap <silence between> second
//                                   <length of the second>"; exit code 1 when there are not two
//   audio_probe onset FILE.raw      prints the milliseconds until the first sound, or "none"
//   audio_probe loudness FILE.raw   prints the integrated loudness (LUFS) and the true peak
//                                   (dBTP) of a recording from its first sound on, a mono
//                                   recording measured as heard from two speakers
//   audio_probe latency MONITOR FILE.mp3 RUNS
//                                   prints the milliseconds from open+play to the first sound
//                                   on the monitor, min and median, next to a bare client of
//                                   the sound server that connects and writes a tone
#include <ebur128.h>
#include <pulse/simple.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/linux_player.h"
#include "tests/recording_fall.h"

namespace {

using melodane::recording::kMsSamples;  // one window of the analysis
using melodane::recording::kRate;
using melodane::recording::kSilence;

std::vector<std::int16_t> readRecording(const char* path) {
    return melodane::recording::readRaw(path);
}

struct Window {
    bool loud;
    int crossings;
};

// One-millisecond windows: loud or silent, and how often the signal crosses zero.
std::vector<Window> windows(const std::vector<std::int16_t>& s) {
    std::vector<Window> out;
    for (size_t start = 0; start + kMsSamples <= s.size(); start += kMsSamples) {
        double energy = 0;
        int crossings = 0;
        for (size_t i = start; i < start + kMsSamples; ++i) {
            energy += static_cast<double>(s[i]) * s[i];
            if (i > 0 && (s[i - 1] < 0) != (s[i] < 0)) ++crossings;
        }
        out.push_back({std::sqrt(energy / kMsSamples) > kSilence, crossings});
    }
    return out;
}

// Pitch over the 20 ms from `at`, as crossings per 20 ms; nothing unless all of it is loud.
std::optional<int> pitchAt(const std::vector<Window>& w, size_t at) {
    if (at + 20 > w.size()) return std::nullopt;
    int crossings = 0;
    for (size_t i = at; i < at + 20; ++i) {
        if (!w[i].loud) return std::nullopt;
        crossings += w[i].crossings;
    }
    return crossings;
}

int tones(const char* path) {
    const auto w = windows(readRecording(path));
    size_t first = 0;
    while (first < w.size() && !w[first].loud) ++first;
    if (first + 40 >= w.size()) return 1;
    const int firstPitch = pitchAt(w, first + 10).value_or(0);
    // The first tone ends at the first silence, or where the pitch changes by a third.
    const auto samePitch = [&](size_t at) {
        const auto pitch = pitchAt(w, at);
        return !pitch || std::abs(*pitch - firstPitch) * 3 < firstPitch;
    };
    size_t end = first;
    while (end < w.size() && w[end].loud && samePitch(end)) ++end;
    size_t second = end;
    while (second < w.size() && !w[second].loud) ++second;
    size_t secondEnd = second;
    while (secondEnd < w.size() && w[secondEnd].loud) ++secondEnd;
    if (second >= w.size() || secondEnd - second < 40) return 1;
    std::printf("first %zu gap %zu second %zu\n", end - first, second - end, secondEnd - second);
    return 0;
}

int onset(const char* path) {
    const auto w = windows(readRecording(path));
    for (size_t i = 0; i < w.size(); ++i) {
        if (w[i].loud) {
            std::printf("%zu\n", i);
            return 0;
        }
    }
    std::printf("none\n");
    return 0;
}

// Prints "fall MS worst PERCENT from MS" for the fade in the recording.
int fall(const char* path) {
    const auto measured = melodane::recording::measureFall(readRecording(path));
    if (!measured) return 1;
    std::printf("fall %.0f worst %.0f from %.0f\n", measured->ms, measured->worstPercent,
                measured->fromMs);
    return 0;
}

// Prints "fall MS worst DB from MS" for a fade even in loudness: to -60 dB in MS, at most DB
// (tenths) off its straight line in dB.
int fallDb(const char* path) {
    const auto measured = melodane::recording::measureFallDb(readRecording(path));
    if (!measured) return 1;
    std::printf("fall %.0f worst %.1f from %.0f\n", measured->ms, measured->worstDb,
                measured->fromMs);
    return 0;
}

// Prints "ramp FROM TO MS at MS" for each change of a steady level, in dB of the first.
int ramps(const char* path) {
    for (const auto& r : melodane::recording::measureRamps(readRecording(path))) {
        std::printf("ramp %.1f %.1f %.0f at %.0f\n", r.fromDb, r.toDb, r.ms, r.atMs);
    }
    return 0;
}

using Clock = std::chrono::steady_clock;

// Reads the monitor in 1 ms pieces and keeps the time the first loud one arrived.
class Listener {
public:
    explicit Listener(const char* monitor) {
        const pa_sample_spec format{PA_SAMPLE_S16LE, kRate, 1};
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.fragsize = kMsSamples * 2;
        int error = 0;
        in_ = pa_simple_new(nullptr, "audio_probe", PA_STREAM_RECORD, monitor, "listen", &format,
                            nullptr, &attr, &error);
        if (in_ != nullptr) thread_ = std::thread([this] { run(); });
    }
    ~Listener() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (in_ != nullptr) pa_simple_free(in_);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    bool ok() const { return in_ != nullptr; }
    void arm() {
        heard_ = Clock::time_point{};
        armed_ = true;
    }
    std::optional<Clock::time_point> heard() const {
        if (armed_) return std::nullopt;
        return heard_;
    }

private:
    void run() {
        std::vector<std::int16_t> piece(kMsSamples);
        while (!stop_) {
            int error = 0;
            if (pa_simple_read(in_, piece.data(), piece.size() * 2, &error) < 0) return;
            const auto now = Clock::now();
            if (!armed_) continue;
            for (const std::int16_t v : piece) {
                if (std::abs(static_cast<int>(v)) > kSilence) {
                    heard_ = now;
                    armed_ = false;
                    break;
                }
            }
        }
    }
    pa_simple* in_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> armed_{false};
    Clock::time_point heard_;
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::optional<double> waitHeard(const Listener& listener, Clock::time_point from) {
    const auto limit = from + std::chrono::seconds(3);
    while (Clock::now() < limit) {
        if (const auto at = listener.heard()) return ms(*at - from);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return std::nullopt;
}

// The first run apart: only it measures the file's length.
void printFigures(const char* what, std::vector<double> v) {
    if (v.empty()) {
        std::printf("%s: no sound\n", what);
        return;
    }
    const double first = v.front();
    std::sort(v.begin(), v.end());
    std::printf("%s: first %.1f ms, min %.1f ms, median %.1f ms over %zu runs\n", what, first,
                v.front(), v[v.size() / 2], v.size());
}

int latency(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const char* monitor = argv[2];
    const char* file = argv[3];
    const int runs = std::atoi(argv[4]);
    Listener listener(monitor);
    if (!listener.ok()) return 2;
    melodane::linux_backend::LinuxPlayer linuxPlayer;
    auto& player = linuxPlayer.engine();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // connected, and quiet
    std::vector<double> ours, bare;
    const pa_sample_spec format{PA_SAMPLE_S16LE, kRate, 1};
    std::vector<std::int16_t> tone(kRate / 5);
    for (size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<std::int16_t>(
            8000 * std::sin(2 * M_PI * 440 * static_cast<double>(i) / kRate));
    }
    for (int run = 0; run < runs; ++run) {
        listener.arm();
        auto from = Clock::now();
        player.open(file);
        player.play(-1);
        if (const auto heard = waitHeard(listener, from)) ours.push_back(*heard);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        player.stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));

        listener.arm();
        from = Clock::now();
        int error = 0;
        pa_simple* out = pa_simple_new(nullptr, "audio_probe", PA_STREAM_PLAYBACK, nullptr, "bare",
                                       &format, nullptr, nullptr, &error);
        if (out == nullptr) return 2;
        pa_simple_write(out, tone.data(), tone.size() * 2, &error);
        if (const auto heard = waitHeard(listener, from)) bare.push_back(*heard);
        pa_simple_free(out);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
    printFigures("open+play to first sound", ours);
    printFigures("bare client to first sound", bare);
    return 0;
}

int chain(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    melodane::linux_backend::LinuxPlayer linuxPlayer;
    auto& player = linuxPlayer.engine();
    int played = 0;
    const auto next = [&] {
        if (played == 2) {
            QCoreApplication::exit(0);
            return;
        }
        if (!player.open(argv[2 + played])) {
            QCoreApplication::exit(2);
            return;
        }
        ++played;
        player.play(-1);
    };
    player.onEnded = next;
    QTimer::singleShot(0, next);
    QTimer::singleShot(60'000, [] { QCoreApplication::exit(3); });
    return QCoreApplication::exec();
}

}  // namespace

// The recording as runs of one pitch or of silence: "PITCH:MS" (the pitch as zero crossings
// per 20 ms) or "-:MS", one run a line; runs under 20 ms are left out.
int runs(const char* path) {
    const auto w = windows(readRecording(path));
    std::vector<std::pair<int, size_t>> out;  // pitch (-1: silence), length in ms
    for (size_t i = 0; i < w.size(); ++i) {
        int pitch = -1;
        if (w[i].loud) {
            const auto p = pitchAt(w, i);
            if (!p) continue;  // the last 20 ms before a silence: counted with the run before
            pitch = *p;
        }
        const bool same = !out.empty() && ((pitch < 0) == (out.back().first < 0)) &&
                          (pitch < 0 || std::abs(pitch - out.back().first) * 6 < out.back().first);
        if (same) {
            ++out.back().second;
        } else {
            // A run's pitch is taken 20 ms in, where the window no longer holds the run before.
            const auto inside = pitch < 0 ? std::nullopt : pitchAt(w, i + 20);
            out.emplace_back(inside.value_or(pitch), 1);
        }
    }
    for (const auto& [pitch, ms] : out) {
        if (ms < 20) continue;
        if (pitch < 0) {
            std::printf("-:%zu\n", ms);
        } else {
            std::printf("%d:%zu\n", pitch, ms);
        }
    }
    return 0;
}

// Plays the file, pauses it 2.5 s in and continues half a second later from the counted
// second, 2 s, as the program's continue does; ends 1.5 s after.
int resume(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    melodane::linux_backend::LinuxPlayer linuxPlayer;
    auto& player = linuxPlayer.engine();
    if (!player.open(argv[2]) || !player.play(-1)) return 2;
    QTimer::singleShot(2'500, [&player] { player.pauseToggle(); });
    QTimer::singleShot(3'000, [&player] { player.play(2'000); });
    QTimer::singleShot(4'500, [&player] {
        player.stop();
        QCoreApplication::exit(0);
    });
    return QCoreApplication::exec();
}

// Plays the file, fades it out over `ms` from half a second in, and stops it at the fade's end
// as the program does.
int fade(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    melodane::linux_backend::LinuxPlayer linuxPlayer;
    auto& player = linuxPlayer.engine();
    const int ms = std::atoi(argv[3]);
    if (!player.open(argv[2]) || !player.play(-1)) return 2;
    player.onFadeEnded = [&player] {
        player.stop();
        QCoreApplication::exit(0);
    };
    QTimer::singleShot(500, [&player, ms] {
        if (!player.fadeOut(ms)) QCoreApplication::exit(2);
    });
    QTimer::singleShot(ms + 10'000, [] { QCoreApplication::exit(3); });
    return QCoreApplication::exec();
}

// Opens and plays a long file as the program does, and watches the event loop meanwhile with
// a 5 ms timer until the exact length is known. Prints how long open and play took, the
// longest the loop was held, and when the walk ended.
int walk(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    melodane::linux_backend::LinuxPlayer linuxPlayer;
    auto& player = linuxPlayer.engine();
    const auto ms = [](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    const auto start = Clock::now();
    if (!player.open(argv[2]) || !player.play(-1)) return 2;
    const double opened = ms(Clock::now() - start);
    const int guessed = player.lengthSeconds();
    double longest = 0;
    auto last = Clock::now();
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        longest = std::max(longest, ms(now - last));
        last = now;
    });
    beat.start(5);
    player.onLengthKnown = [&] {
        std::printf(
            "open+play %.1f ms, length %d s guessed then %d s walked after %.0f ms, "
            "event loop held at most %.1f ms\n",
            opened, guessed, player.lengthSeconds(), ms(Clock::now() - start), longest);
        QCoreApplication::exit(0);
    };
    QTimer::singleShot(120'000, [] { QCoreApplication::exit(3); });
    return QCoreApplication::exec();
}

int loudness(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return 2;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    // From the first sound: the silence before the song says nothing of its loudness.
    const auto first = std::find_if(samples.begin(), samples.end(),
                                    [](std::int16_t s) { return std::abs(s) > 100; });
    ebur128_state* meter = ebur128_init(1, 44100, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    if (meter == nullptr) return 2;
    ebur128_set_channel(meter, 0, EBUR128_DUAL_MONO);
    const auto count = static_cast<std::size_t>(samples.end() - first);
    if (count > 0) ebur128_add_frames_short(meter, &*first, count);
    double lufs = 0.0;
    double peak = 0.0;
    ebur128_loudness_global(meter, &lufs);
    ebur128_true_peak(meter, 0, &peak);
    ebur128_destroy(&meter);
    std::printf("%.2f %.2f\n", lufs, peak > 0.0 ? 20.0 * std::log10(peak) : -200.0);
    return 0;
}

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "chain" && argc == 4) return chain(argc, argv);
    if (mode == "tones" && argc == 3) return tones(argv[2]);
    if (mode == "onset" && argc == 3) return onset(argv[2]);
    if (mode == "loudness" && argc == 3) return loudness(argv[2]);
    if (mode == "latency" && argc == 5) return latency(argc, argv);
    if (mode == "fade" && argc == 4) return fade(argc, argv);
    if (mode == "fall" && argc == 3) return fall(argv[2]);
    if (mode == "fall-db" && argc == 3) return fallDb(argv[2]);
    if (mode == "ramps" && argc == 3) return ramps(argv[2]);
    if (mode == "walk" && argc == 3) return walk(argc, argv);
    if (mode == "runs" && argc == 3) return runs(argv[2]);
    if (mode == "resume" && argc == 3) return resume(argc, argv);
    std::fprintf(
        stderr,
        "usage: audio_probe chain A.mp3 B.mp3 | tones FILE.raw | onset FILE.raw | "
        "loudness FILE.raw | "
        "fade FILE.mp3 MS | fall FILE.raw | fall-db FILE.raw | ramps FILE.raw | walk FILE.mp3 | "
        "runs FILE.raw | "
        "resume FILE.mp3\n");
    return 2;
}
