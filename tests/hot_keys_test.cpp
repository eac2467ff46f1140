/*
 * Checks how the commands' keys become numbered registrations and how a number coming back runs a
 * command. HotKeys takes a KeySet, registerAll asks the service for the keys, and dispatch turns
 * an id back into its operation; id 0 stands for a command without a working key. Ids count on
 * from 33001 and are not reused after a release. Keys taken elsewhere must be set on the fake
 * service before registration, so before start() or create(). Some tests drive HotKeys alone,
 * others the whole application on a fake backend, where the status line and the player show the
 * outcome.
 */
#include "hotkeys/hot_keys.h"

#include <algorithm>

#include "tests/test_support.h"

namespace melodane {
namespace {

using platform::MediaPlayer;
using testing_support::AppTest;

class HotKeysTest : public AppTest {};

// The whole map is compared, so a registration for a command without a default key would fail here
// as well.
TEST_F(HotKeysTest, TheArrowKeysGetIdsFrom33001InOrder) {
    start({{"a.mp3", 1000}});
    EXPECT_EQ(b.hotKeys.registered(), (std::map<int, Key>{{33001, KeyCode::Right},
                                                          {33002, KeyCode::Left},
                                                          {33003, KeyCode::Up},
                                                          {33004, KeyCode::Down}}));
}

TEST_F(HotKeysTest, AKeyHeldElsewhereFailsAloneAndStillUsesUpItsId) {
    // Left is second in line: its failed attempt uses up 33002, so Up still gets 33003 and Down
    // 33004.
    b.hotKeys.holdElsewhere(KeyCode::Left);
    start({{"a.mp3", 1000}});
    const HotKeys& keys = b.app.hotKeys();
    EXPECT_EQ(keys.idOf(Operation::PlayStop), 33001);
    EXPECT_EQ(keys.idOf(Operation::PauseContinue), 0);
    EXPECT_EQ(keys.idOf(Operation::PreviousSong), 33003);
    EXPECT_EQ(keys.idOf(Operation::NextSong), 33004);
    EXPECT_EQ(keys.idOf(Operation::FadeOut), 0) << "no key by default";
    // A stray notification with id 0 runs nothing; the buttons still work.
    b.app.onHotKey(0);
    // Other is the player's state while no song has been started, so it shows that id 0 did not
    // reach play/stop, whose key did register.
    EXPECT_EQ(playerState(), MediaPlayer::Other);
    b.app.onClicked(Name::playStopButton);
    b.app.onClicked(Name::pauseButton);
    EXPECT_EQ(playerState(), MediaPlayer::Paused);
    b.close();
    // Closing gives the keys back to the system, including after a start where one of them failed.
    EXPECT_TRUE(b.hotKeys.registered().empty());
}

TEST(HotKeysRepeat, OnlyTheLevelsKeysRunAgainWhileHeld) {
    fake::FakeHotKeyService service;
    HotKeys keys(service);
    KeySet set = defaultKeys();
    // Commands without a default key get one here, or they would have no id to ask about. Adding
    // the index keeps the filled keys apart: the fade's, at index 4, is four past F1.
    for (std::size_t i = 0; i < kKeyCommands.size(); ++i) {
        if (set[i].none()) set[i] = Key(static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + i));
    }
    keys.setKeys(set);
    keys.registerAll();
    for (std::size_t i = 0; i < kKeyCommands.size(); ++i) {
        const Operation operation = *kKeyCommands[i].operation;
        SCOPED_TRACE(kKeyCommands[i].setting);
        const bool repeats = operation == Operation::VolumeUp || operation == Operation::VolumeDown;
        EXPECT_EQ(service.repeatsHeld(keys.idOf(operation)), repeats) << "the system's keys";
        // Three presses with no release between them: a first one, one marked as a repeat, one
        // unmarked. A level's key runs on all three, the others on the first alone. The release at
        // the end leaves nothing held for the next command.
        EXPECT_TRUE(keys.windowKey(set[i], true, false).runs);
        EXPECT_EQ(keys.windowKey(set[i], true, true).runs, repeats) << "a window's key";
        EXPECT_EQ(keys.windowKey(set[i], true, false).runs, repeats) << "down again, not seen up";
        keys.windowKey(set[i], false, false);
    }
    // Repeating is told to the service by id, and a new registration brings new ids, so it has to
    // be told again for the level's new one.
    keys.releaseAll();
    keys.registerAll();
    EXPECT_FALSE(service.repeatsHeld(keys.idOf(Operation::PlayStop)));
    EXPECT_TRUE(service.repeatsHeld(keys.idOf(Operation::VolumeUp))) << "the new id repeats";
}

TEST(HotKeysDispatch, EachKeysIdRunsItsOperationAndTheIdOfAFailedKeyRunsNothing) {
    // One round for each command that has a default key, with that key taken and the other default
    // keys free.
    for (const auto& failed : kKeyCommands) {
        if (failed.defaultKey.none()) continue;
        fake::FakeHotKeyService service;
        service.holdElsewhere(failed.defaultKey);
        HotKeys keys(service);
        keys.registerAll();
        for (const auto& command : kKeyCommands) {
            if (!command.operation) continue;
            // Two reasons for id 0: the key is the one taken in this round, or the command has no
            // default key.
            if (command.setting == failed.setting || command.defaultKey.none()) {
                EXPECT_EQ(keys.idOf(*command.operation), 0) << failed.setting;
            } else {
                EXPECT_EQ(keys.dispatch(keys.idOf(*command.operation)), command.operation)
                    << command.setting << " with " << failed.setting << " taken";
            }
        }
        // The failed command and those without a key all answer 0 to idOf, yet dispatching 0 must
        // not find one of them.
        EXPECT_EQ(keys.dispatch(0), std::nullopt) << failed.setting << " taken";
    }
}

TEST(HotKeysDispatch, ARegistrationAfterAReleaseHandsOutNewIdsAndTheOldOnesRunNothing) {
    fake::FakeHotKeyService service;
    HotKeys keys(service);
    keys.registerAll();
    // The release comes before the new set is registered, as when the operator's keys change while
    // the program runs.
    keys.releaseAll();
    KeySet moved = defaultKeys();
    moved[0] = Key(KeyCode::F9, platform::kCtrl);
    keys.setKeys(moved);
    keys.registerAll();
    EXPECT_EQ(keys.dispatch(33001), std::nullopt) << "a press still on its way";
    // The first registration used 33001 to 33004 for the four default keys, so the moved play/stop
    // key, first in the set, gets 33005.
    EXPECT_EQ(keys.idOf(Operation::PlayStop), 33005);
    EXPECT_EQ(keys.idOfKey(Key(KeyCode::F9, platform::kCtrl)), 33005);
    EXPECT_EQ(keys.idOfKey(KeyCode::F9), 0) << "the modifiers are part of the key";
    EXPECT_EQ(service.registered().at(33005), Key(KeyCode::F9, platform::kCtrl));
}

TEST_F(HotKeysTest, TheStatusLineNamesTheKeysThatAreTaken) {
    struct Case {
        std::vector<Key> held;
        const char* status;
    };
    // The arrows appear in the order of registration, →←↑↓, whatever order they were taken in:
    // Down and Right read "→↓". Several taken keys still count as one problem.
    const Case cases[] = {
        {{}, "就绪！"},
        {{KeyCode::Up, KeyCode::Down}, "就绪！ 演出检查：1 个问题 | ↑↓ 被占用"},
        {{KeyCode::Down, KeyCode::Right}, "就绪！ 演出检查：1 个问题 | →↓ 被占用"},
        {{KeyCode::Left}, "就绪！ 演出检查：1 个问题 | ← 被占用"},
        {{KeyCode::Down, KeyCode::Up, KeyCode::Left, KeyCode::Right},
         "就绪！ 演出检查：1 个问题 | →←↑↓ 被占用"},
    };
    for (const auto& c : cases) {
        fake::FakeBackend fresh;
        // Taken before create(), so that the start finds them taken and reports them.
        for (const Key key : c.held) fresh.hotKeys.holdElsewhere(key);
        fresh.addSong("a.mp3", 60'000);
        fresh.create();
        EXPECT_EQ(testing_support::startReport(fresh), c.status);
        EXPECT_EQ(fresh.list.cell(0, 2), "自动播放") << "the modes were loaded first";
        // The keys that were free still work.
        fresh.pressKey(KeyCode::Right);
        // If Right itself is taken, the press does not reach the program and the player stays at
        // Other.
        const bool rightFree =
            std::find(c.held.begin(), c.held.end(), KeyCode::Right) == c.held.end();
        EXPECT_EQ(fresh.player.state(), rightFree ? MediaPlayer::Playing : MediaPlayer::Other)
            << c.status;
    }
}

TEST_F(HotKeysTest, ADesktopWithoutSystemWideKeysIsSaidSoNotThatTheKeysAreTaken) {
    fake::FakeBackend fresh;
    // Without the service there is no single key to blame, so the report has one general problem
    // and names no arrows.
    fresh.hotKeys.makeUnavailable();
    fresh.addSong("a.mp3", 60'000);
    fresh.create();
    EXPECT_EQ(testing_support::startReport(fresh), "就绪！ 演出检查：1 个问题 | 全局热键不可用");
    EXPECT_EQ(fresh.list.cell(0, 2), "自动播放");
    fresh.app.onClicked(Name::playStopButton);
    EXPECT_EQ(fresh.player.state(), MediaPlayer::Playing) << "the buttons still work";
}

TEST_F(HotKeysTest, EachKeyRunsTheCommandOfItsButton) {
    start({{"a.mp3", 60'000}, {"b.mp3", 60'000}, {"c.mp3", 60'000}});
    b.pressKey(KeyCode::Right);  // play
    EXPECT_EQ(b.player.openPath(), "/music/a.mp3");
    EXPECT_EQ(playerState(), MediaPlayer::Playing);
    b.pressKey(KeyCode::Left);  // pause
    EXPECT_EQ(playerState(), MediaPlayer::Paused);
    b.pressKey(KeyCode::Left);  // continue
    EXPECT_EQ(playerState(), MediaPlayer::Playing);
    b.pressKey(KeyCode::Down);  // next
    EXPECT_EQ(b.player.openPath(), "/music/b.mp3");
    b.pressKey(KeyCode::Up);  // previous
    // From b.mp3 the first press goes back to a.mp3, and this one wraps round to the last song.
    b.pressKey(KeyCode::Up);
    EXPECT_EQ(b.player.openPath(), "/music/c.mp3");
    b.advance(kDoublePressMs);   // a stop right after the start would be taken for a bounce
    b.pressKey(KeyCode::Right);  // stop
    EXPECT_EQ(playerState(), MediaPlayer::Stopped);
    EXPECT_EQ(status(), "状态:停止");
}

TEST_F(HotKeysTest, AnIdThatMatchesNoKeyChangesNothing) {
    start({{"a.mp3", 60'000}});
    // 33000 and 33005 lie just outside the four registered ids, which catches a range check that
    // is off by one; -33001 catches a lost sign.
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
    // 33001 was play/stop's id until the close, so this is a press that arrives late; it must not
    // open the song.
    b.app.onHotKey(33001);
    EXPECT_EQ(playerState(), MediaPlayer::Other);
}

}  // namespace
}  // namespace melodane
