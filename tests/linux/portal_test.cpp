// The Wayland hot keys against the fake desktop portal (fake_portal.py) on a private session
// bus: what is asked of the portal, which key each signal reaches, refusals, and the session
// closed at the end; then the whole program driven by the portal's signals.
#include <gtest/gtest.h>

#include <QDBusInterface>
#include <QDBusReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <functional>

#include "platform/linux/linux_backend.h"
#include "platform/linux/portal_hot_keys.h"
#include "tests/linux/linux_contract_backend.h"
#include "tests/linux/linux_test_support.h"

namespace melodane::linux_backend {
namespace {

using testing::fixture;
using testing::runEventLoop;
using testing::TempFolders;
using testing::writeRaw;

// The fake's control interface and its record of the calls it got.
class FakePortal {
public:
    // Without a connection argument QDBusInterface uses the session bus, so the fake must be
    // running there before a test starts.
    FakePortal()
        : control_(QStringLiteral("org.freedesktop.portal.Desktop"),
                   QStringLiteral("/org/melodane/FakePortal"),
                   QStringLiteral("org.melodane.FakePortal")) {}

    void refuse(const QStringList& ids) { control_.call(QStringLiteral("Refuse"), ids); }
    void deny() { control_.call(QStringLiteral("Deny"), true); }
    void press(const QString& id) { control_.call(QStringLiteral("Press"), id); }
    void activate(const QString& id) { control_.call(QStringLiteral("Activate"), id); }
    void deactivate(const QString& id) { control_.call(QStringLiteral("Deactivate"), id); }

