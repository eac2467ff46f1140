// The diagnostics log: one line for each failure the program survives, nothing while it is off,
// and no byte of a file name that could act on a terminal.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/log.h"
#include "tests/fake/fake_platform.h"

namespace melodane {
namespace {

using platform::KeyCode;

// One case of the table: two steps around the window's creation, and the complete output expected,
// in order. Unexpected extra lines fail the case as well.
struct Failure {
    const char* what;
    std::function<void(fake::FakeBackend&)> before;  // before the window is created
    std::function<void(fake::FakeBackend&)> then;    // after
    std::vector<std::string> lines;
};

// Goes through the list and the button as an operator would, so a failure comes up on the app's
// own path.
void playRow(fake::FakeBackend& b, int row) {
    b.list.setCurrentRow(row);
    b.app.onClicked(Name::playStopButton);
}

// Built on the first call and shared by the tests that run it with the log on and off. The steps
// capture nothing and work only on the backend handed to them, so no case affects another.
const std::vector<Failure>& failures() {
    static const std::vector<Failure> table{
        {"a song that does not open",
         [](fake::FakeBackend& b) { b.files.addFile("/music", "broken.mp3"); },
         [](fake::FakeBackend& b) { playRow(b, 1); },
         {"melodane: cannot open: /music/broken.mp3: cannot be decoded"}},
        {"a file name with control characters",
         [](fake::FakeBackend& b) { b.files.addFile("/music", "b\x1b[2J\n.mp3"); },
         [](fake::FakeBackend& b) { playRow(b, 1); },
         {"melodane: cannot open: /music/b\\x1b[2J\\x0a.mp3: cannot be decoded"}},
        {"no sound output at the play",
         [](fake::FakeBackend&) {},
         [](fake::FakeBackend& b) {
             // Lost before the play, so the song never starts and the line says "no sound output";
             // the next case loses the device in mid-song and gets "sound output lost".
             b.loseDevice();
             playRow(b, 0);
         },
         {"melodane: no sound output: /music/a.mp3: no sound server"}},
        {"the output lost while a song plays, and back",
         [](fake::FakeBackend&) {},
         [](fake::FakeBackend& b) {
             playRow(b, 0);
             // One second into a song of five, so the loss falls in the middle of the play.
             b.advance(1'000);
             b.loseDevice();
             b.regainDevice();
         },
         {"melodane: sound output lost: /music/a.mp3: no sound server",
          "melodane: sound output back: /music/a.mp3"}},
        {"a file failing while it plays",
         [](fake::FakeBackend&) {},
         [](fake::FakeBackend& b) {
             playRow(b, 0);
             b.advance(1'000);
             // The reason is the same as for a song that does not open, but the song was already
             // playing, so the line has to begin differently.
             b.failPlayingFile();
         },
         {"melodane: file failed while playing: /music/a.mp3: cannot be decoded"}},
        {"the chosen output not there",
         [](fake::FakeBackend& b) {
             // Has to be there before creation, because the output is chosen then: the line is
             // expected although nothing is played.
             b.files.addFile("/music", "sysmp3.ini", "[Melodane]\r\nOutput=USB Audio\r\n");
             b.player.setOutputs({"Speakers"});
         },
         [](fake::FakeBackend&) {},
         {"melodane: output not found, playing on the default: USB Audio"}},
        {"a new settings file not written",
         [](fake::FakeBackend& b) { b.files.failWrites(true); },
         [](fake::FakeBackend&) {},
         {"melodane: settings not written: /music/sysmp3.ini"}},
        {"the operator's settings not written",
         [](fake::FakeBackend&) {},
         [](fake::FakeBackend& b) {
             // Made read-only only after creation, which writes a new settings file itself and
             // would otherwise add a line of its own.
             b.files.makeReadOnly("/music/sysmp3.ini");
             b.app.run(Operation::OpenSettings);
             b.app.onSettingsAccepted(b.app.settings());
         },
         {"melodane: settings not written: /music/sysmp3.ini: Read-only file system"}},
        {"a play mode not written",
         [](fake::FakeBackend&) {},
         [](fake::FakeBackend& b) {
             b.files.makeReadOnly("/music/sysmp3.ini");
             // The play mode belongs to a song, so a row must be chosen first; the line names that
             // song, a.mp3, after the settings file.
             b.list.setCurrentRow(0);
             b.app.onMenuSelected(Name::manualPlayItem);
         },
         {"melodane: play mode not written: /music/sysmp3.ini: a.mp3: Read-only file system"}},
        {"a key another program holds",
         [](fake::FakeBackend& b) { b.hotKeys.holdElsewhere(KeyCode::Left); },
         [](fake::FakeBackend&) {},
         {"melodane: hot key not registered: Left: held by another program"}},
    };
    return table;
}

// The lines the failure wrote, over a folder with a.mp3.
std::vector<std::string> linesOf(const Failure& f, bool logOn) {
    // The order matters: the log is turned on before creation, which can fail too, and a.mp3 is
    // added before the case's own step. A song added by that step sorts after it and becomes row
    // 1.
    fake::FakeBackend b;
    if (logOn) b.log.turnOn();
    b.addSong("a.mp3", 5'000);
    f.before(b);
    b.create();
    f.then(b);
    return b.log.lines();
}

TEST(Log, EachFailureIsOneLineWithItsNameAndReason) {
    for (const Failure& f : failures()) EXPECT_EQ(linesOf(f, true), f.lines) << f.what;
}

// Runs the same failures, so the switch is the only difference from the test above.
TEST(Log, NothingIsWrittenWhileTheLogIsOff) {
    for (const Failure& f : failures()) {
        EXPECT_EQ(linesOf(f, false), std::vector<std::string>{}) << f.what;
    }
}

TEST(Log, APlayThatWorksAndASavedMarkWriteNothing) {
    fake::FakeBackend b;
    b.log.turnOn();
    b.addSong("a.mp3", 5'000);
    b.addSong("b.mp3", 5'000);
    b.create();
    playRow(b, 0);
    // Six seconds take the five-second song past its end, so a normal finish is covered as well as
    // a start.
    b.advance(6'000);
    b.list.setCurrentRow(1);
    b.app.onMenuSelected(Name::manualPlayItem);
    b.app.onClicked(Name::playStopButton);
    EXPECT_EQ(b.log.lines(), std::vector<std::string>{});
}

TEST(Log, OnlyTheValueOneTurnsItOn) {
    // The comparison is with the whole value: "11" and "1 " begin with a 1 and still leave the log
    // off. A null pointer stands for a variable that is not set.
    const struct {
        const char* value;
        bool on;
    } cases[] = {{nullptr, false}, {"1", true},   {"", false},  {"0", false},
                 {"yes", false},   {"11", false}, {"1 ", false}};
    for (const auto& c : cases) {
        // Streaming a null char pointer is undefined, so the message replaces it.
        EXPECT_EQ(platform::logWanted(c.value), c.on) << (c.value ? c.value : "(unset)");
    }
}

// Well-formed UTF-8 passes unless it is a control character; whatever else is found is written
// byte by byte as \xNN. So U+009B, the bytes c2 9b, becomes \xc2\x9b, while U+00A0, just past the
// C1 range, stays. A backslash is not escaped, so a line cannot always be turned back into the
// exact name.
TEST(Log, NamesAreEscapedWhereTheyCouldActOnATerminal) {
    const struct {
        const char* what;
        // A std::string and not a char pointer, because the last case has a NUL inside and needs
        // its length of 3.
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "01 Einzug.mp3", "01 Einzug.mp3"},
        {"UTF-8 as it is", "谢幕 Émile.mp3", "谢幕 Émile.mp3"},
        {"a backslash as it is", "C:\\Musik\\a.mp3", "C:\\Musik\\a.mp3"},
        {"line breaks and tabs", "a\r\n\tb", "a\\x0d\\x0a\\x09b"},
        {"escape and DEL", "\x1b]0;x\x07\x7f", "\\x1b]0;x\\x07\\x7f"},
        {"a C1 control (CSI)",
         "a\xc2\x9b"
         "31m",
         "a\\xc2\\x9b31m"},
        {"U+00A0 is no control", "a\xc2\xa0z", "a\xc2\xa0z"},
        {"a byte that is no UTF-8", "a\xff.mp3", "a\\xff.mp3"},
        {"a sequence cut short", "\xe4\xb8", "\\xe4\\xb8"},
        {"an overlong form", "\xc0\xaf", "\\xc0\\xaf"},
        {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"a NUL inside", std::string("a\0b", 3), "a\\x00b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::escapedForLog(c.in), c.out) << c.what;
    }
}

TEST(Log, ALineLeavesOutWhatItDoesNotKnow) {
    EXPECT_EQ(platform::logLine("sound output back", "/m/a.mp3", ""),
              "melodane: sound output back: /m/a.mp3");
    // Both the name and the reason are escaped by logLine itself, so callers pass them raw: the
    // line break becomes \x0a and the escape byte \x1b.
    EXPECT_EQ(platform::logLine("cannot open", "/m/a\n.mp3", "bad\x1b"),
              "melodane: cannot open: /m/a\\x0a.mp3: bad\\x1b");
    EXPECT_EQ(platform::logLine("no sound output", "", "Connection refused"),
              "melodane: no sound output: Connection refused");
}

}  // namespace
}  // namespace melodane
