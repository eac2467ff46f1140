// The held-key rule every backend's hot keys share, and the keys a window of ours sees itself
// while it holds the keyboard.
#include "hotkeys/held_keys.h"

#include <sstream>

#include "hotkeys/hot_keys.h"
#include "tests/test_support.h"

namespace melodane {
namespace {

using platform::MediaPlayer;
using testing_support::AppTest;

// A script of what the system reports, a word each: "a+" a goes down, "a*" a press the system
// marks as a repeat, "a-" a goes up, "a~" a release marked as part of a repeat, "!" every key
// released. The answer has a letter for each press: R when its command runs, . when not.
std::string play(HeldKeys& held, const std::string& script) {
    // The letters gather in the order of the presses and releases add none: "a+ a- a+" gives "RR"
    // and "a+ a~ a*" gives "R.". The HeldKeys belongs to the caller, so a second script goes on
    // from the state the first one left.
    std::istringstream words(script);
    std::string word, runs;
    while (words >> word) {
        if (word == "!") {
            held.releaseAll();
            continue;
        }
        // Through unsigned char the number cannot be negative where char is signed. For a plain
        // letter it equals the literal, so isHeld('a') asks about the same key.
        const int key = static_cast<unsigned char>(word[0]);
        // A word of one character other than "!" is caught too: the element at a string's length
        // is the null character, which falls to the default branch and fails the test.
        switch (word[1]) {
            case '+': runs += held.press(key) ? 'R' : '.'; break;
            case '*': runs += held.press(key, true) ? 'R' : '.'; break;
            case '-': held.release(key); break;
            case '~': held.release(key, true); break;
            default: ADD_FAILURE() << "no such event: " << word;
        }
    }
    return runs;
}

// A key that went down stays held until an unmarked release or releaseAll, and pressing it
// meanwhile runs nothing. A press marked as a repeat does not make a key held, which is why "a* a*
// a+" ends in R.
TEST(HeldKeys, AKeyRunsOnceWhenItGoesDownAndAgainOnlyAfterItWasSeenUp) {
    struct Case {
        const char* what;
        const char* script;
        const char* runs;
    };
    // The row with two keys, traced: a and b run, their second presses give two dots, then a-
    // frees a alone, so a+ runs and b+ does not.
    const Case cases[] = {
        {"held, repeated by presses alone", "a+ a+ a+", "R.."},
        {"released between", "a+ a- a+ a- a+", "RRR"},
        {"a repeat the system marks", "a+ a~ a* a~ a* a-", "R.."},
        {"marked repeats release nothing", "a+ a~ a~ a+", "R."},
        {"a marked repeat of a key seen nowhere", "a* a* a+", "..R"},
        {"a release of a key never pressed", "a- a+ a+", "R."},
        {"keys apart", "a+ b+ a+ b+ a- a+ b+", "RR..R."},
        {"all released", "a+ b+ ! a+ b+", "RRRR"},
        {"released twice", "a+ a- a- a+", "RR"},
    };
    for (const Case& c : cases) {
        // A new HeldKeys for each row, or a key left down by one row would silence its first press
        // in the next.
        HeldKeys held;
        EXPECT_EQ(play(held, c.script), c.runs) << c.what << ": " << c.script;
    }
    HeldKeys held;
    // Leaves a down and b up. The marked release that follows must change nothing; the plain one
    // after it empties the set.
    play(held, "a+ b+ b-");
    EXPECT_TRUE(held.isHeld('a'));
    EXPECT_FALSE(held.isHeld('b'));
    EXPECT_FALSE(held.empty());
    play(held, "a~");
    EXPECT_FALSE(held.empty()) << "a repeat's release";
    play(held, "a-");
    EXPECT_TRUE(held.empty());
}

// The Linux context menu takes the keyboard: the keys reach the window, not the grabs.
TEST(WindowKeys, ACommandsKeyIsKeptAndRunsOncePerPressAnyOtherPassesOn) {
    fake::FakeHotKeyService service;
    // Up has to be taken before registerAll, since that is where its registration fails and leaves
    // it without an id.
    service.holdElsewhere(KeyCode::Up);
    HotKeys keys(service);
    KeySet set = defaultKeys();
    set[4] = Key(KeyCode::F9, platform::kCtrl);  // the fade's
    keys.setKeys(set);
    keys.registerAll();
    const int right = keys.idOf(Operation::PlayStop);
    const int fade = keys.idOf(Operation::FadeOut);
    // Zero means no command's key, so with either id at 0 the rows could not tell a key that is
    // kept from one passed on.
    ASSERT_NE(right, 0);
    ASSERT_NE(fade, 0);
    struct Case {
        const char* what;
        Key key;
        bool down, autoRepeat;
        int id;
        bool runs;
    };
    // In order, on one HotKeys: each row sees what the rows above left held.
    const Case cases[] = {
        {"a command's key", KeyCode::Right, true, false, right, true},
        {"held", KeyCode::Right, true, false, right, false},
        {"a repeat's release", KeyCode::Right, false, true, right, false},
        {"a repeat's press Qt did not mark", KeyCode::Right, true, false, right, false},
        {"a repeat's release", KeyCode::Right, false, true, right, false},
        {"the repeat's press", KeyCode::Right, true, true, right, false},
        {"its release", KeyCode::Right, false, false, right, false},
        {"pressed again", KeyCode::Right, true, false, right, true},
        {"with its modifiers", Key(KeyCode::F9, platform::kCtrl), true, false, fade, true},
        {"without them it is no command's", KeyCode::F9, true, false, 0, false},
        {"taken by another program", KeyCode::Up, true, false, 0, false},
        {"the release of a key taken", KeyCode::Up, false, false, 0, false},
        {"no command's", KeyCode::A, true, false, 0, false},
        {"the repeat of a key held before the menu opened", KeyCode::Left, true, true,
         keys.idOf(Operation::PauseContinue), false},
        {"another command's key while one is held", KeyCode::Left, true, false,
         keys.idOf(Operation::PauseContinue), true},
    };
    // Right is still down from "pressed again" when Left goes down in the last row, and Left runs:
    // keys are held apart from each other. The marked press of Left just before ran nothing and
    // did not make Left held.
    for (const Case& c : cases) {
        // The id tells whose key it is, and so whether the window keeps it; runs tells whether
        // this event starts the command. Repeats and releases of Right keep the id with runs
        // false.
        const auto seen = keys.windowKey(c.key, c.down, c.autoRepeat);
        EXPECT_EQ(seen.id, c.id) << c.what;
        EXPECT_EQ(seen.runs, c.runs) << c.what;
    }
}

// A release the window does not see would leave its key held, and the next press would run
// nothing. Both ways of letting go must therefore forget the keys that are down.
TEST(WindowKeys, KeysStillDownAreReleasedWhenTheWindowOrTheKeysLetThemGo) {
    struct Case {
        const char* what;
        void (*letGo)(HotKeys&);
    };
    const Case cases[] = {
        {"the window let the keyboard go", [](HotKeys& k) { k.windowKeysReleased(); }},
        {"the keys released and registered",
         [](HotKeys& k) {
             k.releaseAll();
             k.registerAll();
         }},
    };
    for (const Case& c : cases) {
        fake::FakeHotKeyService service;
        HotKeys keys(service);
        keys.registerAll();
        ASSERT_TRUE(keys.windowKey(KeyCode::Down, true, false).runs) << c.what;
        c.letGo(keys);
        const auto again = keys.windowKey(KeyCode::Down, true, false);
        // The id is asked for after letGo, because a second registration hands out new ids and one
        // noted earlier would not match in that row.
        EXPECT_EQ(again.id, keys.idOf(Operation::NextSong)) << c.what;
        EXPECT_TRUE(again.runs) << c.what << ": its release went elsewhere";
    }
    fake::FakeHotKeyService service;
    HotKeys keys(service);
    keys.registerAll();
    keys.windowKey(KeyCode::Down, true, false);
    // With no registerAll after it, Down belongs to no command, although it was a command's key a
    // moment ago.
    keys.releaseAll();
    EXPECT_EQ(keys.windowKey(KeyCode::Down, true, false).id, 0) << "released: no command's key";
}

// Takes window keys through the whole application, where the tests above call HotKeys directly.
class WindowKeyTest : public AppTest {};

TEST_F(WindowKeyTest, AHeldKeyInTheWindowRunsItsCommandOnce) {
    start({{"a.mp3", 60'000}});
    EXPECT_TRUE(b.app.onWindowKey(KeyCode::Right, true, false));
    EXPECT_EQ(playerState(), MediaPlayer::Playing);
    b.advance(kDoublePressMs);  // a second play/stop is a stop from now on
    // The double-press time is over, so a press that ran would stop the song; the state after the
    // loop shows that these did not.
    for (int repeat = 0; repeat < 3; ++repeat) {
        EXPECT_TRUE(b.app.onWindowKey(KeyCode::Right, true, false)) << "kept, not run";
    }
    EXPECT_EQ(playerState(), MediaPlayer::Playing) << "a held key stops nothing";
    // The release is kept like the press, and it is what lets the following press run and stop the
    // song.
    EXPECT_TRUE(b.app.onWindowKey(KeyCode::Right, false, false));
    EXPECT_TRUE(b.app.onWindowKey(KeyCode::Right, true, false));
    EXPECT_EQ(playerState(), MediaPlayer::Stopped);
    EXPECT_FALSE(b.app.onWindowKey(KeyCode::Space, true, false)) << "no command's key";
    EXPECT_FALSE(b.app.onWindowKey(KeyCode::Space, false, false));

    b.advance(kDoublePressMs);
    // Right is still down from the press that stopped the song; letting the keyboard go stands in
    // for its release.
    b.app.onWindowKeysReleased();
    EXPECT_TRUE(b.app.onWindowKey(KeyCode::Right, true, false));
    EXPECT_EQ(playerState(), MediaPlayer::Playing)
        << "its release went elsewhere: the next press runs";
}

}  // namespace
}  // namespace melodane
