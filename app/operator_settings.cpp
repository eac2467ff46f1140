/*
 * Reads the operator's section of the settings file into typed values and writes it back.
 * readOperatorSettings strips comments, parses the entries, collects the names of those it cannot
 * use and has settleDuplicateKeys make the keys unique. The writers read the section first, so
 * that withCommentOf can carry an entry's comment over to its new value. Fade times are
 * milliseconds in memory and decimal seconds in the file, and each parser must accept what its
 * formatter writes.
 */
#include "app/operator_settings.h"

#include <algorithm>
#include <utility>

#include "hotkeys/key_names.h"
#include "text/case_fold.h"
#include "window/texts.h"

namespace melodane {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A semicolon opens a comment only at the start or after a blank: "F9 ; play" gives "F9", while
// "a;b" stays whole. Trimming follows the cut, as it also removes the blank before the semicolon.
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

// The comment of a value as written, with the blanks before it (" ; 秒"); "" for none.
std::string_view commentOf(std::string_view value) {
    // Has to settle on the same semicolon as withoutComment, or a rewritten entry would keep part
    // of its old value or lose part of its comment.
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != ';' || (i != 0 && !isBlank(value[i - 1]))) continue;
        while (i > 0 && isBlank(value[i - 1])) --i;
        return value.substr(i);
    }
    return {};
}

// The new value with the comment the entry had, so that a note written by hand survives OK.
std::string withCommentOf(const std::vector<platform::SettingsEntry>& entries, std::string_view key,
                          std::string value) {
    const platform::SettingsEntry* found = nullptr;
    // Picks the entry as readOperatorSettings does, an exact name before the first that differs
    // only in case, so the comment comes from the entry whose value was in use.
    for (const auto& e : entries) {
        if (e.key == key) {
            found = &e;
            break;
        }
        if (found == nullptr && sameIgnoringCase(e.key, key)) found = &e;
    }
    if (found == nullptr) return value;
    // With "5 ; sec" in the file, a new "3" becomes "3 ; sec" and an empty value "; sec". If the
    // entry was only "; sec", a blank is put in, because "3; sec" would be read back whole as the
    // value.
    std::string_view comment = commentOf(found->value);
    if (comment.empty()) return value;
    // A comment is one only after a blank, or alone; a value starts with no blank.
    if (value.empty()) {
        while (isBlank(comment.front())) comment.remove_prefix(1);
    } else if (!isBlank(comment.front())) {
        value += ' ';
    }
    value += comment;
    return value;
}

// One key runs one command: of the entries that give it to several, the first in the file keeps
// it and every later one goes back to its default, or to none where that is taken as well. A
// command the file says nothing of loses a default that an entry took.
void settleDuplicateKeys(
    ReadSettings& read,
    const std::vector<std::pair<const platform::SettingsEntry*, std::size_t>>& written) {
    KeySet& keys = read.settings.keys;
    const KeySet defaults = defaultKeys();
    std::vector<bool> named(kKeyCommands.size(), false);
    std::vector<bool> isWritten(kKeyCommands.size(), false);
    for (const auto& w : written) isWritten[w.second] = true;
    // Looks at the keys as they stand now, those of later entries included, so a default handed
    // back does not collide with a key further down the file.
    const auto heldByOther = [&keys](std::size_t command, Key key) {
        for (std::size_t other = 0; other < keys.size(); ++other) {
            if (other != command && keys[other] == key) return true;
        }
        return false;
    };
    // Say the file gives F5 to one command and then to a second whose default is F6: the first
    // keeps F5, and the second gets F6, or no key if another command holds F6. One match is
    // enough, since the second's key has then changed.
    for (std::size_t n = 0; n < written.size(); ++n) {
        const std::size_t command = written[n].second;
        for (std::size_t m = 0; m < n; ++m) {
            const std::size_t first = written[m].second;
            if (keys[first] != keys[command]) continue;
            named[first] = named[command] = true;
            keys[command] = heldByOther(command, defaults[command]) ? Key{} : defaults[command];
            break;
        }
    }
    // A command whose entry could not be parsed is not in `written` either, so its default gives
    // way here too.
    for (std::size_t command = 0; command < keys.size(); ++command) {
        if (isWritten[command] || keys[command].none()) continue;
        for (const auto& w : written) {
            if (keys[w.second] != keys[command]) continue;
            named[w.second] = named[command] = true;
            keys[command] = Key{};
            break;
        }
    }
    // Named in the order of the file, the commands it does not name after them.
    for (const auto& w : written) {
        // Both sides of a clash are named, the command that kept the key as well as the one that
        // lost it.
        if (named[w.second]) read.duplicateKeys.emplace_back(kKeyCommands[w.second].setting);
    }
    for (std::size_t command = 0; command < keys.size(); ++command) {
        if (named[command] && !isWritten[command])
            read.duplicateKeys.emplace_back(kKeyCommands[command].setting);
    }
}

}  // namespace

