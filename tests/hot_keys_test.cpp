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
    EXPECT_EQ(b.hotKeys.registered(),
              (std::map<int, int>{{33001, 0x27}, {33002, 0x25}, {33003, 0x26}, {33004, 0x28}}));
}

TEST_F(HotKeysTest, AKeyHeldElsewhereFailsAloneAndStillUsesUpItsId) {
    b.hotKeys.holdElsewhere(0x25);
    start({{"a.mp3", 1000}});
    const HotKeys& keys = b.app.hotKeys();
    EXPECT_EQ(keys.idOf(ArrowKey::Right), 33001);
    EXPECT_EQ(keys.idOf(ArrowKey::Left), 0);
    EXPECT_EQ(keys.idOf(ArrowKey::Up), 33003);
    EXPECT_EQ(keys.idOf(ArrowKey::Down), 33004);
    // A stray notification with id 0 runs nothing; the buttons still work.
    b.app.onHotKey(0);
    EXPECT_EQ(playerState(), MediaPlayer::Other);
    b.app.onClicked(Name::按钮1);
    b.app.onClicked(Name::按钮2);
    EXPECT_EQ(playerState(), MediaPlayer::Paused);
    b.close();
    EXPECT_TRUE(b.hotKeys.registered().empty());
}

TEST_F(HotKeysTest, TheStatusLineNamesTheKeysThatAreTaken) {
    struct Case {
        std::vector<int> held;
        const char* status;
    };
    const Case cases[] = {
        {{}, "就绪！"},
        {{0x26, 0x28}, "就绪！ ↑↓ 被占用"},
        {{0x28, 0x27}, "就绪！ →↓ 被占用"},
        {{0x25}, "就绪！ ← 被占用"},
        {{0x28, 0x26, 0x25, 0x27}, "就绪！ →←↑↓ 被占用"},
    };
    for (const auto& c : cases) {
        fake::FakeBackend fresh;
        for (int key : c.held) fresh.hotKeys.holdElsewhere(key);
        fresh.addSong("a.mp3", 60'000);
        fresh.create();
        EXPECT_EQ(fresh.label.text(), c.status);
        EXPECT_EQ(fresh.list.cell(0, 2), "自动播放") << "the modes were loaded first";
        // The keys that were free still work.
        fresh.pressKey(0x27);
        const bool rightFree = std::find(c.held.begin(), c.held.end(), 0x27) == c.held.end();
        EXPECT_EQ(fresh.player.state(), rightFree ? MediaPlayer::Playing : MediaPlayer::Other)
            << c.status;
    }
}

TEST_F(HotKeysTest, EachKeyRunsTheCommandOfItsButton) {
    start({{"a.mp3", 60'000}, {"b.mp3", 60'000}, {"c.mp3", 60'000}});
    b.pressKey(0x27);  // Right: play
    EXPECT_EQ(b.player.openPath(), "/music/a.mp3");
    EXPECT_EQ(playerState(), MediaPlayer::Playing);
    b.pressKey(0x25);  // Left: pause
    EXPECT_EQ(playerState(), MediaPlayer::Paused);
    b.pressKey(0x25);  // Left again: continue
    EXPECT_EQ(playerState(), MediaPlayer::Playing);
    b.pressKey(0x28);  // Down: next
    EXPECT_EQ(b.player.openPath(), "/music/b.mp3");
    b.pressKey(0x26);  // Up: previous
    b.pressKey(0x26);
    EXPECT_EQ(b.player.openPath(), "/music/c.mp3");
    b.advance(kDoublePressMs);  // a stop right after the start would be taken for a bounce
    b.pressKey(0x27);           // Right: stop
    EXPECT_EQ(playerState(), MediaPlayer::Stopped);
    EXPECT_EQ(status(), "状态:停止");
}

TEST_F(HotKeysTest, AnIdThatMatchesNoKeyChangesNothing) {
    start({{"a.mp3", 60'000}});
    for (int id : {0, 1, 33000, 33005, 40000, -33001}) {
        EXPECT_EQ(b.app.onHotKey(id), 0);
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
