// What the end-to-end test needs to judge the sound:
//   audio_probe chain A.mp3 B.mp3   plays A and, on the player's end event, B, as the automatic
//                                   follow-on does; exits when B has ended (code 0)
//   audio_probe tones FILE.raw      reads a recording (44.1 kHz mono s16le) of two tones of
//                                   different pitch and prints, in milliseconds:
//                                   "first <length of the first> gap <silence between> second
//                                   <length of the second>"; exit code 1 when there are not two
//   audio_probe onset FILE.raw      prints the milliseconds until the first sound, or "none"
#include <QCoreApplication>
#include <QTimer>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/mp3_player.h"

namespace {

constexpr int kRate = 44100;
constexpr int kMsSamples = kRate / 1000;  // one window of the analysis
constexpr double kSilence = 0.01 * 32768;

std::vector<std::int16_t> readRecording(const char* path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                               (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return samples;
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

int chain(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    melodane::linux_backend::AudioSystem audio;
    melodane::linux_backend::Mp3Player player(audio);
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

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "chain" && argc == 4) return chain(argc, argv);
    if (mode == "tones" && argc == 3) return tones(argv[2]);
    if (mode == "onset" && argc == 3) return onset(argv[2]);
    std::fprintf(stderr,
                 "usage: audio_probe chain A.mp3 B.mp3 | tones FILE.raw | onset FILE.raw\n");
    return 2;
}
