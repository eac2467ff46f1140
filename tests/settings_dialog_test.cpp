// What the settings dialog edits, shared by both backends' dialogs.
#include "app/settings_dialog_model.h"

#include <gtest/gtest.h>

#include <functional>

#include "window/settings_dialog.h"

namespace melodane {
namespace {

using platform::kCtrl;

TEST(SettingsDialogModel, ShowsTheSettingsAndGivesBackWhatWasChanged) {
    OperatorSettings current;
    current.fadeOutMs = 2500;
    // Rows and `keys` share one index, in the order of the labels below: 4 is 淡出停止.
    current.keys[4] = Key(KeyCode::End, kCtrl);
    current.output = "USB Audio";
    SettingsDialogModel model(current, {"Speakers", "USB Audio"});
    EXPECT_EQ(model.commandLabels(), (std::vector<std::string_view>{
                                         "播放/停止", "暂停/继续", "上一首", "下一首", "淡出停止",
                                         "大屏显示", "音量增大", "音量减小", "压低/恢复"}));
    EXPECT_EQ(model.fadeOutText(), "2.5");
    EXPECT_EQ(model.keyText(0), "Right");
    EXPECT_EQ(model.keyText(4), "Ctrl+End");
    EXPECT_EQ(model.outputChoices(),
              (std::vector<std::string>{"默认输出", "Speakers", "USB Audio"}));
    // The default output is put before the ones passed in, so the second of those has index 2.
    EXPECT_EQ(model.outputIndex(), 2);
    EXPECT_EQ(model.result(), current) << "OK without a change keeps everything";

    model.setKey(0, KeyCode::F9);
    model.clearKey(1);
    model.setOutputIndex(0);
    // The time is typed in seconds and kept in milliseconds: 2500 is shown as 2.5, and "10" gives
    // 10'000.
    EXPECT_TRUE(model.setFadeOutText("10"));
    OperatorSettings expected = current;
    expected.keys[0] = KeyCode::F9;
    expected.keys[1] = Key{};
    expected.output = "";
    expected.fadeOutMs = 10'000;
    EXPECT_EQ(model.result(), expected);
    EXPECT_EQ(model.keyText(1), "无");
}

// A key another command has is never taken from it silently: the dialog asks, and only a swap
// moves it.
TEST(SettingsDialogModel, AKeyAnotherRowHasIsOfferedAsASwap) {
    struct Case {
        const char* what;
        int row;
        Key key;
        // Runs after the row was given the key, so it finds the model with the swap on offer, or
        // with the key already set if no other row had it.
        std::function<void(SettingsDialogModel&)> then;
        std::vector<std::string> keys;  // every row's text afterwards
    };
    // The first row of the table also shows the defaults of the first four commands: Right, Left,
    // Up, Down. Right therefore belongs to row 0, and giving it to another row raises the
    // question, while Ctrl with Right is free and is set at once.
    const Case cases[] = {
        {"asked, not swapped",
         3,
         KeyCode::Right,
         [](SettingsDialogModel&) {},
         {"Right", "Left", "Up", "Down", "无", "无"}},
        {"swapped",
         3,
         KeyCode::Right,
         [](SettingsDialogModel& m) { m.swapKeys(); },
         {"Down", "Left", "Up", "Right", "无", "无"}},
        {"swapped with a row that had none: the other has none now",
         5,
         KeyCode::Right,
         [](SettingsDialogModel& m) { m.swapKeys(); },
         {"无", "Left", "Up", "Down", "无", "Right"}},
        {"another key pressed instead",
         3,
         KeyCode::Right,
         [](SettingsDialogModel& m) {
             // F10 is free, so it is set without a question and the pending offer ends. The swap
             // that follows finds nothing to do, and Right stays with row 0.
             m.setKey(3, KeyCode::F10);
             m.swapKeys();  // the offer went with the new key
         },
         {"Right", "Left", "Up", "F10", "无", "无"}},
        {"the defaults restored",
         3,
         KeyCode::Right,
         [](SettingsDialogModel& m) {
             // Restoring ends the offer as well; if it did not, the swap after it would exchange
             // Right and Down again.
             m.restoreDefaults();
             m.swapKeys();
         },
         {"Right", "Left", "Up", "Down", "无", "无"}},
        {"with a modifier it is another key",
         4,
         Key(KeyCode::Right, kCtrl),
         [](SettingsDialogModel&) {},
         {"Right", "Left", "Up", "Down", "Ctrl+Right", "无"}},
        {"its own key again",
         0,
         KeyCode::Right,
         [](SettingsDialogModel&) {},
         {"Right", "Left", "Up", "Down", "无", "无"}},
    };
    for (const auto& c : cases) {
        SettingsDialogModel model(OperatorSettings{}, {});
        // With a key another row has, this alone changes no row: the model only remembers what was
        // asked for until it is swapped or dropped.
        model.setKey(c.row, c.key);
        c.then(model);
        std::vector<std::string> keys;
        keys.reserve(static_cast<std::size_t>(model.rows()));
        for (int row = 0; row < model.rows(); ++row) keys.push_back(model.keyText(row));
        // The rows after the table's have no key by default, and keep none.
        std::vector<std::string> expected(c.keys.begin(), c.keys.end());
        // The table gives six rows and the model has one for each command, so the rest is filled
        // with the text for no key.
        expected.resize(static_cast<std::size_t>(model.rows()), "无");
        // All rows are compared, so a swap that touched a third row would show too.
        EXPECT_EQ(keys, expected) << c.what;
    }
}

TEST(SettingsDialogModel, TheQuestionNamesTheKeyAndTheCommandThatHasIt) {
    OperatorSettings current;
    // Not the default key of this command, so the question has to be built from the settings
    // passed in.
    current.keys[0] = KeyCode::F9;
    SettingsDialogModel model(current, {});
    EXPECT_EQ(model.message(), "");
    // False means that the key was not set: the row keeps its old one until the swap.
    EXPECT_FALSE(model.setKey(3, KeyCode::F9));
    EXPECT_EQ(model.message(), "F9 已用于 播放/停止：交换？");
    EXPECT_TRUE(model.swapOffered());
    // Row 1 has no part in the exchange between rows 3 and 0, and still its change withdraws the
    // offer.
    model.clearKey(1);
    EXPECT_EQ(model.message(), "") << "any other change takes the question back";
    // The offer is gone, so the key has to be asked for again before a swap can do anything.
    EXPECT_FALSE(model.setKey(3, KeyCode::F9));
    model.swapKeys();
    EXPECT_EQ(model.message(), "");
    // Row 3 had Down by default, so the swap hands Down to row 0 in return for F9. Row 1 stays
    // empty from the step before.
    OperatorSettings expected = current;
    expected.keys[0] = KeyCode::Down;
    expected.keys[1] = Key{};
    expected.keys[3] = KeyCode::F9;
    EXPECT_EQ(model.result(), expected);
}

TEST(SettingsDialogModel, AnOutputWrittenInAnotherCaseIsTheOneShown) {
    OperatorSettings current;
    // The name is matched without regard to case. The list stays at three entries, the default and
    // the two passed in, and index 2 is the entry with the device's own spelling.
    current.output = "usb audio";
    SettingsDialogModel model(current, {"Speakers", "USB Audio"});
    EXPECT_EQ(model.outputChoices().size(), 3u) << "not listed twice";
    EXPECT_EQ(model.outputIndex(), 2);
}

TEST(SettingsDialogModel, ATimeThatIsNoneIsRefusedAndDefaultsComeBack) {
    OperatorSettings current;
    current.fadeOutMs = 4000;
    current.keys[0] = KeyCode::F9;
    // Not among the outputs passed in, so it is appended after the default and Speakers, at index
    // 2. Dropping it would change the setting on OK just because a device is unplugged.
    current.output = "Gone";
    SettingsDialogModel model(current, {"Speakers"});
    EXPECT_EQ(model.outputChoices().back(), "Gone") << "an output not there now stays chosen";
    EXPECT_EQ(model.outputIndex(), 2);
    // Only a point separates the decimals. The refused text stays in the model, so `result` has
    // nothing to give until a valid time is set or the defaults are restored.
    EXPECT_FALSE(model.setFadeOutText("2,5"));
    EXPECT_EQ(model.result(), std::nullopt) << "OK is refused while the time is no time";
    model.restoreDefaults();
    EXPECT_EQ(model.result(), OperatorSettings{});
    EXPECT_EQ(model.fadeOutText(), "0");
}

TEST(SettingsDialogModel, TheLevelIsOffOrATargetAndAHandWrittenOneStaysChosen) {
    // Index 0 is off and the listed targets follow, with -16 at 2, -18 at 3 and -23 at 5, the
    // last. A level that is not listed goes behind them, so -12 gets index 6.
    const struct {
        std::optional<int> current;
        int index;
        std::string last;
    } cases[] = {
        {std::nullopt, 0, "-23 LUFS"},
        {-16, 2, "-23 LUFS"},
        {-23, 5, "-23 LUFS"},
        {-12, 6, "-12 LUFS"},  // written by hand: kept, listed last
    };
    for (const auto& c : cases) {
        // Only names the case in a failure; off is printed as 0.
        SCOPED_TRACE(c.current.value_or(0));
        OperatorSettings current;
        current.levelLufs = c.current;
        SettingsDialogModel model(current, {});
        EXPECT_EQ(model.levelChoices().front(), "关");
        EXPECT_EQ(model.levelChoices().back(), c.last);
        EXPECT_EQ(model.levelIndex(), c.index);
        EXPECT_EQ(model.result()->levelLufs, c.current) << "OK without a change keeps it";
        // Gives -18 in every case, also with the level written by hand: that one is added at the
        // end and moves no other index.
        model.setLevelIndex(3);
        EXPECT_EQ(model.result()->levelLufs, -18);
        model.setLevelIndex(0);
        EXPECT_EQ(model.result()->levelLufs, std::nullopt);
        // The level is off at this point, so a target has to be chosen first for the restoring to
        // have something to undo.
        model.setLevelIndex(1);
        model.restoreDefaults();
        EXPECT_EQ(model.result()->levelLufs, std::nullopt) << "the default plays as it is";
    }
}

TEST(SettingsDialogModel, TheHallsSoundIsShownEditedCheckedAndRestored) {
    OperatorSettings current;
    current.volumeDb = -6;
    current.dipLevelDb = -20;
    current.dipTimeMs = 2500;
    // The curve's index 0 is Even and 1 is Linear. Starting from Linear lets the change to index 0
    // further down show in the result.
    current.fadeCurve = platform::MediaPlayer::FadeCurve::Linear;
    SettingsDialogModel model(current, {});
    EXPECT_EQ(model.soundText(SoundEntry::Volume), "-6");
    EXPECT_EQ(model.soundText(SoundEntry::DipLevel), "-20");
    EXPECT_EQ(model.soundText(SoundEntry::DipTime), "2.5");
    EXPECT_EQ(model.curveChoices().size(), 2U);
    EXPECT_EQ(model.curveIndex(), 1);
    EXPECT_EQ(model.result(), current);

    // The order matters: the refused texts come first and stay in their fields, then one valid
    // text for each of the three entries repairs them. Without those last three rows `result`
    // would still be empty at the end. The volume takes whole decibels and refuses 6 and -6.5,
    // while the dip's time takes a fraction: 0.5 becomes 500 ms.
    const struct {
        SoundEntry entry;
        const char* text;
        bool valid;
    } cases[] = {
        {SoundEntry::Volume, "6", false},   {SoundEntry::Volume, "-6.5", false},
        {SoundEntry::Volume, "", false},    {SoundEntry::DipLevel, "abc", false},
        {SoundEntry::DipTime, "-1", false}, {SoundEntry::DipTime, "1,5", false},
        {SoundEntry::Volume, "-12", true},  {SoundEntry::DipLevel, "-30", true},
        {SoundEntry::DipTime, "0.5", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(model.setSoundText(c.entry, c.text), c.valid);
        EXPECT_EQ(model.soundText(c.entry), c.text) << "kept as typed";
        if (!c.valid) {
            EXPECT_FALSE(model.result()) << "OK refused while one is not understood";
        }
    }
    model.setCurveIndex(0);
    OperatorSettings expected = current;
    expected.volumeDb = -12;
    expected.dipLevelDb = -30;
    expected.dipTimeMs = 500;
    expected.fadeCurve = platform::MediaPlayer::FadeCurve::Even;
    EXPECT_EQ(model.result(), expected);
    model.restoreDefaults();
    EXPECT_EQ(model.result(), OperatorSettings{});
    EXPECT_EQ(model.soundText(SoundEntry::DipLevel), "-15");
}

TEST(SettingsDialogLayout, EveryRowHasItsControlsAndNothingOverlaps) {
    // Three labels make three command rows, and so three key fields; the number of sound fields
    // does not depend on them.
    const std::string_view labels[] = {"a", "b", "c"};
    const DialogLayout layout = settingsDialogLayout(labels);
    int keyFields = 0;
    int soundFields = 0;
    for (std::size_t i = 0; i < layout.items.size(); ++i) {
        const DialogItem& a = layout.items[i];
        keyFields += a.role == DialogRole::KeyField ? 1 : 0;
        soundFields += a.role == DialogRole::SoundField ? 1 : 0;
        // Right and bottom edges may touch the border of the dialog but not pass it.
        EXPECT_LE(a.left + a.width, layout.width) << i;
        EXPECT_LE(a.top + a.height, layout.height) << i;
        // Starting behind `i` compares each pair once and no item with itself.
        for (std::size_t j = i + 1; j < layout.items.size(); ++j) {
            const DialogItem& b = layout.items[j];
            // Two rectangles are apart if one ends where the other begins, or before, in either
            // direction. Touching is allowed: an item from 0 to 10 and one that starts at 10 do
            // not overlap.
            const bool apart = a.left + a.width <= b.left || b.left + b.width <= a.left ||
                               a.top + a.height <= b.top || b.top + b.height <= a.top;
            EXPECT_TRUE(apart) << i << " and " << j;
        }
    }
    EXPECT_EQ(keyFields, 3);
    EXPECT_EQ(soundFields, kSoundEntries);
}

}  // namespace
}  // namespace melodane