// "2.5" gives 2500, ".5" gives 500 and "5." gives 5000. An empty text, a lone point, a sign or
// anything after the digits is refused, while a time that is too long is cut to the maximum.
std::optional<int> parseFadeOut(std::string_view text) {
    long long seconds = 0;
    std::size_t i = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        // Capped at each digit, so that a long row of them cannot overflow. The cap counts
        // milliseconds but is used on seconds, which is wide enough, since the result is capped
        // again at the end.
        seconds = std::min<long long>(seconds * 10 + (text[i] - '0'), kMaxFadeOutMs);
    }
    bool anyDigit = i > 0;
    long long ms = seconds * 1000;
    if (i < text.size() && text[i] == '.') {
        // Beyond the millisecond the digits count as written but change nothing.
        long long scale = 100;
        for (++i; i < text.size() && isDigit(text[i]); ++i) {
            ms += (text[i] - '0') * scale;
            // The scale reaches 0 after three digits: "1.2345" gives 1000 + 200 + 30 + 4 = 1234.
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
        // Restores the zeros the number lost in front: 2050 leaves 50, padded to "050" and trimmed
        // to "05", which gives "2.05". The fraction is not 0 here, so the trimming stops at a
        // digit.
        digits.insert(0, 3 - digits.size(), '0');
        while (digits.back() == '0') digits.pop_back();
        out += '.';
        out += digits;
    }
    return out;
}

// The minus sign is required, and a target outside the range is refused, not moved to its edge as
// parseLevel does.
std::optional<int> parseLoudnessTarget(std::string_view text) {
    if (text.size() < 2 || text.front() != '-') return std::nullopt;
    int value = 0;
    for (const char c : text.substr(1)) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Checked at each digit, which also ends a long number before it can overflow.
        if (value > -kLowestLoudnessTarget) return std::nullopt;
    }
    if (value < -kHighestLoudnessTarget) return std::nullopt;
    return -value;
}

// "-6" gives -6, and both "0" and "-0" give 0. "6" is refused, as a level never goes above 0, and
// so is a lone "-".
std::optional<int> parseLevel(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (!isDigit(c)) return std::nullopt;
        // A number below the lowest level stops there instead of being refused, and cannot
        // overflow on the way.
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
    // The sign is added as a text of its own, so the number itself goes in without one.
    out += std::to_string(db < 0 ? -db : db);
    out += text::kDecibels;
    return out;
}

