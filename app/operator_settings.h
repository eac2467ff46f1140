// The operator's own settings: the [Melodane] section of the settings file, which travels with
// the show's folder. A folder without the section, or without one of its entries, behaves as
// the program always has.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hotkeys/hot_keys.h"
#include "platform/settings_store.h"

namespace melodane {

inline constexpr int kMaxFadeOutMs = 60'000;
// The loudness every song may be levelled to, in whole LUFS.
inline constexpr int kLowestLoudnessTarget = -40;
inline constexpr int kHighestLoudnessTarget = -5;

struct OperatorSettings {
    int fadeOutMs = 0;  // 0: a stop stops at once
    KeySet keys = defaultKeys();
    std::string output;            // empty: the system's default
    std::optional<int> levelLufs;  // empty: every song plays as it is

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

// The section as the file holds it. A value may carry a comment after a ";" that starts it or
// follows a blank, as in a hand-written file.
ReadSettings readOperatorSettings(platform::SettingsStore& store, const std::string& file);

// Writes every entry the program knows, each entry's write replacing the file whole and keeping
// its encoding and every other line, and an entry's comment after its new value; false when one
// could not be written.
bool writeOperatorSettings(platform::SettingsStore& store, const std::string& file,
                           const OperatorSettings& settings);

}  // namespace melodane
