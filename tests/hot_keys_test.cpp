#include "hotkeys/hot_keys.h"

#include <algorithm>

#include "tests/test_support.h"

namespace melodane {
namespace {

using platform::MediaPlayer;
using testing_support::AppTest;

class HotKeysTest : public AppTest {};

TEST_F(HotKeysTest, TheArrowKeysGetIdsFrom33001InOrder) {
    start({{"a.mp3", 1000}});
    EXPECT_EQ(b.hotKeys.registered(), (std::map<int, ArrowKey>{{33001, ArrowKey::Right},
                                                               {33002, ArrowKey::Left},
                                                               {33003, ArrowKey::Up},
                                                               {33004, ArrowKey::Down}}));
}

TEST_F(HotKeysTest, AKeyHeldElsewhereFailsAloneAndStillUsesUpItsId) {
    b.hotKeys.holdElsewhere(ArrowKey::Left);
    start({{"a.mp3", 1000}});
    const HotKeys& keys = b.app.hotKeys();
    EXPECT_EQ(keys.idOf(ArrowKey::Right), 33001);
    EXPECT_EQ(keys.idOf(ArrowKey::Left), 0);
    EXPECT_EQ(keys.idOf(ArrowKey::Up), 33003);
    EXPECT_EQ(keys.idOf(ArrowKey::Down), 33004);
    // A stray notification with id 0 runs nothing; the buttons still work.
    b.app.onHotKey(0);
    EXPECT_EQ(playerState(), MediaPlayer::Other);
    b.app.onClicked(Name::playStopButton);
    b.app.onClicked(Name::pauseButton);
    EXPECT_EQ(playerState(), MediaPlayer::Paused);
    b.close();
    EXPECT_TRUE(b.hotKeys.registered().empty());
}

TEST(HotKeysDispatch, EachKeysIdRunsItsOperationAndTheIdOfAFailedKeyRunsNothing) {
    for (const auto& failed : kHotKeyBindings) {
        fake::FakeHotKeyService service;
        service.holdElsewhere(failed.key);
        HotKeys keys(service);
        keys.registerAll();
        for (const auto& binding : kHotKeyBindings) {
            if (binding.key == failed.key) {
                EXPECT_EQ(keys.idOf(binding.key), 0) << failed.arrow;
            } else {
                EXPECT_EQ(keys.dispatch(keys.idOf(binding.key)), binding.operation)
                    << binding.arrow << " with " << failed.arrow << " taken";
            }
        }
        EXPECT_EQ(keys.dispatch(0), std::nullopt) << failed.arrow << " taken";
    }
}

TEST_F(HotKeysTest, TheStatusLineNamesTheKeysThatAreTaken) {
    struct Case {
        std::vector<ArrowKey> held;
        const char* status;
    };
    const Case cases[] = {
        {{}, "就绪！"},
        {{ArrowKey::Up, ArrowKey::Down}, "就绪！ ↑↓ 被占用"},
        {{ArrowKey::Down, ArrowKey::Right}, "就绪！ →↓ 被占用"},
        {{ArrowKey::Left}, "就绪！ ← 被占用"},
        {{ArrowKey::Down, ArrowKey::Up, ArrowKey::Left, ArrowKey::Right}, "就绪！ →←↑↓ 被占用"},
    };
    for (const auto& c : cases) {
        fake::FakeBackend fresh;
        for (const ArrowKey key : c.held) fresh.hotKeys.holdElsewhere(key);
        fresh.addSong("a.mp3", 60'000);
        fresh.create();
        EXPECT_EQ(fresh.label.text(), c.status);
        EXPECT_EQ(fresh.list.cell(0, 2), "自动播放") << "the modes were loaded first";
        // The keys that were free still work.
        fresh.pressKey(ArrowKey::Right);
        const bool rightFree =
            std::find(c.held.begin(), c.held.end(), ArrowKey::Right) == c.held.end();
        EXPECT_EQ(fresh.player.state(), rightFree ? MediaPlayer::Playing : MediaPlayer::Other)
            << c.status;
    }
}

TEST_F(HotKeysTest, ADesktopWithoutSystemWideKeysIsSaidSoNotThatTheKeysAreTaken) {
    fake::FakeBackend fresh;
    fresh.hotKeys.makeUnavailable();
    fresh.addSong("a.mp3", 60'000);
    fresh.create();
    EXPECT_EQ(fresh.label.text(), "就绪！ 全局热键不可用");
    EXPECT_EQ(fresh.list.cell(0, 2), "自动播放");
    fresh.app.onClicked(Name::playStopButton);
    EXPECT_EQ(fresh.player.state(), MediaPlayer::Playing) << "the buttons still work";
}

TEST_F(HotKeysTest, EachKeyRunsTheCommandOfItsButton) {
    start({{"a.mp3", 60'000}, {"b.mp3", 60'000}, {"c.mp3", 60'000}});
    b.pressKey(ArrowKey::Right);  // play
    EXPECT_EQ(b.player.openPath(), "/music/a.mp3");
    EXPECT_EQ(playerState(), MediaPlayer::Playing);
    b.pressKey(ArrowKey::Left);  // pause
    EXPECT_EQ(playerState(), MediaPlayer::Paused);
    b.pressKey(ArrowKey::Left);  // continue
    EXPECT_EQ(playerState(), MediaPlayer::Playing);
    b.pressKey(ArrowKey::Down);  // next
    EXPECT_EQ(b.player.openPath(), "/music/b.mp3");
    b.pressKey(ArrowKey::Up);  // previous
    b.pressKey(ArrowKey::Up);
    EXPECT_EQ(b.player.openPath(), "/music/c.mp3");
    b.advance(kDoublePressMs);    // a stop right after the start would be taken for a bounce
    b.pressKey(ArrowKey::Right);  // stop
    EXPECT_EQ(playerState(), MediaPlayer::Stopped);
    EXPECT_EQ(status(), "状态:停止");
}

TEST_F(HotKeysTest, AnIdThatMatchesNoKeyChangesNothing) {
    start({{"a.mp3", 60'000}});
    for (int id : {0, 1, 33000, 33005, 40000, -33001}) {
        b.app.onHotKey(id);
    }
    EXPECT_EQ(playerState(), MediaPlayer::Other);
    EXPECT_EQ(status(), "就绪！");
    EXPECT_EQ(b.list.currentRow(), -1);
}

TEST_F(HotKeysTest, NoKeyWorksAfterTheWindowIsClosed) {
    start({{"a.mp3", 60'000}});
    b.close();
    b.app.onHotKey(33001);
    EXPECT_EQ(playerState(), MediaPlayer::Other);
}

}  // namespace
}  // namespace melodane
