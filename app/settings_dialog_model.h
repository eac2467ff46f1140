// What the settings dialog edits, the same on every backend: the controls of
// window/settings_dialog.h show it, and OK hands result() to App::onSettingsAccepted.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/operator_settings.h"
#include "window/settings_dialog.h"

namespace melodane {

class SettingsDialogModel {
public:
    // `systemOutputs`: the outputs by the system's names, the default not among them.
    SettingsDialogModel(const OperatorSettings& current, std::vector<std::string> systemOutputs);

    // One label per key row, in the rows' order: the commands that run on a key.
    std::vector<std::string_view> commandLabels() const;
    int rows() const { return static_cast<int>(commands_.size()); }

    std::string fadeOutText() const { return fadeText_; }
    // Any text is kept as typed; false while it is no time (OK is then refused).
    bool setFadeOutText(std::string_view text);
    bool fadeOutValid() const { return parseFadeOut(fadeText_).has_value(); }

    // The level, the dip's level (whole dB, 0 down to -60) and the dip's time (seconds), as
    // the fade's time: kept as typed, false while not understood.
    std::string soundText(SoundEntry entry) const;
    bool setSoundText(SoundEntry entry, std::string_view text);
    bool soundValid(SoundEntry entry) const;
    // The fade's curves as the list shows them, the even one first.
    std::vector<std::string_view> curveChoices() const;
    int curveIndex() const;
    void setCurveIndex(int index);

    // The key as the field shows it ("Ctrl+F9"), "无" for none.
    std::string keyText(int row) const;
    // The pressed key. A key another row has is not taken: the dialog asks instead
    // ("F9 已用于 播放/停止：交换？") and nothing changes unless swapKeys() follows, so that no
    // command is ever left without its key by surprise. True when the key was taken.
    bool setKey(int row, Key key);
    void clearKey(int row) { setKey(row, Key{}); }
    // The question or the refusal the dialog shows under the fields; "" for none. Any other
    // change of the keys takes it back.
    const std::string& message() const { return message_; }
    // True while a key another row has waits to be swapped.
    bool swapOffered() const { return pending_.has_value(); }
    // The row of the last setKey takes the key, and the row that had it the first row's key.
    void swapKeys();

    // "默认输出" first, then the system's; an output of the settings that is not there now
    // stays chosen and listed last.
    const std::vector<std::string>& outputChoices() const { return outputs_; }
    int outputIndex() const { return outputIndex_; }
    void setOutputIndex(int index);

    // "关" (every song as it is) first, then the loudness targets ("-16 LUFS"); a target of the
    // settings that is not among them stays chosen and listed last.
    const std::vector<std::string>& levelChoices() const { return levelTexts_; }
    int levelIndex() const { return levelIndex_; }
    void setLevelIndex(int index);

    // Every field as a folder without the section has it.
    void restoreDefaults();
    // What OK takes; nothing while a text field holds what is not understood.
    std::optional<OperatorSettings> result() const;

private:
    OperatorSettings settings_;
    std::vector<std::size_t> commands_;  // rows -> kKeyCommands
    std::string fadeText_;
    std::array<std::string, kSoundEntries> soundText_;
    std::vector<std::string> outputs_;
    int outputIndex_ = 0;
    std::vector<std::optional<int>> levels_;
    std::vector<std::string> levelTexts_;
    int levelIndex_ = 0;
    struct PendingSwap {
        std::size_t row;    // the command that asked for the key
        std::size_t owner;  // the command that has it
        Key key;
    };
    std::optional<PendingSwap> pending_;
    std::string message_;
};

}  // namespace melodane
