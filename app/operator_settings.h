// The operator's own settings: the [Melodane] section of the settings file, which travels with
// the show's folder. A folder without the section, or without one of its entries, behaves as
// the program always has.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hotkeys/hot_keys.h"
#include "platform/media_player.h"
#include "platform/settings_store.h"

namespace melodane {

inline constexpr int kMaxFadeOutMs = 60'000;
// The loudness every song may be levelled to, in whole LUFS.
inline constexpr int kLowestLoudnessTarget = -40;
inline constexpr int kHighestLoudnessTarget = -5;
// The master level and the dip, in whole dB.
inline constexpr int kLowestLevelDb = -60;
inline constexpr int kVolumeStepDb = 2;

struct OperatorSettings {
    int fadeOutMs = 0;  // 0: a stop stops at once
    KeySet keys = defaultKeys();
    std::string output;            // empty: the system's default
    std::optional<int> levelLufs;  // empty: every song plays as it is
    int volumeDb = 0;              // 0: the level as decoded
    int dipLevelDb = -15;
    int dipTimeMs = 1'000;
    platform::MediaPlayer::FadeCurve fadeCurve = platform::MediaPlayer::FadeCurve::Even;

    bool operator==(const OperatorSettings&) const = default;
};

struct ReadSettings {
    OperatorSettings settings;
    // The entries whose values were not understood, in the section's order of the table; each
    // keeps its default.
    std::vector<std::string> badKeys;
    std::vector<std::string> badOthers;
    // Entries that give one key to several commands, in the file's order: the first keeps the
    // key, each later one its default (none where that is taken too).
    std::vector<std::string> duplicateKeys;
};

// Seconds as the file writes them ("2.5", "0", "60"): digits with an optional fraction; more
// than 60 s is 60 s. Nothing for anything else.
std::optional<int> parseFadeOut(std::string_view text);
// The value parseFadeOut reads back as the same time, to the millisecond ("2.5", "0.25").
std::string formatFadeOut(int ms);

// Whole LUFS from the lowest target to the highest ("-16", "-23"); nothing for anything else.
std::optional<int> parseLoudnessTarget(std::string_view text);
// Whole dB from the lowest level to 0 ("-6", "0"); a lower level is the lowest. Nothing for
// anything else.
std::optional<int> parseLevel(std::string_view text);
// "Even" or "Linear", in any case.
std::optional<platform::MediaPlayer::FadeCurve> parseFadeCurve(std::string_view text);
std::string_view formatFadeCurve(platform::MediaPlayer::FadeCurve curve);
// As the operator reads a level: "音量 −6 dB", "音量 0 dB".
std::string levelText(int db);

// The section as the file holds it. A value may carry a comment after a ";" that starts it or
// follows a blank, as in a hand-written file.
ReadSettings readOperatorSettings(platform::SettingsStore& store, const std::string& file);

// Writes every entry the program knows, each entry's write replacing the file whole and keeping
// its encoding and every other line, and an entry's comment after its new value; false when one
// could not be written.
// The level alone, as writeOperatorSettings writes it (its comment kept).
bool writeVolume(platform::SettingsStore& store, const std::string& file, int db);

bool writeOperatorSettings(platform::SettingsStore& store, const std::string& file,
                           const OperatorSettings& settings);

}  // namespace melodane
