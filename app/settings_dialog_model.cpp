/*
 * Keeps a working copy of the settings while the operator edits them. Texts stay as typed and list
 * choices stay as indices, apart from settings_; key and curve changes go into settings_ at once.
 * result() parses the texts and joins all of it into one set of settings, or gives nothing while a
 * text is not understood. A key that another row holds leaves a pending swap, which swapKeys()
 * carries out and the next setKey() or restoreDefaults() drops.
 */
#include "app/settings_dialog_model.h"

#include <algorithm>

#include "hotkeys/key_names.h"
#include "text/case_fold.h"
#include "window/texts.h"

namespace melodane {

namespace {

// The order has to be that of the SoundEntry values, which index the array.
std::array<std::string, kSoundEntries> soundTexts(const OperatorSettings& s) {
    return {std::to_string(s.volumeDb), std::to_string(s.dipLevelDb), formatFadeOut(s.dipTimeMs)};
}

std::optional<int> parseSound(SoundEntry entry, std::string_view text) {
    return entry == SoundEntry::DipTime ? parseFadeOut(text) : parseLevel(text);
}

}  // namespace

SettingsDialogModel::SettingsDialogModel(const OperatorSettings& current,
                                         std::vector<std::string> systemOutputs)
    : settings_(current),
      fadeText_(formatFadeOut(current.fadeOutMs)),
      soundText_(soundTexts(current)) {
    // Commands without an operation get no row, but their keys stay in settings_.keys, where
    // setKey() still finds them taken.
    for (std::size_t i = 0; i < kKeyCommands.size(); ++i) {
        if (kKeyCommands[i].operation) commands_.push_back(i);
    }
    outputs_.emplace_back(text::kDefaultOutput);
    for (auto& name : systemOutputs) {
        if (!name.empty()) outputs_.push_back(std::move(name));
    }
    levels_ = {std::nullopt, -14, -16, -18, -20, -23};
    // A target that is not offered, such as -19, is appended as index 6, so the search for
    // levelIndex_ below always finds its entry.
    if (current.levelLufs &&
        std::find(levels_.begin(), levels_.end(), current.levelLufs) == levels_.end()) {
        levels_.push_back(current.levelLufs);
    }
    for (const auto& level : levels_) {
        levelTexts_.push_back(level ? std::to_string(*level) + std::string(text::kLufs)
                                    : std::string(text::kLevelOff));
    }
    levelIndex_ = static_cast<int>(std::find(levels_.begin(), levels_.end(), current.levelLufs) -
                                   levels_.begin());
    // Both searches start after entry 0, so an output that happens to bear the default's label is
    // not taken for the default. The exact name goes first, which picks the right one of two names
    // that differ only in case.
    if (!current.output.empty()) {
        // The file's name may be the shown one in another case.
        auto it = std::find(outputs_.begin() + 1, outputs_.end(), current.output);
        if (it == outputs_.end()) {
            it = std::find_if(outputs_.begin() + 1, outputs_.end(), [&](const std::string& name) {
                return sameIgnoringCase(name, current.output);
            });
        }
        // Taken before the push_back, which may invalidate the iterator. When nothing matched,
        // this is the old size, which is just the index the appended name gets.
        outputIndex_ = static_cast<int>(it - outputs_.begin());
        if (it == outputs_.end()) outputs_.push_back(current.output);
    }
}

std::vector<std::string_view> SettingsDialogModel::commandLabels() const {
    std::vector<std::string_view> labels;
    for (const std::size_t i : commands_) labels.push_back(kKeyCommands[i].label);
    return labels;
}

bool SettingsDialogModel::setFadeOutText(std::string_view text) {
    fadeText_ = text;
    return fadeOutValid();
}

std::string SettingsDialogModel::soundText(SoundEntry entry) const {
    return soundText_[static_cast<std::size_t>(entry)];
}

bool SettingsDialogModel::setSoundText(SoundEntry entry, std::string_view text) {
    soundText_[static_cast<std::size_t>(entry)] = text;
    return soundValid(entry);
}

bool SettingsDialogModel::soundValid(SoundEntry entry) const {
    return parseSound(entry, soundText(entry)).has_value();
}

std::vector<std::string_view> SettingsDialogModel::curveChoices() const {
    return {text::kEvenCurveChoice, text::kLinearCurveChoice};
}

int SettingsDialogModel::curveIndex() const {
    return settings_.fadeCurve == platform::MediaPlayer::FadeCurve::Linear ? 1 : 0;
}

// Any other index leaves the curve as it is.
void SettingsDialogModel::setCurveIndex(int index) {
    if (index == 0) settings_.fadeCurve = platform::MediaPlayer::FadeCurve::Even;
    if (index == 1) settings_.fadeCurve = platform::MediaPlayer::FadeCurve::Linear;
}

std::string SettingsDialogModel::keyText(int row) const {
    if (row < 0 || row >= rows()) return {};
    const Key key = settings_.keys[commands_[static_cast<std::size_t>(row)]];
    return key.none() ? std::string(text::kNoKey) : formatKey(key);
}

// Withdraws an earlier question first, whatever comes of this call. An empty key skips the search
// for an owner, so several commands may be without a key at once.
bool SettingsDialogModel::setKey(int row, Key key) {
    pending_.reset();
    message_.clear();
    if (row < 0 || row >= rows()) return false;
    const std::size_t command = commands_[static_cast<std::size_t>(row)];
    if (!key.none()) {
        for (std::size_t other = 0; other < settings_.keys.size(); ++other) {
            // The row's own command is passed over, so pressing the key it already has counts as
            // taken.
            if (other == command || settings_.keys[other] != key) continue;
            if (!kKeyCommands[other].operation) {
                // A key of the file's that no command of the dialog runs on: it cannot go
                // elsewhere, so the key is refused.
                message_ = formatKey(key) + std::string(text::kKeyInUse) +
                           std::string(kKeyCommands[other].setting);
                return false;
            }
            // Nothing in settings_ changes yet: both commands and the key are only noted for
            // swapKeys(), and the question is shown through message().
            pending_ = PendingSwap{command, other, key};
            message_ = formatKey(key) + std::string(text::kKeyInUse) +
                       std::string(kKeyCommands[other].label) + std::string(text::kSwapQuestion);
            return false;
        }
    }
    settings_.keys[command] = key;
    return true;
}

void SettingsDialogModel::swapKeys() {
    if (!pending_) return;
    // The owner gets the row's present key before that is overwritten. With F5 on the row and F9
    // on the owner, the owner ends with F5 and the row with F9; if the row had no key, the owner
    // is left without one.
    settings_.keys[pending_->owner] = settings_.keys[pending_->row];
    settings_.keys[pending_->row] = pending_->key;
    pending_.reset();
    message_.clear();
}

void SettingsDialogModel::setOutputIndex(int index) {
    if (index >= 0 && index < static_cast<int>(outputs_.size())) outputIndex_ = index;
}

void SettingsDialogModel::setLevelIndex(int index) {
    if (index >= 0 && index < static_cast<int>(levels_.size())) levelIndex_ = index;
}

void SettingsDialogModel::restoreDefaults() {
    pending_.reset();
    message_.clear();
    const OperatorSettings defaults;
    // Only keys that have a row are reset; those of commands the dialog does not show keep what
    // the file gave them.
    for (const std::size_t i : commands_) settings_.keys[i] = defaults.keys[i];
    fadeText_ = formatFadeOut(defaults.fadeOutMs);
    soundText_ = soundTexts(defaults);
    settings_.fadeCurve = defaults.fadeCurve;
    // Index 0 is the default output and, in the other list, levelling off; the constructor puts
    // both there.
    outputIndex_ = 0;
    levelIndex_ = 0;
}

std::optional<OperatorSettings> SettingsDialogModel::result() const {
    const auto ms = parseFadeOut(fadeText_);
    const auto volume = parseLevel(soundText(SoundEntry::Volume));
    const auto dipLevel = parseLevel(soundText(SoundEntry::DipLevel));
    const auto dipTime = parseFadeOut(soundText(SoundEntry::DipTime));
    // Tests whether each text was understood, not its value: a fade of "0" parses to 0 ms and is
    // accepted.
    if (!ms || !volume || !dipLevel || !dipTime) return std::nullopt;
    // The copy brings the keys and the curve, which are already up to date; the other fields are
    // filled in from the texts and indices.
    OperatorSettings out = settings_;
    out.fadeOutMs = *ms;
    out.volumeDb = *volume;
    out.dipLevelDb = *dipLevel;
    out.dipTimeMs = *dipTime;
    // The default is stored as an empty name, not as the label the list shows for it.
    out.output =
        outputIndex_ == 0 ? std::string() : outputs_[static_cast<std::size_t>(outputIndex_)];
    out.levelLufs = levels_[static_cast<std::size_t>(levelIndex_)];
    return out;
}

}  // namespace melodane
