/*
 * Lays the settings dialog out in one downward pass: a running `top` gives each row its place, and
 * the controls are appended as they are placed. The push order is therefore the tab order, and
 * moving a block changes both. Only the number of command labels varies the result, through the
 * height.
 */
#include "window/settings_dialog.h"

#include "window/texts.h"

namespace melodane {

namespace {

constexpr int kMargin = 12;
constexpr int kLabelWidth = 150;
// 12 + 150 + 8 = 170, so a field that runs to the right margin is 360 - 12 - 170 = 178 wide.
constexpr int kFieldLeft = kMargin + kLabelWidth + 8;
constexpr int kRowHeight = 26;
constexpr int kRowStep = 32;
constexpr int kWidth = 360;

}  // namespace

// The captions are views, not copies: the text behind `commandLabels` must outlive the returned
// layout. No labels simply leaves out the key rows.
DialogLayout settingsDialogLayout(std::span<const std::string_view> commandLabels) {
    DialogLayout layout{text::kSettingsTitle, kWidth, 0, {}};
    auto& items = layout.items;
    int top = kMargin;
    items.push_back(
        {DialogRole::FadeOutLabel, 0, kMargin, top, kLabelWidth, kRowHeight, text::kFadeOutLabel});
    items.push_back({DialogRole::FadeOutField, 0, kFieldLeft, top, 80, kRowHeight, ""});
    top += kRowStep;
    // Indexed by `row`, so the order must match SoundEntry; an entry added there without a label
    // here would get an empty caption.
    const std::string_view soundLabels[kSoundEntries] = {text::kVolumeLabel, text::kDipLevelLabel,
                                                         text::kDipTimeLabel};
    for (int row = 0; row < kSoundEntries; ++row) {
        items.push_back(
            {DialogRole::SoundLabel, row, kMargin, top, kLabelWidth, kRowHeight, soundLabels[row]});
        items.push_back({DialogRole::SoundField, row, kFieldLeft, top, 80, kRowHeight, ""});
        top += kRowStep;
    }
    items.push_back(
        {DialogRole::CurveLabel, 0, kMargin, top, kLabelWidth, kRowHeight, text::kFadeCurveLabel});
    items.push_back(
        {DialogRole::CurveList, 0, kFieldLeft, top, kWidth - kMargin - kFieldLeft, kRowHeight, ""});
    top += kRowStep + 4;
    int row = 0;
    for (const std::string_view label : commandLabels) {
        items.push_back({DialogRole::KeyLabel, row, kMargin, top, kLabelWidth, kRowHeight, label});
        items.push_back({DialogRole::KeyField, row, kFieldLeft, top, 120, kRowHeight, ""});
        // Starts 6 past the 120-wide key field, at 296, and takes the 52 left before the margin.
        items.push_back({DialogRole::NoKeyButton, row, kFieldLeft + 126, top,
                         kWidth - kMargin - (kFieldLeft + 126), kRowHeight, text::kNoKey});
        top += kRowStep;
        ++row;
    }
    // 260 wide, ending at 272, which leaves 6 before the swap button at 278.
    items.push_back(
        {DialogRole::MessageLabel, 0, kMargin, top, kWidth - 2 * kMargin - 70 - 6, kRowHeight, ""});
    items.push_back(
        {DialogRole::SwapButton, 0, kWidth - kMargin - 70, top, 70, kRowHeight, text::kSwap});
    top += kRowStep + 4;
    items.push_back(
        {DialogRole::OutputLabel, 0, kMargin, top, kLabelWidth, kRowHeight, text::kOutputLabel});
    items.push_back({DialogRole::OutputList, 0, kFieldLeft, top, kWidth - kMargin - kFieldLeft,
                     kRowHeight, ""});
    top += kRowStep;
    items.push_back(
        {DialogRole::LevelLabel, 0, kMargin, top, kLabelWidth, kRowHeight, text::kLevelLabel});
    items.push_back({DialogRole::LevelList, 0, kFieldLeft, top, 120, kRowHeight, ""});
    top += kRowStep + 12;
    items.push_back({DialogRole::RestoreButton, 0, kMargin, top, 100, 28, text::kRestoreDefaults});
    items.push_back({DialogRole::OkButton, 0, kFieldLeft, top, 85, 28, text::kOk});
    items.push_back(
        {DialogRole::CancelButton, 0, kWidth - kMargin - 85, top, 85, 28, text::kCancel});
    // The height comes last, once `top` is final: 328 + 32 per command, so nine commands give 616.
    layout.height = top + 28 + kMargin;
    return layout;
}

}  // namespace melodane
