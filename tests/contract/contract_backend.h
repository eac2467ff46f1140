// What a backend offers the contract tests: its real controls and services, plus the few
// hooks a test needs to set the scene (temporary folders, raw file bytes, a key held by another
// program). The same cases run against the fake and against each real backend.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/collator.h"
#include "platform/platform.h"

namespace melodane::contract {

// Real MP3 files of the fixture folder (tests/fixtures), as paths the player opens.
struct MediaFixtures {
    std::string tone3s;       // constant bit rate, 3.5 s: 3 whole seconds
    std::string vbrNoHeader;  // variable bit rate without an info header, 4.5 s: 4 whole seconds
    std::string short1s;      // 1.5 s, to play to its end
    std::string notMp3;       // a text file named .mp3
    std::string missing;      // a path where no file is
};

class Backend {
public:
    virtual ~Backend() = default;

    virtual platform::ListView& list() = 0;
    virtual platform::ProgressBar& progress() = 0;
    virtual platform::PopupMenu& menu() = 0;
    virtual platform::Label& label() = 0;
    virtual platform::Button& button() = 0;

    virtual platform::Timer& timer() = 0;
    // Runs the event loop for `milliseconds`; the number of timer ticks that came meanwhile.
    virtual int runFor(int milliseconds) = 0;
    // Runs the event loop until `ticks` timer ticks have come, giving up after `timeoutMs`; the
    // ticks that came. Slices shorter than any period the tests use: never one tick too many.
    int runUntilTicks(int ticks, int timeoutMs) {
        int seen = 0;
        for (int waited = 0; seen < ticks && waited < timeoutMs; waited += 50) seen += runFor(50);
        return seen;
    }

    // Runs the event loop while the player plays, giving up after `timeoutMs`; the time it ran,
    // in the same slices.
    int runWhilePlaying(int timeoutMs) {
        int waited = 0;
        for (; player().state() == platform::MediaPlayer::Playing && waited < timeoutMs;
             waited += 50) {
            runFor(50);
        }
        return waited;
    }
    // The window thread does other work for `milliseconds`: no event is taken meanwhile, so
    // what the player tells in that time waits in the queue until the loop runs again.
    virtual void holdWindowThread(int milliseconds) = 0;

    virtual platform::MediaPlayer& player() = 0;
    virtual MediaFixtures media() = 0;
    // How many end-of-song notices the player has raised so far (App::onSongEnded, as the
    // backend raises it); nothing where the backend cannot count them: those cases are skipped.
    virtual std::optional<int> songEndsSeen() { return std::nullopt; }

    virtual platform::SettingsStore& settings() = 0;
    virtual platform::FileSystem& files() = 0;
    // A new empty folder, without a trailing separator.
    virtual std::string makeFolder() = 0;
    virtual void writeRaw(const std::string& path, const std::string& bytes) = 0;
    virtual std::optional<std::string> readRaw(const std::string& path) = 0;
    virtual void makeSubfolder(const std::string& folder, const std::string& name) = 0;
    // The text in the backend's legacy code page; nothing when the code page cannot hold it.
    virtual std::optional<std::string> legacyBytes(const std::string& utf8) = 0;
    // The encoding a settings file takes while it holds only ASCII: UTF-8, or else the legacy
    // code page.
    virtual bool asciiFilesTakeUtf8() = 0;
    // The file becomes read-only, or writable again.
    virtual void setReadOnly(const std::string& path, bool readOnly) = 0;
    // The bare name of the new file that a write cut short by a kill left beside `file`, its
    // writer gone since.
    virtual std::string leftoverOfAGoneWriter(const std::string& file) = 0;

    // The backend's collator for a locale named as on Linux ("zh_CN"), as the song list takes it
    // for the user's locale; nothing where the backend orders by code point alone.
    virtual std::unique_ptr<platform::Collator> collator(const std::string& locale) = 0;

    virtual platform::HotKeyService& hotKeys() = 0;
    // Another program grabs the key, so that registering it fails. False where the backend
    // cannot arrange that; the test is then skipped.
    virtual bool holdKeyElsewhere(platform::Key key) = 0;
};

using BackendFactory = std::function<std::unique_ptr<Backend>()>;

}  // namespace melodane::contract
