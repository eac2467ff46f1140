// How a recorded fade falls: shared by the Linux audio probe and the Win32 probe, so that both
// programs' stops are judged by one measure. The recording is 44.1 kHz mono s16le.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace melodane::recording {

constexpr int kRate = 44100;
constexpr int kMsSamples = kRate / 1000;
constexpr double kSilence = 0.01 * 32768;

inline std::vector<std::int16_t> readRaw(const std::filesystem::path& path) {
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

struct Fall {
    double ms;            // from the steady level to silence
    double worstPercent;  // the farthest the level strays from a straight line, of the steady one
    double fromMs;        // where in the recording it began
};

// The level in 10 ms windows from the first that is not silent, each the median of the
// fifteen around it: a dropout of the sound's path (up to 70 ms, whole or in part; Wine's path
// to a loaded sound server drops that much now and then) is gone, while a ramp, a step or a
// longer gap stays as it was: the median of a level that only falls or only rises is the
// level itself.
struct Levels {
    std::vector<double> level;
    size_t first = 0;
};

inline Levels windowLevels(const std::vector<std::int16_t>& s) {
    constexpr size_t kWindow = size_t{10} * kMsSamples;
    Levels out;
    auto& level = out.level;
    for (size_t start = 0; start + kWindow <= s.size(); start += kWindow) {
        double energy = 0;
        for (size_t i = start; i < start + kWindow; ++i) energy += static_cast<double>(s[i]) * s[i];
        level.push_back(std::sqrt(energy / kWindow));
    }
    size_t& first = out.first;
    while (first < level.size() && level[first] < kSilence) ++first;
    std::vector<double> smooth(level.size());
    for (size_t i = 0; i < level.size(); ++i) {
        constexpr size_t kHalf = 7;
        std::vector<double> around(
            level.begin() + static_cast<std::ptrdiff_t>(i < kHalf ? 0 : i - kHalf),
            level.begin() + static_cast<std::ptrdiff_t>(std::min(i + kHalf + 1, level.size())));
        std::nth_element(around.begin(),
                         around.begin() + static_cast<std::ptrdiff_t>(around.size() / 2),
                         around.end());
        smooth[i] = around[around.size() / 2];
    }
    for (size_t i = first; i < level.size(); ++i) level[i] = smooth[i];
    return out;
}

// The fall from the steady level to silence, how long it took, how far it strays from a
// straight line and where in the recording it began. The line is the one through the points
// at 90 % and 10 % of the steady level, carried to the steady level and to nothing: where a
// ramp begins and ends the level is too near either for a threshold to place it, and such a
// threshold would shorten every fall by the same few percent.
inline std::optional<Fall> measureFall(const std::vector<std::int16_t>& s) {
    Levels levels = windowLevels(s);
    std::vector<double>& level = levels.level;
    const size_t first = levels.first;
    if (first + 20 >= level.size()) return std::nullopt;
    const double steady = level[first + 10];
    // The fall ends in the silence that lasts, and begins where the level leaves the steady one
    // for good. A dropout before it (Wine 8.0's path to the sound server loses a few milliseconds
    // on a busy machine) is no end.
    size_t end = level.size();
    while (end > first && level[end - 1] < kSilence) --end;
    size_t begin = end;
    while (begin > first && level[begin - 1] < 0.97 * steady) --begin;
    if (end <= begin + 2) return std::nullopt;
    // Each crossing at the middle of the first window below it, in windows.
    const auto crossing = [&](double part) {
        size_t i = begin;
        while (i < end && level[i] >= part * steady) ++i;
        return static_cast<double>(i) + 0.5;
    };
    const double length = (crossing(0.1) - crossing(0.9)) / 0.8;
    if (length <= 0) return std::nullopt;
    const double from = crossing(0.9) - 0.1 * length;
    double worst = 0;
    for (size_t i = begin; i < end; ++i) {
        const double along = std::clamp((static_cast<double>(i) + 0.5 - from) / length, 0.0, 1.0);
        worst = std::max(worst, std::abs(level[i] - steady * (1.0 - along)) / steady);
    }
    return Fall{length * 10, worst * 100, from * 10};
}

struct DbFall {
    double ms;       // from the steady level to 60 dB below it
    double worstDb;  // the farthest the level in dB strays from a straight line
    double fromMs;   // where in the recording it began
};

// The same for a fall that is even in loudness: the level in dB against the steady one, the
// line through its crossings of -6 and -54 dB carried to 0 and -60 dB. The level is judged
// down to -54 dB; below it a window of the tone holds too few steps of a sample to tell.
inline std::optional<DbFall> measureFallDb(const std::vector<std::int16_t>& s) {
    Levels levels = windowLevels(s);
    std::vector<double>& level = levels.level;
    const size_t first = levels.first;
    if (first + 20 >= level.size()) return std::nullopt;
    const double steady = level[first + 10];
    const auto db = [&](double l) { return 20.0 * std::log10(std::max(l, 1e-9) / steady); };
    size_t end = level.size();
    while (end > first && db(level[end - 1]) < -70.0) --end;
    size_t begin = end;
    while (begin > first && level[begin - 1] < 0.97 * steady) --begin;
    if (end <= begin + 2) return std::nullopt;
    const auto crossing = [&](double dbBelow) {
        size_t i = begin;
        while (i < end && db(level[i]) >= dbBelow) ++i;
        return static_cast<double>(i) + 0.5;
    };
    const double length = (crossing(-54.0) - crossing(-6.0)) / 0.8;
    if (length <= 0) return std::nullopt;
    const double from = crossing(-6.0) - 0.1 * length;
    double worst = 0;
    for (size_t i = begin; i < end; ++i) {
        const double along = (static_cast<double>(i) + 0.5 - from) / length;
        if (along < 0.0 || along > 0.9) continue;
        worst = std::max(worst, std::abs(db(level[i]) - -60.0 * along));
    }
    return DbFall{length * 10, worst, from * 10};
}

struct Ramp {
    double fromDb, toDb;  // the steady levels before and after, in dB of the first one
    double ms;            // its length, from its line through 10 % and 90 % of the change
    double atMs;          // where in the recording it began
};

// The changes of a steady level (a master level's step, a dip and its return) in order: each
// from one level that holds for at least 200 ms to the next, a change of more than 1 dB.
inline std::vector<Ramp> measureRamps(const std::vector<std::int16_t>& s) {
    Levels levels = windowLevels(s);
    std::vector<double>& level = levels.level;
    const size_t first = levels.first;
    std::vector<Ramp> ramps;
    if (first + 20 >= level.size()) return ramps;
    const double reference = level[first + 10];
    std::vector<double> db;
    for (size_t i = first; i < level.size(); ++i) {
        db.push_back(20.0 * std::log10(std::max(level[i], 1e-9) / reference));
    }
    // Windows that begin a run of 20 within 0.3 dB of each other.
    const auto holds = [&](size_t i) {
        if (i + 20 > db.size()) return false;
        const auto [low, high] =
            std::minmax_element(db.begin() + static_cast<std::ptrdiff_t>(i),
                                db.begin() + static_cast<std::ptrdiff_t>(i + 20));
        return *high - *low <= 0.3;
    };
    size_t i = 0;
    while (i < db.size() && !holds(i)) ++i;
    while (i < db.size()) {
        // Each level from the middle of its run, clear of the ramps' ends.
        const double from = db[i + 10];
        size_t leave = i;
        while (leave < db.size() && std::abs(db[leave] - from) <= 1.0) ++leave;
        size_t settle = leave;
        while (settle < db.size() && !holds(settle)) ++settle;
        if (settle >= db.size()) break;
        const double to = db[settle + 10];
        if (to < -80.0) break;  // the sound ended
        const auto crossing = [&](double part) {
            const double mark = from + part * (to - from);
            size_t k = i;
            while (k < settle && (to < from ? db[k] > mark : db[k] < mark)) ++k;
            return static_cast<double>(k) + 0.5;
        };
        const double length = (crossing(0.9) - crossing(0.1)) / 0.8;
        const double begin = crossing(0.1) - 0.1 * length;
        ramps.push_back({from, to, length * 10, (static_cast<double>(first) + begin) * 10});
        i = settle;
    }
    return ramps;
}

}  // namespace melodane::recording
