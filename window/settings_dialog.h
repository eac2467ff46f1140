// The settings dialog as data, as the main window is: both backends build it from this table.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace melodane {

enum class DialogRole {
    FadeOutLabel,
    FadeOutField,  // seconds, as the settings file writes them
    SoundLabel,    // one per entry of the hall's sound, `row` its SoundEntry
    SoundField,    // its value as the settings file writes it
    CurveLabel,
    CurveList,     // the fade's curves, the even one first
    KeyLabel,      // one per command, `row` counts them
    KeyField,      // takes the next key pressed once clicked
    NoKeyButton,   // "无": the command has no key
    MessageLabel,  // the question of a key another command has, or why a key was refused
    SwapButton,    // "交换": the two commands swap their keys; shown with the question
    OutputLabel,
    OutputList,  // the default output first, then the system's outputs
    LevelLabel,
    LevelList,  // off first, then the loudness targets
    RestoreButton,
    OkButton,
    CancelButton,
};

// The hall's sound as the dialog's text fields have it, in their order.
enum class SoundEntry { Volume, DipLevel, DipTime };
inline constexpr int kSoundEntries = 3;

struct DialogItem {
    DialogRole role;
    int row;                       // the command's row for the key controls; 0 elsewhere
    int left, top, width, height;  // client pixels at 96 dpi
    std::string_view caption;
};

struct DialogLayout {
    std::string_view title;
    int width, height;  // the client area, pixels at 96 dpi
    std::vector<DialogItem> items;
};

// The dialog for these commands' key rows, in their order; items in the tab order.
DialogLayout settingsDialogLayout(std::span<const std::string_view> commandLabels);

}  // namespace melodane
