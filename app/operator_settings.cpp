#include "app/operator_settings.h"

#include <algorithm>
#include <utility>

#include "hotkeys/key_names.h"
#include "window/texts.h"

namespace melodane {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view withoutComment(std::string_view value) {
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == ';' && (i == 0 || isBlank(value[i - 1]))) {
            value = value.substr(0, i);
            break;
        }
    }
    while (!value.empty() && isBlank(value.back())) value.remove_suffix(1);
    while (!value.empty() && isBlank(value.front())) value.remove_prefix(1);
    return value;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<int> parseFadeOut(std::string_view text) {
    long long seconds = 0;
    std::size_t i = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        seconds = std::min<long long>(seconds * 10 + (text[i] - '0'), kMaxFadeOutMs);
    }
    bool anyDigit = i > 0;
    long long ms = seconds * 1000;
    if (i < text.size() && text[i] == '.') {
        // Beyond the millisecond the digits count as written but change nothing.
        long long scale = 100;
        for (++i; i < text.size() && isDigit(text[i]); ++i) {
            ms += (text[i] - '0') * scale;
            scale /= 10;
            anyDigit = true;
        }
    }
    if (i != text.size() || !anyDigit) return std::nullopt;
    return static_cast<int>(std::min<long long>(ms, kMaxFadeOutMs));
}

std::string formatFadeOut(int ms) {
    ms = std::clamp(ms, 0, kMaxFadeOutMs);
    std::string out = std::to_string(ms / 1000);
    if (int fraction = ms % 1000; fraction != 0) {
        std::string digits = std::to_string(fraction);
        digits.insert(0, 3 - digits.size(), '0');
        while (digits.back() == '0') digits.pop_back();
        out += '.';
        out += digits;
    }
    return out;
}

std::optional<int> parseLevel(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (!isDigit(c)) return std::nullopt;
        value = std::min(value * 10 + (c - '0'), -kLowestLevelDb);
    }
    if (!negative && value != 0) return std::nullopt;
    return -value;
}

std::optional<platform::MediaPlayer::FadeCurve> parseFadeCurve(std::string_view text) {
    if (sameIgnoringCase(text, text::kEvenCurve)) return platform::MediaPlayer::FadeCurve::Even;
    if (sameIgnoringCase(text, text::kLinearCurve)) return platform::MediaPlayer::FadeCurve::Linear;
    return std::nullopt;
}

std::string_view formatFadeCurve(platform::MediaPlayer::FadeCurve curve) {
    return curve == platform::MediaPlayer::FadeCurve::Linear ? text::kLinearCurve
                                                             : text::kEvenCurve;
}

std::string levelText(int db) {
    std::string out(text::kVolumePrefix);
    if (db < 0) out += text::kMinus;
    out += std::to_string(db < 0 ? -db : db);
    out += text::kDecibels;
    return out;
}

ReadSettings readOperatorSettings(platform::SettingsStore& store, const std::string& file) {
    ReadSettings read;
    const auto entries = store.readSection(file, std::string(text::kOperatorSection));
    // The first entry of a name counts, as the profile functions read it.
    const auto valueOf = [&entries](std::string_view key) -> std::optional<std::string_view> {
        const platform::SettingsEntry* found = nullptr;
        for (const auto& e : entries) {
            if (e.key == key) return withoutComment(e.value);
            if (found == nullptr && sameIgnoringCase(e.key, key)) found = &e;
        }
        if (found != nullptr) return withoutComment(found->value);
        return std::nullopt;
    };
    if (const auto fade = valueOf(text::kFadeOutSetting); fade && !fade->empty()) {
        if (const auto ms = parseFadeOut(*fade)) {
            read.settings.fadeOutMs = *ms;
        } else {
            read.badOthers.emplace_back(text::kFadeOutSetting);
        }
    }
    for (std::size_t i = 0; i < kKeyCommands.size(); ++i) {
        const auto value = valueOf(kKeyCommands[i].setting);
        if (!value) continue;
        if (const auto key = parseKey(*value)) {
            read.settings.keys[i] = *key;
        } else {
            read.badKeys.emplace_back(kKeyCommands[i].setting);
        }
    }
    if (const auto output = valueOf(text::kOutputSetting)) read.settings.output = *output;
    // Each keeps its default when it is missing, empty or not understood.
    const auto readInto = [&](std::string_view key, auto parse, auto& into) {
        const auto value = valueOf(key);
        if (!value || value->empty()) return;
        if (const auto parsed = parse(*value)) {
            into = *parsed;
        } else {
            read.badOthers.emplace_back(key);
        }
    };
    readInto(text::kVolumeSetting, parseLevel, read.settings.volumeDb);
    readInto(text::kDipLevelSetting, parseLevel, read.settings.dipLevelDb);
    readInto(text::kDipTimeSetting, parseFadeOut, read.settings.dipTimeMs);
    readInto(text::kFadeCurveSetting, parseFadeCurve, read.settings.fadeCurve);
    return read;
}

bool writeOperatorSettings(platform::SettingsStore& store, const std::string& file,
                           const OperatorSettings& settings) {
    const std::string section(text::kOperatorSection);
    bool written = store.write(file, section, std::string(text::kFadeOutSetting),
                               formatFadeOut(settings.fadeOutMs));
    for (std::size_t i = 0; i < kKeyCommands.size(); ++i) {
        // A key no command runs on yet is the file's alone: the dialog did not show it.
        if (!kKeyCommands[i].operation) continue;
        written = store.write(file, section, std::string(kKeyCommands[i].setting),
                              formatKey(settings.keys[i])) &&
                  written;
    }
    const std::pair<std::string_view, std::string> sound[] = {
        {text::kVolumeSetting, std::to_string(settings.volumeDb)},
        {text::kDipLevelSetting, std::to_string(settings.dipLevelDb)},
        {text::kDipTimeSetting, formatFadeOut(settings.dipTimeMs)},
        {text::kFadeCurveSetting, std::string(formatFadeCurve(settings.fadeCurve))},
    };
    for (const auto& [key, value] : sound) {
        written = store.write(file, section, std::string(key), value) && written;
    }
    return store.write(file, section, std::string(text::kOutputSetting), settings.output) &&
           written;
}

}  // namespace melodane