    // The calls of one method, in order; every call when `method` is empty.
    std::vector<QJsonObject> calls(const QString& method = {}) {
        // A blocking call: the text is the fake's record up to now, one JSON object to a line. If
        // the call fails, the reply's value is an empty string and the result an empty vector.
        const QDBusReply<QString> log = control_.call(QStringLiteral("Log"));
        std::vector<QJsonObject> found;
        for (const QString& line : log.value().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QJsonObject call = QJsonDocument::fromJson(line.toUtf8()).object();
            if (method.isEmpty() || call.value(QStringLiteral("call")).toString() == method) {
                found.push_back(call);
            }
        }
        return found;
    }
    size_t count(const QString& method) { return calls(method).size(); }

private:
    QDBusInterface control_;
};

// Runs the event loop until `done` holds or ~5 s have passed.
bool eventually(const std::function<bool()>& done) {
    for (int i = 0; i < 100 && !done(); ++i) runEventLoop(50);
    // Asked once more, because the condition may have come true during the last of the 100 runs of
    // 50 ms.
    return done();
}

// Every test talks to the same fake, whose record goes on growing from test to test. The leading
// "::" is needed: inside linux_backend a plain "testing" finds the namespace of this project's own
// helpers, not GoogleTest's.
class PortalKeys : public ::testing::Test {
protected:
    void SetUp() override { skipCalls_ = portal_.calls().size(); }  // the earlier tests' calls
    std::vector<QJsonObject> newCalls(const QString& method) {
        auto all = portal_.calls();
        std::vector<QJsonObject> found;
        // With 7 calls recorded before the test, reading starts at index 7, the first call of this
        // test.
        for (size_t i = skipCalls_; i < all.size(); ++i) {
            if (all[i].value(QStringLiteral("call")).toString() == method) found.push_back(all[i]);
        }
        return found;
    }
    FakePortal portal_;
    size_t skipCalls_ = 0;
};

// One session is followed from its first request to its close. The steps build on each other: each
// leaves the registered ids and an emptied `pressed` for the next.
TEST_F(PortalKeys, BindsTheFourArrowsOnceAndEachSignalReachesItsId) {
    // Declared outside the block so that it outlives `keys`, whose handler refers to it.
    std::vector<int> pressed;
    {
        PortalHotKeys keys;
        ASSERT_TRUE(keys.available());
        keys.onPressed = [&](int id) { pressed.push_back(id); };
        for (const auto& [id, key] : {std::pair{33001, KeyCode::Right},
                                      {33002, KeyCode::Left},
                                      {33003, KeyCode::Up},
                                      {33004, KeyCode::Down}}) {
            EXPECT_TRUE(keys.registerKey(id, key)) << id;
        }
        // Known to the portal by its desktop id before its first request.
        const auto all = portal_.calls();
        // This looks at the whole record, not only at this test's part, because the registration
        // has to precede every other request the fake has seen.
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.front().value("call").toString(), "Register");
        EXPECT_EQ(all.front().value("app_id").toString(), "org.melodane.Melodane");

        // The four registerKey calls have returned their answers by now, and together they may
        // have produced only one bind.
        const auto binds = newCalls(QStringLiteral("BindShortcuts"));
        ASSERT_EQ(binds.size(), 1u) << "one request for the whole set";
        ASSERT_EQ(newCalls(QStringLiteral("CreateSession")).size(), 1u);
        const QString session =
            newCalls(QStringLiteral("CreateSession")).front().value("session").toString();
        EXPECT_EQ(binds.front().value("session").toString(), session);
        const QJsonArray shortcuts = binds.front().value("shortcuts").toArray();
        ASSERT_EQ(shortcuts.size(), 4);
        const std::vector<std::pair<QString, QString>> expected = {{"play-stop", "Right"},
                                                                   {"pause-continue", "Left"},
                                                                   {"previous-song", "Up"},
                                                                   {"next-song", "Down"}};
        for (int i = 0; i < 4; ++i) {
            // A shortcut is recorded as a pair: its id at index 0 and its options, with trigger
            // and description, at index 1.
            const QJsonArray shortcut = shortcuts.at(i).toArray();
            EXPECT_EQ(shortcut.at(0).toString(), expected[i].first);
            EXPECT_EQ(shortcut.at(1).toObject().value("preferred_trigger").toString(),
                      expected[i].second);
            EXPECT_FALSE(shortcut.at(1).toObject().value("description").toString().isEmpty());
        }

        // The order differs from that of registration, so a mapping by position or by arrival
        // would fail: play-stop, next-song, pause-continue and previous-song must give 33001,
        // 33004, 33002 and 33003.
        portal_.press("play-stop");
        portal_.press("next-song");
        portal_.press("pause-continue");
        portal_.press("previous-song");
        EXPECT_TRUE(eventually([&] { return pressed.size() >= 4; }));
        EXPECT_EQ(pressed, (std::vector<int>{33001, 33004, 33002, 33003}));
        pressed.clear();

        // Held: the portal repeats Activated without a Deactivated between.
        portal_.activate("play-stop");
        portal_.activate("play-stop");
        portal_.activate("play-stop");
        // There is no condition to wait for when nothing more should come, so a fixed time is
        // given in which a wrong second call could arrive.
        runEventLoop(300);
        EXPECT_EQ(pressed, std::vector<int>{33001}) << "a held key runs once";
        portal_.deactivate("play-stop");
        // The Deactivated before this ends the hold. `pressed` still has the one entry from the
        // held key, so this press must bring it to two.
        portal_.press("play-stop");
        EXPECT_TRUE(eventually([&] { return pressed.size() >= 2; }));
        EXPECT_EQ(pressed, (std::vector<int>{33001, 33001})) << "released, it counts again";
        pressed.clear();

        portal_.press("no-such-shortcut");
        // Releasing one key of four leaves the session open, but its signal, which the portal can
        // still send, must no longer reach the handler.
        keys.unregisterKey(33004);
        portal_.press("next-song");
        runEventLoop(300);
        EXPECT_EQ(pressed, std::vector<int>{}) << "an unknown or released shortcut does nothing";
        // The same arrow comes back under a new id, 33005. It must attach to the shortcut already
        // bound, as a second bind in this session would show in the count below.
        EXPECT_TRUE(keys.registerKey(33005, KeyCode::Down))
            << "registered again in the same session";
        EXPECT_EQ(newCalls(QStringLiteral("BindShortcuts")).size(), 1u);
        // After these three only 33005 is left, and it alone has to hold the session open.
        for (int id : {33001, 33002, 33003}) keys.unregisterKey(id);
        EXPECT_TRUE(newCalls(QStringLiteral("Close")).empty()) << "a key is still registered";
        keys.unregisterKey(33005);
        const auto closes = newCalls(QStringLiteral("Close"));
        ASSERT_EQ(closes.size(), 1u) << "the last key released closes the session";
        EXPECT_EQ(closes.front().value("session").toString(), session);
    }
    // `keys` was destroyed at the end of the block. Its destructor must notice that the session is
    // already closed and send no second Close.
    EXPECT_EQ(newCalls(QStringLiteral("Close")).size(), 1u) << "closed once";
}

// The refusal is set before the first registerKey, because the bind and its answer happen during
// registration. Only the Up key may fail; the others in the same request stay usable.
TEST_F(PortalKeys, ARefusedShortcutIsAKeyThatCouldNotBeRegistered) {
    portal_.refuse({"previous-song"});
    std::vector<int> pressed;
    PortalHotKeys keys;
    keys.onPressed = [&](int id) { pressed.push_back(id); };
    EXPECT_TRUE(keys.registerKey(33001, KeyCode::Right));
    EXPECT_TRUE(keys.registerKey(33002, KeyCode::Left));
    EXPECT_FALSE(keys.registerKey(33003, KeyCode::Up));
    EXPECT_TRUE(keys.registerKey(33004, KeyCode::Down));
    // The refused shortcut is pressed first, so a call wrongly passed on would be in the list
    // beside 33004. The extra 200 ms below catch one that comes late.
    portal_.press("previous-song");
    portal_.press("next-song");
    EXPECT_TRUE(eventually([&] { return !pressed.empty(); }));
    runEventLoop(200);
    EXPECT_EQ(pressed, std::vector<int>{33004});
}

// The operator's refusal covers the whole set, so it has to be remembered: four registerKey calls
// all return false, yet there is one bind and one Close.
TEST_F(PortalKeys, ACancelledRequestRegistersNoKeyAndAsksOnce) {
    portal_.deny();
    PortalHotKeys keys;
    for (const auto& [id, key] : {std::pair{33001, KeyCode::Right},
                                  {33002, KeyCode::Left},
                                  {33003, KeyCode::Up},
                                  {33004, KeyCode::Down}}) {
        EXPECT_FALSE(keys.registerKey(id, key)) << id;
    }
    EXPECT_EQ(newCalls(QStringLiteral("BindShortcuts")).size(), 1u) << "not asked key by key";
    EXPECT_EQ(newCalls(QStringLiteral("Close")).size(), 1u) << "the useless session is closed";
}

TEST(PortalKeysWithoutPortal, AreUnavailable) {
    // No socket exists at this path. connectToBus does not throw then; it returns a connection
    // that is not connected, which is the state under test.
    const QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nowhere"));
    PortalHotKeys keys(nowhere);
    EXPECT_FALSE(keys.available());
    EXPECT_FALSE(keys.registerKey(33001, KeyCode::Right));
    // An id whose registration failed may still be released, so callers need not keep track of
    // which keys succeeded.
    keys.unregisterKey(33001);
    QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
}

// The Wayland names need the portal on the bus to be available. For the other platforms the result
// is still an object, one that refuses every key, so the callers here use it without a null check.
TEST(PortalKeysChoice, ByQtPlatform) {
    EXPECT_TRUE(hotKeysFor("wayland")->available());
    EXPECT_TRUE(hotKeysFor("wayland-egl")->available());
    for (const char* platform : {"offscreen", "minimal", "vnc"}) {
        auto keys = hotKeysFor(platform);
        EXPECT_FALSE(keys->available()) << platform;
        EXPECT_FALSE(keys->registerKey(33001, KeyCode::Right)) << platform;
    }
}

// The program on the portal: its creation binds the keys, the portal's signals run the
// commands of the ids 33001 to 33004, and closing the window closes the session.
TEST_F(PortalKeys, TheProgramRunsTheCommandsOfThePortalsSignals) {
    // Declared first and so destroyed last: the folder stays until the app and the backend that
    // use it are gone.
    TempFolders folders;
    const std::string dir = folders.make();
    // The leading digits fix the order in the list: "1 a.mp3" is row 0 and "2 b.mp3" is row 1,
    // which the row checks below rely on.
    std::filesystem::copy_file(fixture("tone3s.mp3"), dir + "/1 a.mp3");
    std::filesystem::copy_file(fixture("short1s.mp3"), dir + "/2 b.mp3");
    LinuxBackend backend(dir, std::make_unique<PortalHotKeys>());
    App app(backend.platform());
    MainWindow& window = backend.window();
    window.bind(&app);
    // Set before create(), which registers the keys, so that no signal can arrive without a
    // handler.
    backend.hotKeys().onPressed = [&app](int id) { app.onHotKey(id); };
    ASSERT_TRUE(window.create());
    EXPECT_EQ(app.hotKeys().idOf(Operation::PlayStop), 33001);
    EXPECT_EQ(app.hotKeys().idOf(Operation::NextSong), 33004);
    ASSERT_EQ(newCalls(QStringLiteral("BindShortcuts")).size(), 1u);
    // Takes the first push button among the window's children for the play button, so a button
    // placed ahead of it would break this test.
    QPushButton& play = *window.findChildren<QPushButton*>().front();

    window.songList().setCurrentRow(0);
    portal_.press("play-stop");
    // The button's text shows the state: "停止" (stop) while a song plays, "播放" (play) when none
    // does.
    EXPECT_TRUE(eventually([&] { return play.text().toStdString() == "停止"; }));
    EXPECT_EQ(window.songList().currentRow(), 0);
    // The two keys move the list's current row from 0 to 1 and back, while the play button's text
    // is left alone until the next press.
    portal_.press("next-song");
    EXPECT_TRUE(eventually([&] { return window.songList().currentRow() == 1; }));
    portal_.press("previous-song");
    EXPECT_TRUE(eventually([&] { return window.songList().currentRow() == 0; }));
    runEventLoop(600);  // past the guard against a double press
    portal_.press("play-stop");
    EXPECT_TRUE(eventually([&] { return play.text().toStdString() == "播放"; }));

    window.close();
    // Read without running the event loop first: the session has to be closed by the time
    // window.close() returns.
    const auto closes = newCalls(QStringLiteral("Close"));
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(closes.front().value("session").toString(),
              newCalls(QStringLiteral("CreateSession")).front().value("session").toString());
    // `app` is declared after `backend` and so is destroyed before it. The handler and the window
    // both refer to `app`, and clearing them here keeps the backend from reaching a dead object.
    backend.hotKeys().onPressed = nullptr;
    window.bind(nullptr);
}

// Modifiers come in the fixed order CTRL, ALT, SHIFT, LOGO, joined by "+", and the key's keysym
// name is last. Those names are case-sensitive and often differ from the KeyCode: Q gives "q",
// Enter gives "Return".
TEST(PortalTriggers, AreTheShortcutsFormatsModifiersAndKeysymNames) {
    using platform::kAlt;
    using platform::kCtrl;
    using platform::kShift;
    using platform::kWin;
    const std::pair<Key, const char*> cases[] = {
        {KeyCode::Right, "Right"},
        {KeyCode::F9, "F9"},
        {KeyCode::Q, "q"},
        {KeyCode::Digit0, "0"},
        {KeyCode::Numpad7, "KP_7"},
        {KeyCode::PageUp, "Page_Up"},
        {KeyCode::Enter, "Return"},
        {KeyCode::Space, "space"},
        {KeyCode::Backspace, "BackSpace"},
        {KeyCode::MediaPrevious, "XF86AudioPrev"},
        {Key(KeyCode::F24, kCtrl | kAlt | kShift | kWin), "CTRL+ALT+SHIFT+LOGO+F24"},
        {Key(KeyCode::End, kShift), "SHIFT+End"},
    };
    for (const auto& [key, trigger] : cases) EXPECT_EQ(portalTrigger(key), trigger) << trigger;
    // Goes through every code from 1 to kLastKeyCode, so a key without a trigger name is found
    // here and reported by its number.
    for (int c = 1; c <= platform::kLastKeyCode; ++c) {
        EXPECT_FALSE(portalTrigger(static_cast<KeyCode>(c)).isEmpty()) << c;
    }
}

// The keys of the settings file are the set the portal is asked for, each under its command's
// id, so that the desktop's own settings keep the operator's changes by command.
TEST_F(PortalKeys, TheProgramAsksForTheKeysOfItsSettings) {
    TempFolders folders;
    const std::string dir = folders.make();
    std::filesystem::copy_file(fixture("tone3s.mp3"), dir + "/1 a.mp3");
    // Written before the backend and the app exist, so that the settings are in place when
    // create() asks for the keys.
    writeRaw(dir + "/sysmp3.ini",
             "[MP3]\r\n[Melodane]\r\nKeyPlayStop=F9\r\nKeyNext=\r\nKeyFadeOut=Ctrl+End\r\n");
    LinuxBackend backend(dir, std::make_unique<PortalHotKeys>());
    App app(backend.platform());
    MainWindow& window = backend.window();
    window.bind(&app);
    backend.hotKeys().onPressed = [&app](int id) { app.onHotKey(id); };
    ASSERT_TRUE(window.create());
    const auto binds = newCalls(QStringLiteral("BindShortcuts"));
    ASSERT_EQ(binds.size(), 1u);
    const QJsonArray shortcuts = binds.front().value("shortcuts").toArray();
    // F9 replaces Right, and next-song is missing because KeyNext has no value. Left and Up are
    // not in the file and keep their defaults, while fade-out comes in with its own key: four
    // defaults, less one, plus one.
    const std::vector<std::pair<QString, QString>> expected = {{"play-stop", "F9"},
                                                               {"pause-continue", "Left"},
                                                               {"previous-song", "Up"},
                                                               {"fade-out", "CTRL+End"}};
    // Has to stop the test on a mismatch, since the loop below uses the same index for both lists.
    ASSERT_EQ(shortcuts.size(), static_cast<int>(expected.size()));
    for (int i = 0; i < shortcuts.size(); ++i) {
        const QJsonArray shortcut = shortcuts.at(i).toArray();
        EXPECT_EQ(shortcut.at(0).toString(), expected[static_cast<size_t>(i)].first);
        EXPECT_EQ(shortcut.at(1).toObject().value("preferred_trigger").toString(),
                  expected[static_cast<size_t>(i)].second);
    }
    QPushButton& play = *window.findChildren<QPushButton*>().front();
    // F9 is never typed: the portal reports the shortcut's id, so the command runs whatever key is
    // bound to it.
    portal_.press("play-stop");
    EXPECT_TRUE(eventually([&] { return play.text().toStdString() == "停止"; }));
    window.close();
    backend.hotKeys().onPressed = nullptr;
    window.bind(nullptr);
}

}  // namespace
}  // namespace melodane::linux_backend

namespace melodane::contract {
// Runs the shared contract cases on the portal backend, under the prefix "Portal". It stands in
// this namespace because GoogleTest wants the instantiation where the suite is defined, and here
// "testing" means GoogleTest's namespace again.
INSTANTIATE_TEST_SUITE_P(Portal, ContractTest,
                         testing::Values(BackendFactory(&linux_backend::makePortalBackend)));
}  // namespace melodane::contract