ReadSettings readOperatorSettings(platform::SettingsStore& store, const std::string& file) {
    ReadSettings read;
    const auto entries = store.readSection(file, std::string(text::kOperatorSection));
    // The first entry of a name counts, as the profile functions read it.
    const auto entryOf = [&entries](std::string_view key) -> const platform::SettingsEntry* {
        const platform::SettingsEntry* found = nullptr;
        for (const auto& e : entries) {
            if (e.key == key) return &e;
            if (found == nullptr && sameIgnoringCase(e.key, key)) found = &e;
        }
        return found;
    };
    // The views point into `entries`, which therefore has to stay unchanged until all values are
    // read.
    const auto valueOf = [&entryOf](std::string_view key) -> std::optional<std::string_view> {
        if (const auto* e = entryOf(key)) return withoutComment(e->value);
        return std::nullopt;
    };
    if (const auto fade = valueOf(text::kFadeOutSetting); fade && !fade->empty()) {
        if (const auto ms = parseFadeOut(*fade)) {
            read.settings.fadeOutMs = *ms;
        } else {
            read.badOthers.emplace_back(text::kFadeOutSetting);
        }
    }
    // The commands whose keys the file gives, in the file's order.
    std::vector<std::pair<const platform::SettingsEntry*, std::size_t>> written;
    for (std::size_t i = 0; i < kKeyCommands.size(); ++i) {
        const auto* entry = entryOf(kKeyCommands[i].setting);
        if (entry == nullptr) continue;
        if (const auto key = parseKey(withoutComment(entry->value))) {
            read.settings.keys[i] = *key;
            // An entry that sets no key is obeyed but clashes with nothing, so it stays out of the
            // settling.
            if (!key->none()) written.emplace_back(entry, i);
        } else {
            read.badKeys.emplace_back(kKeyCommands[i].setting);
        }
    }
    // The loop above went by kKeyCommands. The pointers lead into one vector, so sorting by them
    // restores the file's order, which decides who keeps a shared key.
    std::sort(written.begin(), written.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    settleDuplicateKeys(read, written);
    // Unlike the other values an empty one is taken over too: it stands for the default output.
    if (const auto output = valueOf(text::kOutputSetting)) read.settings.output = *output;
    if (const auto level = valueOf(text::kLevelSetting); level && !level->empty()) {
        if (const auto lufs = parseLoudnessTarget(*level)) {
            read.settings.levelLufs = *lufs;
        } else {
            read.badOthers.emplace_back(text::kLevelSetting);
        }
    }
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

// Writes this one entry and leaves the rest of the section alone; the section is read only for the
// entry's comment.
bool writeVolume(platform::SettingsStore& store, const std::string& file, int db) {
    const std::string section(text::kOperatorSection);
    const auto entries = store.readSection(file, section);
    return store.write(file, section, std::string(text::kVolumeSetting),
                       withCommentOf(entries, text::kVolumeSetting, std::to_string(db)));
}

bool writeOperatorSettings(platform::SettingsStore& store, const std::string& file,
                           const OperatorSettings& settings) {
    const std::string section(text::kOperatorSection);
    // Read once before the first write, so the comments are those the file held when the dialog
    // was accepted.
    const auto entries = store.readSection(file, section);
    const auto write = [&](std::string_view key, std::string value) {
        return store.write(file, section, std::string(key),
                           withCommentOf(entries, key, std::move(value)));
    };
    bool written = write(text::kFadeOutSetting, formatFadeOut(settings.fadeOutMs));
    for (std::size_t i = 0; i < kKeyCommands.size(); ++i) {
        // A key no command runs on yet is the file's alone: the dialog did not show it.
        if (!kKeyCommands[i].operation) continue;
        // The call stands before `&& written`, so one failure does not keep the remaining entries
        // from being written; the result is true only if all were.
        written = write(kKeyCommands[i].setting, formatKey(settings.keys[i])) && written;
    }
    // No target is written as an empty value, which the reader skips without reporting it.
    written =
        write(text::kLevelSetting, settings.levelLufs ? std::to_string(*settings.levelLufs) : "") &&
        written;
    const std::pair<std::string_view, std::string> sound[] = {
        {text::kVolumeSetting, std::to_string(settings.volumeDb)},
        {text::kDipLevelSetting, std::to_string(settings.dipLevelDb)},
        {text::kDipTimeSetting, formatFadeOut(settings.dipTimeMs)},
        {text::kFadeCurveSetting, std::string(formatFadeCurve(settings.fadeCurve))},
    };
    for (const auto& [key, value] : sound) written = write(key, value) && written;
    return write(text::kOutputSetting, settings.output) && written;
}

}  // namespace melodane
