// The [Melodane] section: the fade, the keys and the output the operator chose, read at
// creation and written by the settings dialog.
#include "app/operator_settings.h"

#include <algorithm>
#include <functional>

#include "tests/test_support.h"

namespace melodane {
namespace {

using platform::kCtrl;
using platform::kShift;
using platform::MediaPlayer;
using testing_support::AppTest;

// Starts the app on a given [Melodane] section. pressed() only asks which operation a key stands
// for and runs nothing, while b.pressKey() carries the command out, so a test can use both on one
// key without disturbing the player.
class OperatorSettingsTest : public AppTest {
protected:
    void startWith(const std::string& section) {
        startWithModes("[MP3]\r\n\r\n[Melodane]\r\n" + section,
                       {{"a.mp3", 60'000}, {"b.mp3", 60'000}});
    }
    std::optional<Operation> pressed(Key key) {
        const int id = b.app.hotKeys().idOfKey(key);
        // Id 0 means that no command has the key, so it must not reach dispatch.
        if (id == 0) return std::nullopt;
        return b.app.hotKeys().dispatch(id);
    }
    std::string file() { return b.files.contents("/music/sysmp3.ini").value_or("<none>"); }
};

TEST(FadeOutValue, SecondsAreReadToTheMillisecondAndHeldToAMinute) {
    struct Case {
        const char* text;
        std::optional<int> ms;
    };
    // Digits after the third decimal are cut, not rounded: 1.23456 gives 1234, where rounding
    // would give 1235. Values above a minute are held to 60,000, even one too large for a 32-bit
    // int. A sign, a comma, an exponent, a unit or a lone point makes the text invalid, which is
    // nullopt and not 0.
    const Case cases[] = {
        {"2.5", 2500},         {"0", 0},
        {"60", 60'000},        {"61", 60'000},
        {"0.25", 250},         {".5", 500},
        {"2.", 2000},          {"1.23456", 1234},
        {"007", 7000},         {"99999999999", 60'000},
        {"-1", std::nullopt},  {"2,5", std::nullopt},
        {"1e3", std::nullopt}, {"abc", std::nullopt},
        {".", std::nullopt},   {"", std::nullopt},
        {"2 s", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseFadeOut(c.text), c.ms) << c.text;
    // What is written must read back to the same millisecond, so 1 and 59,999 need all three
    // decimals.
    for (const int ms : {0, 1, 250, 2500, 2000, 59'999, 60'000}) {
        EXPECT_EQ(parseFadeOut(formatFadeOut(ms)), ms) << formatFadeOut(ms);
    }
    // Zeros at the end are left out, and with whole seconds the point as well.
    EXPECT_EQ(formatFadeOut(2500), "2.5");
    EXPECT_EQ(formatFadeOut(3000), "3");
}

TEST_F(OperatorSettingsTest, AFolderWithoutTheSectionBehavesAsBefore) {
    startWithModes("[MP3]\r\n\r\n", {{"a.mp3", 60'000}});
    EXPECT_EQ(b.app.settings(), OperatorSettings{});
    EXPECT_EQ(b.app.playback().fadeOutMs(), 0);
    EXPECT_EQ(b.player.chosenOutput(), "");
    EXPECT_EQ(status(), "就绪！");
    EXPECT_EQ(b.files.writes(), 0) << "nothing is added to the file";
    // Just the four commands with a default key are registered. The others take no key from the
    // system until the file or the dialog gives them one.
    EXPECT_EQ(b.hotKeys.registered(), (std::map<int, Key>{{33001, KeyCode::Right},
                                                          {33002, KeyCode::Left},
                                                          {33003, KeyCode::Up},
                                                          {33004, KeyCode::Down}}));
}

TEST_F(OperatorSettingsTest, EachCommandTakesTheKeyOfItsEntryAndLeavesItsDefaultFree) {
    for (const auto& command : kKeyCommands) {
        // An entry without an operation gives dispatch nothing to return, so there is nothing to
        // compare.
        if (!command.operation) continue;
        fake::FakeBackend fresh;
        fresh.files.addFile("/music", "sysmp3.ini",
                            "[Melodane]\r\n" + std::string(command.setting) + "=Ctrl+Shift+F9\r\n");
        fresh.addSong("a.mp3", 60'000);
        fresh.create();
        const HotKeys& keys = fresh.app.hotKeys();
        const int id = keys.idOfKey(Key(KeyCode::F9, kCtrl | kShift));
        ASSERT_NE(id, 0) << command.setting;
        EXPECT_EQ(keys.dispatch(id), command.operation) << command.setting;
        EXPECT_EQ(keys.idOfKey(KeyCode::F9), 0) << "without its modifiers it is another key";
        // Some commands have no default key, and for those there is nothing that could have stayed
        // registered.
        if (!command.defaultKey.none()) {
            EXPECT_EQ(keys.idOfKey(command.defaultKey), 0)
                << command.setting << ": the default stays free for other programs";
        }
        EXPECT_EQ(fresh.label.text(), "就绪！") << command.setting;
    }
}

// FadeOut=2 becomes 2000 ms. The song must still play 1999 ms after the second press and be
// stopped one millisecond later, so the fade is neither cut short nor overrun.
TEST_F(OperatorSettingsTest, F9PlaysAndFadesTheStopWhileRightStaysFree) {
    startWith("FadeOut=2\r\nKeyPlayStop=F9\r\n");
    EXPECT_EQ(pressed(KeyCode::Right), std::nullopt);
    b.pressKey(KeyCode::Right);
    EXPECT_EQ(playerState(), MediaPlayer::Other);
    b.pressKey(KeyCode::F9);
    EXPECT_EQ(playerState(), MediaPlayer::Playing);
    b.advance(1000);
    b.pressKey(KeyCode::F9);
    EXPECT_EQ(b.player.fadeMs(), 2000);
    b.advance(1999);
    EXPECT_EQ(playerState(), MediaPlayer::Playing);
    b.advance(1);
    EXPECT_EQ(playerState(), MediaPlayer::Stopped);
    EXPECT_EQ(status(), "状态:停止");
}

TEST_F(OperatorSettingsTest, AnEmptyKeyGivesTheCommandNoneAndTheFifthCommandFades) {
    // An entry that is present but empty takes the key away, unlike a missing entry, which keeps
    // the default. Left is therefore free, while End fades over 1.5 s, which is 1500 ms.
    startWith("KeyPauseContinue=\r\nKeyFadeOut=End\r\nFadeOut=1.5\r\n");
    EXPECT_EQ(b.app.hotKeys().idOf(Operation::PauseContinue), 0);
    EXPECT_EQ(pressed(KeyCode::Left), std::nullopt);
    b.pressKey(KeyCode::Right);
    b.pressKey(KeyCode::End);
    EXPECT_EQ(b.player.fadeMs(), 1500);
    b.advance(1500);
    EXPECT_EQ(playerState(), MediaPlayer::Stopped);
}

TEST_F(OperatorSettingsTest, ValuesThatAreNotUnderstoodAreSaidAndKeepTheirDefaults) {
    struct Case {
        const char* section;
        const char* status;
    };
    // The number counts notes, not entries: two bad keys share one note and make 1 problem.
    // "Ctrl+" has a modifier but no key, and "Down Down" names two. Empty values, with or without
    // a comment after them, are valid and raise no note.
    const Case cases[] = {
        {"KeyNext=Down Down\r\n", "就绪！ 演出检查：1 个问题 | 按键设置无效：KeyNext"},
        {"KeyPrevious=Ctrl+\r\nKeyNext=F25\r\n",
         "就绪！ 演出检查：1 个问题 | 按键设置无效：KeyPrevious KeyNext"},
        {"FadeOut=soon\r\n", "就绪！ 演出检查：1 个问题 | 设置无效：FadeOut"},
        {"KeyDisplay=Hyper+D\r\n", "就绪！ 演出检查：1 个问题 | 按键设置无效：KeyDisplay"},
        {"FadeOut=\r\nKeyNext=  ; by default\r\n", "就绪！"},
    };
    for (const auto& c : cases) {
        fake::FakeBackend fresh;
        fresh.files.addFile("/music", "sysmp3.ini", std::string("[Melodane]\r\n") + c.section);
        fresh.addSong("a.mp3", 60'000);
        fresh.create();
        EXPECT_EQ(testing_support::startReport(fresh), c.status) << c.section;
        EXPECT_EQ(fresh.app.playback().fadeOutMs(), 0) << c.section;
        const HotKeys& keys = fresh.app.hotKeys();
        // Up belongs to the previous command by default, so it must work in each case, also where
        // KeyPrevious itself is the bad entry.
        EXPECT_NE(keys.idOfKey(KeyCode::Up), 0) << c.section;
    }
    fake::FakeBackend fresh;
    fresh.files.addFile("/music", "sysmp3.ini", "[Melodane]\r\nKeyNext=Down Down\r\n");
    fresh.create();
    EXPECT_EQ(fresh.app.hotKeys().dispatch(fresh.app.hotKeys().idOfKey(KeyCode::Down)),
              Operation::NextSong)
        << "the bad value's command keeps its default";
}

TEST_F(OperatorSettingsTest, AHandWrittenSectionWithCommentsAndOtherCaseIsRead) {
    // Names match in any case, blanks around "=" and quotes around the value are dropped, and a
    // comment starts at a ";" that follows a blank. In the KeyNext line no blank comes before the
    // ";", so the whole rest is the value, which is no key and gets a note.
    startWith(
        "fadeout=2.5            ; seconds a stop fades over\r\n"
        "KEYPLAYSTOP = \"PageDown\" \r\n"
        "KeyNext=Right;no comment without a blank before it\r\n"
        "Output=                ; the output device\r\n");
    EXPECT_EQ(b.app.playback().fadeOutMs(), 2500);
    EXPECT_EQ(pressed(KeyCode::PageDown), Operation::PlayStop);
    EXPECT_EQ(testing_support::startReport(b), "就绪！ 演出检查：1 个问题 | 按键设置无效：KeyNext");
    EXPECT_EQ(b.app.settings().output, "");
}

TEST_F(OperatorSettingsTest, TheStatusLineSaysEveryNoteOnceInOrder) {
    // The held key and the list of outputs are set before the start, because the keys are
    // registered and the output is looked up while the app is created.
    b.hotKeys.holdElsewhere(KeyCode::F9);
    b.player.setOutputs({"Speakers"});
    startWith("KeyPlayStop=F9\r\nKeyNext=?\r\nOutput=USB Audio\r\n");
    // The notes come in a fixed order: keys held by another program, entries that are no key, then
    // the missing output.
    EXPECT_EQ(testing_support::startReport(b),
              "就绪！ 演出检查：3 个问题 | F9 被占用 | 按键设置无效：KeyNext | "
              "找不到输出设备，改用默认输出");
    EXPECT_EQ(b.player.chosenOutput(), "USB Audio") << "taken as soon as it is back";
}

TEST_F(OperatorSettingsTest, APresentOutputIsChosenWithoutANote) {
    // The device name matches in any case, and the comment after it is not part of the name.
    for (const char* written : {"USB Audio", "usb audio", "USB AUDIO ; the desk"}) {
        fake::FakeBackend f;
        f.player.setOutputs({"Speakers", "USB Audio"});
        f.files.addFile("/music", "sysmp3.ini",
                        "[MP3]\r\n\r\n[Melodane]\r\nOutput=" + std::string(written) + "\r\n");
        f.addSong("a.mp3", 60'000);
        f.create();
        EXPECT_EQ(f.label.text(), "就绪！") << written;
    }
}

TEST_F(OperatorSettingsTest, TheDialogsOkWritesTheSectionAndTakesTheKeysAtOnce) {
    // The comment, the song entry and the foreign section must survive byte for byte, with the new
    // section added after them.
    const std::string before = "; the show\r\n[MP3]\r\na.mp3=1\r\n\r\n[Other]\r\nx=1\r\n";
    b.files.addFile("/music", "sysmp3.ini", before);
    start({{"a.mp3", 60'000}, {"b.mp3", 60'000}});
    b.app.onMenuSelected(Name::settingsItem);
    EXPECT_EQ(b.window.settingsDialogs(), 1);
    EXPECT_EQ(b.hotKeys.registered().size(), 4u) << "the keys go on working behind the dialog";
    b.app.onMenuSelected(Name::settingsItem);
    EXPECT_EQ(b.window.settingsDialogs(), 1) << "one dialog at a time";

    // Starts from the defaults, so the keys not set here keep theirs. The indexes follow the
    // command order: 0 play/stop, 1 pause, 2 previous, 3 next, 4 fade out, 5 display.
    OperatorSettings chosen;
    chosen.fadeOutMs = 3000;
    chosen.keys[0] = KeyCode::F9;
    chosen.keys[4] = Key(KeyCode::S, kCtrl);
    chosen.output = "USB Audio";
    chosen.levelLufs = -18;
    b.app.onSettingsAccepted(chosen);
    // The whole section is written, including values still at their defaults. A command without a
    // key gets an empty entry, which reads back as no key.
    EXPECT_EQ(file(), before +
                          "[Melodane]\r\nFadeOut=3\r\nKeyPlayStop=F9\r\nKeyPauseContinue=Left\r\n"
                          "KeyPrevious=Up\r\nKeyNext=Down\r\nKeyFadeOut=Ctrl+S\r\nKeyDisplay=\r\n"
                          "KeyVolumeUp=\r\nKeyVolumeDown=\r\nKeyDip=\r\nLevel=-18\r\nVolume=0\r\n"
                          "DipLevel=-15\r\nDipTime=1\r\nFadeCurve=Even\r\nOutput=USB Audio\r\n");
    EXPECT_EQ(pressed(KeyCode::F9), Operation::PlayStop);
    EXPECT_EQ(pressed(Key(KeyCode::S, kCtrl)), Operation::FadeOut);
    EXPECT_EQ(pressed(KeyCode::Right), std::nullopt);
    EXPECT_EQ(b.player.chosenOutput(), "USB Audio");
    EXPECT_EQ(b.app.playback().fadeOutMs(), 3000);

    // The next start reads what the dialog wrote.
    fake::FakeBackend next;
    next.files.addFile("/music", "sysmp3.ini", file());
    next.create();
    // Comparing the whole struct catches a setting that is written but not read, or written in a
    // form that reads back differently.
    EXPECT_EQ(next.app.settings(), chosen);
}

TEST_F(OperatorSettingsTest, TheDialogKeepsTheKeysItWasGivenAndEntriesOfOthers) {
    startWith("KeyDisplay=F12\r\nKeyNext=PageDown ; clicker\r\nmine=1\r\n");
    b.app.run(Operation::OpenSettings);
    // Starts from the settings in force, as the dialog does, so only the fade differs. Lines whose
    // value has not changed must stay as they are, with their comments, and an unknown entry such
    // as "mine" must not be dropped.
    OperatorSettings chosen = b.app.settings();
    chosen.fadeOutMs = 500;
    b.app.onSettingsAccepted(chosen);
    const std::string now = file();
    EXPECT_NE(now.find("KeyDisplay=F12\r\n"), std::string::npos) << now;
    EXPECT_NE(now.find("KeyNext=PageDown ; clicker\r\n"), std::string::npos) << now;
    EXPECT_NE(now.find("mine=1\r\n"), std::string::npos) << now;
    EXPECT_NE(now.find("FadeOut=0.5\r\n"), std::string::npos) << now;
    // The first and the last match are the same place, so the section was updated where it stands
    // and not added a second time.
    EXPECT_EQ(now.find("[Melodane]"), now.rfind("[Melodane]")) << "one section";
}

// A dialog left open behind the slides must not leave the show without its keys: they are
// released only while a key field waits for the key it is to take.
TEST_F(OperatorSettingsTest, TheKeysAreReleasedOnlyWhileAKeyFieldWaits) {
    startWith("KeyPlayStop=F9\r\n");
    b.app.run(Operation::OpenSettings);
    EXPECT_EQ(pressed(KeyCode::F9), Operation::PlayStop);
    b.pressKey(KeyCode::F9);
    EXPECT_EQ(playerState(), MediaPlayer::Playing) << "a key works while the dialog is open";
    // A registered key would run its command and not reach the field, so all of them are released
    // while it waits.
    b.app.onKeyFieldWaiting(true);
    EXPECT_TRUE(b.hotKeys.registered().empty());
    b.app.onKeyFieldWaiting(false);  // the field has its key, or lost the focus
    EXPECT_EQ(pressed(KeyCode::F9), Operation::PlayStop);
    // Four again: F9 has taken the place of Right, and the other three are the defaults.
    EXPECT_EQ(b.hotKeys.registered().size(), 4u);

    // The dialog closed while a field waited: the keys come back either way.
    for (const bool ok : {false, true}) {
        b.app.run(Operation::OpenSettings);
        b.app.onKeyFieldWaiting(true);
        if (ok) {
            b.app.onSettingsAccepted(b.app.settings());
        } else {
            b.app.onSettingsCancelled();
        }
        EXPECT_EQ(pressed(KeyCode::F9), Operation::PlayStop) << ok;
        EXPECT_EQ(b.hotKeys.registered().size(), 4u) << ok;
        // With no dialog open nothing would give the keys back afterwards, so this report must not
        // release them.
        b.app.onKeyFieldWaiting(true);  // a late report of a closed dialog
        EXPECT_EQ(b.hotKeys.registered().size(), 4u) << ok;
    }
}

TEST_F(OperatorSettingsTest, OkSaysWhichCommandsWereLeftWithoutAKey) {
    struct Case {
        const char* section;
        std::function<void(OperatorSettings&)> change;
        const char* status;
    };
    // The settings before and after OK are compared, and a command is named only if it had a key
    // and lost it. The names follow the command order: the second case clears next before
    // previous, yet 上一首 comes first. Swapping two keys leaves neither command without one, so it
    // is not mentioned.
    const Case cases[] = {
        {"", [](OperatorSettings& s) { s.keys[0] = Key{}; }, "无按键：播放/停止"},
        {"", [](OperatorSettings& s) { s.keys[3] = Key{}, s.keys[2] = Key{}; },
         "无按键：上一首 下一首"},
        // Commands that had no key before are no surprise.
        {"", [](OperatorSettings& s) { s.fadeOutMs = 2000; }, "就绪！"},
        {"KeyFadeOut=End\r\n", [](OperatorSettings& s) { s.keys[4] = Key{}; }, "无按键：淡出停止"},
        {"", [](OperatorSettings& s) { std::swap(s.keys[0], s.keys[3]); }, "就绪！"},
    };
    for (const auto& c : cases) {
        fake::FakeBackend f;
        f.files.addFile("/music", "sysmp3.ini",
                        "[MP3]\r\n\r\n[Melodane]\r\n" + std::string(c.section));
        f.addSong("a.mp3", 60'000);
        f.create();
        f.app.run(Operation::OpenSettings);
        OperatorSettings chosen = f.app.settings();
        c.change(chosen);
        f.app.onSettingsAccepted(chosen);
        EXPECT_EQ(f.label.text(), c.status) << c.status;
    }
}

// A key written by hand for two commands runs the first; the later one keeps its default (or
// none, where another command has that), and the status line names them.
TEST_F(OperatorSettingsTest, AKeyWrittenForTwoCommandsIsSaidAndTheLaterKeepsItsDefault) {
    struct Case {
        const char* section;
        const char* status;
        std::vector<Key> keys;  // PlayStop, PauseContinue, Previous, Next
    };
    // The note names the entries in the order of the file. In the third case KeyNext has F10,
    // KeyPrevious repeats it and falls back to Up, but KeyPlayStop holds Up, so previous ends with
    // no key. In the fourth, next is not in the file and loses its default Down to KeyPlayStop.
    const Case cases[] = {
        {"KeyNext=F10\r\nKeyPrevious=F10\r\n",
         "就绪！ 演出检查：1 个问题 | 按键重复：KeyNext KeyPrevious",
         {KeyCode::Right, KeyCode::Left, KeyCode::Up, KeyCode::F10}},
        {"KeyPrevious=F10\r\nKeyNext=f10\r\n",
         "就绪！ 演出检查：1 个问题 | 按键重复：KeyPrevious KeyNext",
         {KeyCode::Right, KeyCode::Left, KeyCode::F10, KeyCode::Down}},
        // The later one's default is taken as well: it has none.
        {"KeyNext=F10\r\nKeyPrevious=F10\r\nKeyPlayStop=Up\r\n",
         "就绪！ 演出检查：1 个问题 | 按键重复：KeyNext KeyPrevious",
         {KeyCode::Up, KeyCode::Left, Key{}, KeyCode::F10}},
        // A command the file does not name gives up a default an entry took.
        {"KeyPlayStop=Down\r\n",
         "就绪！ 演出检查：1 个问题 | 按键重复：KeyPlayStop KeyNext",
         {KeyCode::Down, KeyCode::Left, KeyCode::Up, Key{}}},
        {"KeyPlayStop=F9\r\nKeyNext=F9\r\nKeyPrevious=F9\r\n",
         "就绪！ 演出检查：1 个问题 | 按键重复：KeyPlayStop KeyNext KeyPrevious",
         {KeyCode::F9, KeyCode::Left, KeyCode::Up, KeyCode::Down}},
        // No key is no duplicate.
        {"KeyNext=\r\nKeyPrevious=\r\n", "就绪！", {KeyCode::Right, KeyCode::Left, Key{}, Key{}}},
    };
    for (const auto& c : cases) {
        fake::FakeBackend f;
        f.files.addFile("/music", "sysmp3.ini",
                        "[MP3]\r\n\r\n[Melodane]\r\n" + std::string(c.section));
        f.addSong("a.mp3", 60'000);
        f.create();
        EXPECT_EQ(testing_support::startReport(f), c.status) << c.section;
        const KeySet& keys = f.app.settings().keys;
        // Only the first four commands are compared. The rest have no default key and no entry
        // here, so they add nothing to the count of registered keys below either.
        EXPECT_EQ(std::vector<Key>(keys.begin(), keys.begin() + 4), c.keys) << c.section;
        EXPECT_EQ(f.hotKeys.registered().size(),
                  static_cast<std::size_t>(
                      std::count_if(c.keys.begin(), c.keys.end(), [](Key k) { return !k.none(); })))
            << c.section << ": each key registered once, none refused";
    }
}

// An operator who reads "(→)" on a button presses →; with another key the button must say that
// one. With the default keys the captions read as they always have.
TEST_F(OperatorSettingsTest, TheButtonsNameTheKeysOfTheirCommands) {
    struct Case {
        const char* section;
        std::vector<std::string> captions;  // play, pause, next, previous
    };
    // A command without a key shows its bare name with no empty brackets. The last case swaps the
    // two keys, so each caption must follow its command and not the button's usual arrow.
    const Case cases[] = {
        {"", {"播放(→)", "暂停(←)", "下一首(↓)", "上一首(↑)"}},
        {"KeyPlayStop=F9\r\nKeyPauseContinue=F10\r\nKeyNext=PageDown\r\nKeyPrevious=PageUp\r\n",
         {"播放(F9)", "暂停(F10)", "下一首(PageDown)", "上一首(PageUp)"}},
        {"KeyPlayStop=\r\nKeyNext=Ctrl+Down\r\n",
         {"播放", "暂停(←)", "下一首(Ctrl+Down)", "上一首(↑)"}},
        {"KeyPauseContinue=Right\r\nKeyPlayStop=Left\r\n",
         {"播放(←)", "暂停(→)", "下一首(↓)", "上一首(↑)"}},
    };
    const auto captions = [](fake::FakeBackend& f) {
        return std::vector<std::string>{f.playStopButton.caption(), f.pauseButton.caption(),
                                        f.nextButton.caption(), f.previousButton.caption()};
    };
    for (const auto& c : cases) {
        fake::FakeBackend f;
        f.files.addFile("/music", "sysmp3.ini",
                        "[MP3]\r\n\r\n[Melodane]\r\n" + std::string(c.section));
        f.addSong("a.mp3", 60'000);
        f.addSong("b.mp3", 60'000);
        f.create();
        EXPECT_EQ(captions(f), c.captions) << c.section;
        // Play, pause and continue show the state as they always did; next and previous keep
        // their keys through every change.
        f.app.onClicked(Name::playStopButton);
        f.app.onClicked(Name::pauseButton);
        // Once a song has been started, play and pause show the state alone, without a key, while
        // next and previous still show theirs.
        EXPECT_EQ(captions(f),
                  (std::vector<std::string>{"播放", "继续", c.captions[2], c.captions[3]}))
            << c.section;
        f.app.onClicked(Name::nextButton);
        f.advance(kDoublePressMs);
        // Next has left a song playing, so this click stops it. The caption goes back to the plain
        // word and not to the first one with the key.
        f.app.onClicked(Name::playStopButton);
        EXPECT_EQ(f.playStopButton.caption(), "播放") << c.section;
        EXPECT_EQ(f.nextButton.caption(), c.captions[2]) << c.section;
        EXPECT_EQ(f.previousButton.caption(), c.captions[3]) << c.section;
    }

    // OK in the dialog renames the keys at once, also of a button still at its first caption.
    start({{"a.mp3", 60'000}});
    b.app.run(Operation::OpenSettings);
    OperatorSettings chosen = b.app.settings();
    chosen.keys[0] = KeyCode::F9;
    chosen.keys[3] = KeyCode::PageDown;
    b.app.onSettingsAccepted(chosen);
    EXPECT_EQ(b.playStopButton.caption(), "播放(F9)");
    EXPECT_EQ(b.pauseButton.caption(), "暂停(←)");
    EXPECT_EQ(b.nextButton.caption(), "下一首(PageDown)");
}

// A note the operator wrote beside a value stays beside the new one.
TEST_F(OperatorSettingsTest, ARewrittenLineKeepsItsComment) {
    struct Case {
        const char* line;
        std::function<void(OperatorSettings&)> change;
        const char* written;
    };
    // Only the value is replaced: the entry's spelling and a tab before the comment stay. When the
    // value becomes empty the blank before ";" goes with it, and when a value comes back a blank
    // is put in, since without it the comment would be read as part of the value, as in A;B.
    const Case cases[] = {
        {"fadeout=1.5 ; 秒", [](OperatorSettings& s) { s.fadeOutMs = 3000; }, "fadeout=3 ; 秒"},
        {"FadeOut=1.5\t;秒", [](OperatorSettings& s) { s.fadeOutMs = 0; }, "FadeOut=0\t;秒"},
        {"KeyDisplay=F12 ; the screen", [](OperatorSettings& s) { s.keys[5] = Key{}; },
         "KeyDisplay=; the screen"},
        {"KeyDisplay=; the screen", [](OperatorSettings& s) { s.keys[5] = KeyCode::F12; },
         "KeyDisplay=F12 ; the screen"},
        {"Output=USB ; hall", [](OperatorSettings& s) { s.output = "Speakers"; },
         "Output=Speakers ; hall"},
        // A ";" inside a word is no comment, as the reader takes it.
        {"Output=A;B", [](OperatorSettings& s) { s.output = "C"; }, "Output=C"},
    };
    for (const auto& c : cases) {
        fake::FakeBackend f;
        f.files.addFile("/music", "sysmp3.ini",
                        "[MP3]\r\n\r\n[Melodane]\r\n" + std::string(c.line) + "\r\n");
        f.addSong("a.mp3", 60'000);
        f.create();
        f.app.run(Operation::OpenSettings);
        OperatorSettings chosen = f.app.settings();
        c.change(chosen);
        f.app.onSettingsAccepted(chosen);
        const std::string now = f.files.contents("/music/sysmp3.ini").value_or("");
        // The line end is part of the search, so nothing left over from the old value can follow
        // the new text.
        EXPECT_NE(now.find(std::string(c.written) + "\r\n"), std::string::npos) << now;

        // And reads back as chosen.
        fake::FakeBackend next;
        next.files.addFile("/music", "sysmp3.ini", now);
        next.create();
        EXPECT_EQ(next.app.settings(), chosen) << now;
    }
}

TEST_F(OperatorSettingsTest, CancelGivesTheKeysBackAndWritesNothing) {
    startWith("KeyPlayStop=F9\r\n");
    const std::string before = file();
    // The number of writes is compared as well, because rewriting the file with the same text
    // would leave its contents equal.
    const int writes = b.files.writes();
    b.app.run(Operation::OpenSettings);
    b.app.onSettingsCancelled();
    EXPECT_EQ(file(), before);
    EXPECT_EQ(b.files.writes(), writes);
    EXPECT_NE(pressed(KeyCode::F9), std::nullopt);
    // With no dialog open the accepted settings are ignored. These are the defaults, so taking
    // them would replace F9 in the file.
    b.app.onSettingsAccepted(OperatorSettings{});
    EXPECT_EQ(file(), before) << "an OK after the dialog closed changes nothing";
}

TEST_F(OperatorSettingsTest, AFileThatCannotBeWrittenLeavesTheChoiceForThisRunAndSaysSo) {
    startWith("");
    // The file is locked only after the start, so reading it works and just the write at OK fails.
    b.files.makeReadOnly("/music/sysmp3.ini");
    b.app.run(Operation::OpenSettings);
    OperatorSettings chosen;
    chosen.keys[0] = KeyCode::F9;
    // Left is taken by another program while the dialog is open, so it is refused when the keys
    // are registered again at OK. That gives a second note, and the two are joined by a blank and
    // not by the "|" of the report at the start.
    b.hotKeys.holdElsewhere(KeyCode::Left);
    b.app.onSettingsAccepted(chosen);
    EXPECT_EQ(status(), "← 被占用 设置未保存");
    // The new key works although the write failed, and the file keeps its old text, so the next
    // start would read the old settings.
    EXPECT_EQ(pressed(KeyCode::F9), Operation::PlayStop);
    EXPECT_EQ(file(), "[MP3]\r\n\r\n[Melodane]\r\n");
}

}  // namespace
}  // namespace melodane
