// The [Melodane] section: the fade, the keys and the output the operator chose, read at
// creation and written by the settings dialog.
#include "app/operator_settings.h"

#include "tests/test_support.h"

namespace melodane {
namespace {

using platform::kCtrl;
using platform::kShift;
using platform::MediaPlayer;
using testing_support::AppTest;

class OperatorSettingsTest : public AppTest {
protected:
    void startWith(const std::string& section) {
        startWithModes("[MP3]\r\n\r\n[Melodane]\r\n" + section,
                       {{"a.mp3", 60'000}, {"b.mp3", 60'000}});
    }
    std::optional<Operation> pressed(Key key) {
        const int id = b.app.hotKeys().idOfKey(key);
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
    for (const int ms : {0, 1, 250, 2500, 2000, 59'999, 60'000}) {
        EXPECT_EQ(parseFadeOut(formatFadeOut(ms)), ms) << formatFadeOut(ms);
    }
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
    EXPECT_EQ(b.hotKeys.registered(), (std::map<int, Key>{{33001, KeyCode::Right},
                                                          {33002, KeyCode::Left},
                                                          {33003, KeyCode::Up},
                                                          {33004, KeyCode::Down}}));
}

TEST_F(OperatorSettingsTest, EachCommandTakesTheKeyOfItsEntryAndLeavesItsDefaultFree) {
    for (const auto& command : kKeyCommands) {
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
        if (!command.defaultKey.none()) {
            EXPECT_EQ(keys.idOfKey(command.defaultKey), 0)
                << command.setting << ": the default stays free for other programs";
        }
        EXPECT_EQ(fresh.label.text(), "就绪！") << command.setting;
    }
}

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
    const Case cases[] = {
        {"KeyNext=Down Down\r\n", "就绪！ 按键设置无效：KeyNext"},
        {"KeyPrevious=Ctrl+\r\nKeyNext=F25\r\n", "就绪！ 按键设置无效：KeyPrevious KeyNext"},
        {"FadeOut=soon\r\n", "就绪！ 设置无效：FadeOut"},
        {"KeyDisplay=Hyper+D\r\n", "就绪！ 按键设置无效：KeyDisplay"},
        {"FadeOut=\r\nKeyNext=  ; by default\r\n", "就绪！"},
    };
    for (const auto& c : cases) {
        fake::FakeBackend fresh;
        fresh.files.addFile("/music", "sysmp3.ini", std::string("[Melodane]\r\n") + c.section);
        fresh.addSong("a.mp3", 60'000);
        fresh.create();
        EXPECT_EQ(fresh.label.text(), c.status) << c.section;
        EXPECT_EQ(fresh.app.playback().fadeOutMs(), 0) << c.section;
        const HotKeys& keys = fresh.app.hotKeys();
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
    startWith(
        "fadeout=2.5            ; seconds a stop fades over\r\n"
        "KEYPLAYSTOP = \"PageDown\" \r\n"
        "KeyNext=Right;no comment without a blank before it\r\n"
        "Output=                ; the output device\r\n");
    EXPECT_EQ(b.app.playback().fadeOutMs(), 2500);
    EXPECT_EQ(pressed(KeyCode::PageDown), Operation::PlayStop);
    EXPECT_EQ(status(), "就绪！ 按键设置无效：KeyNext");
    EXPECT_EQ(b.app.settings().output, "");
}

TEST_F(OperatorSettingsTest, TheStatusLineSaysEveryNoteOnceInOrder) {
    b.hotKeys.holdElsewhere(KeyCode::F9);
    b.player.setOutputs({"Speakers"});
    startWith("KeyPlayStop=F9\r\nKeyNext=?\r\nOutput=USB Audio\r\n");
    EXPECT_EQ(status(), "就绪！ F9 被占用 按键设置无效：KeyNext 找不到输出设备，改用默认输出");
    EXPECT_EQ(b.player.chosenOutput(), "USB Audio") << "taken as soon as it is back";
}

TEST_F(OperatorSettingsTest, APresentOutputIsChosenWithoutANote) {
    b.player.setOutputs({"Speakers", "USB Audio"});
    startWith("Output=USB Audio\r\n");
    EXPECT_EQ(b.player.chosenOutput(), "USB Audio");
    EXPECT_EQ(status(), "就绪！");
}

TEST_F(OperatorSettingsTest, TheDialogsOkWritesTheSectionAndTakesTheKeysAtOnce) {
    const std::string before = "; the show\r\n[MP3]\r\na.mp3=1\r\n\r\n[Other]\r\nx=1\r\n";
    b.files.addFile("/music", "sysmp3.ini", before);
    start({{"a.mp3", 60'000}, {"b.mp3", 60'000}});
    b.app.onMenuSelected(Name::settingsItem);
    EXPECT_EQ(b.window.settingsDialogs(), 1);
    EXPECT_TRUE(b.hotKeys.registered().empty()) << "the key fields get every key";
    b.app.onMenuSelected(Name::settingsItem);
    EXPECT_EQ(b.window.settingsDialogs(), 1) << "one dialog at a time";

    OperatorSettings chosen;
    chosen.fadeOutMs = 3000;
    chosen.keys[0] = KeyCode::F9;
    chosen.keys[4] = Key(KeyCode::S, kCtrl);
    chosen.output = "USB Audio";
    b.app.onSettingsAccepted(chosen);
    EXPECT_EQ(file(),
              before +
                  "[Melodane]\r\nFadeOut=3\r\nKeyPlayStop=F9\r\nKeyPauseContinue=Left\r\n"
                  "KeyPrevious=Up\r\nKeyNext=Down\r\nKeyFadeOut=Ctrl+S\r\nKeyDisplay=\r\n"
                  "KeyVolumeUp=\r\nKeyVolumeDown=\r\nKeyDip=\r\nVolume=0\r\nDipLevel=-15\r\n"
                  "DipTime=1\r\nFadeCurve=Even\r\nOutput=USB Audio\r\n");
    EXPECT_EQ(pressed(KeyCode::F9), Operation::PlayStop);
    EXPECT_EQ(pressed(Key(KeyCode::S, kCtrl)), Operation::FadeOut);
    EXPECT_EQ(pressed(KeyCode::Right), std::nullopt);
    EXPECT_EQ(b.player.chosenOutput(), "USB Audio");
    EXPECT_EQ(b.app.playback().fadeOutMs(), 3000);

    // The next start reads what the dialog wrote.
    fake::FakeBackend next;
    next.files.addFile("/music", "sysmp3.ini", file());
    next.create();
    EXPECT_EQ(next.app.settings(), chosen);
}

TEST_F(OperatorSettingsTest, TheDialogKeepsTheKeysItWasGivenAndEntriesOfOthers) {
    startWith("KeyDisplay=F12\r\nKeyNext=PageDown ; clicker\r\nmine=1\r\n");
    b.app.run(Operation::OpenSettings);
    OperatorSettings chosen = b.app.settings();
    chosen.fadeOutMs = 500;
    b.app.onSettingsAccepted(chosen);
    const std::string now = file();
    EXPECT_NE(now.find("KeyDisplay=F12\r\n"), std::string::npos) << now;
    EXPECT_NE(now.find("KeyNext=PageDown\r\n"), std::string::npos) << now;
    EXPECT_NE(now.find("mine=1\r\n"), std::string::npos) << now;
    EXPECT_NE(now.find("FadeOut=0.5\r\n"), std::string::npos) << now;
    EXPECT_EQ(now.find("[Melodane]"), now.rfind("[Melodane]")) << "one section";
}

TEST_F(OperatorSettingsTest, CancelGivesTheKeysBackAndWritesNothing) {
    startWith("KeyPlayStop=F9\r\n");
    const std::string before = file();
    const int writes = b.files.writes();
    b.app.run(Operation::OpenSettings);
    b.app.onSettingsCancelled();
    EXPECT_EQ(file(), before);
    EXPECT_EQ(b.files.writes(), writes);
    EXPECT_NE(pressed(KeyCode::F9), std::nullopt);
    b.app.onSettingsAccepted(OperatorSettings{});
    EXPECT_EQ(file(), before) << "an OK after the dialog closed changes nothing";
}

TEST_F(OperatorSettingsTest, AFileThatCannotBeWrittenLeavesTheChoiceForThisRunAndSaysSo) {
    startWith("");
    b.files.makeReadOnly("/music/sysmp3.ini");
    b.app.run(Operation::OpenSettings);
    OperatorSettings chosen;
    chosen.keys[0] = KeyCode::F9;
    b.hotKeys.holdElsewhere(KeyCode::Left);
    b.app.onSettingsAccepted(chosen);
    EXPECT_EQ(status(), "← 被占用 设置未保存");
    EXPECT_EQ(pressed(KeyCode::F9), Operation::PlayStop);
    EXPECT_EQ(file(), "[MP3]\r\n\r\n[Melodane]\r\n");
}

}  // namespace
}  // namespace melodane
