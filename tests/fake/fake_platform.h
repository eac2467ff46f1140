// A stateful, deterministic backend for the tests: it records what the logic set and lets a
// test raise events through the same entry points as a real backend.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "platform/collator.h"
#include "platform/ini/ini_file_store.h"
#include "platform/platform.h"
#include "window/layout.h"
#include "window/progress_values.h"
#include "window/tick_timer.h"

namespace melodane::fake {

// Code-point order, ASCII letters folded: the order the unit tests expect on every machine.
class CodePointCollator final : public platform::Collator {
public:
    std::string sortKey(std::string_view utf8) const override;
};

class FakeListView final : public platform::ListView {
public:
    // Orders the rows by another collator from now on, a real one for the contract tests.
    void useCollator(const platform::Collator& collator) { collator_ = &collator; }
    int rowCount() const override { return static_cast<int>(rows_.size()); }
    int insertRow(int position, const std::string& caption) override;
    std::string cell(int row, int column) const override;
    void setCell(int row, int column, const std::string& text) override;
    int currentRow() const override { return selected_; }
    void setCurrentRow(int row) override;
    void ensureVisible(int row) override;
    void setFocus() override { focused_ = true; }

    bool hasExistingRow(int row) const { return row >= 0 && row < rowCount(); }
    std::optional<int> lastEnsuredVisible() const { return lastVisible_; }
    bool focused() const { return focused_; }
    void clearFocus() { focused_ = false; }
    std::vector<std::string> column(int column) const;
    // Raised whenever the selected row changes, as the real lists report it.
    std::function<void()> onSelectionChanged;

private:
    const platform::Collator& collator() const { return collator_ ? *collator_ : codePoint_; }

    std::vector<std::array<std::string, 3>> rows_;
    std::vector<std::string> keys_;  // naturalKey of each row's name
    CodePointCollator codePoint_;
    const platform::Collator* collator_ = nullptr;
    int selected_ = -1;
    std::optional<int> lastVisible_;
    bool focused_ = false;
};

class FakeLabel final : public platform::Label {
public:
    explicit FakeLabel(std::string text = {}) : text_(std::move(text)) {}
    std::string text() const override { return text_; }
    void setText(const std::string& text) override { text_ = text, history_.push_back(text); }
    const std::vector<std::string>& history() const { return history_; }

private:
    std::string text_;
    std::vector<std::string> history_;
};

class FakeButton final : public platform::Button {
public:
    explicit FakeButton(std::string caption) : caption_(std::move(caption)) {}
    std::string caption() const override { return caption_; }
    void setCaption(const std::string& caption) override { caption_ = caption; }

private:
    std::string caption_;
};

class FakeProgressBar final : public platform::ProgressBar {
public:
    explicit FakeProgressBar(int maximum) : values_(maximum) {}
    int maximum() const override { return values_.maximum(); }
    void setMaximum(int maximum) override { values_.setMaximum(maximum); }
    int position() const override { return values_.position(); }
    void setPosition(int position) override { values_.setPosition(position); }

private:
    ProgressValues values_;
};

class FakeTimer final : public platform::Timer {
public:
    int interval() const override { return rule_.interval(); }
    void setInterval(int milliseconds) override;
    bool running() const { return rule_.running(); }
    // How often a fresh period was started: a re-arm with the same interval starts none.
    int periodsStarted() const { return periodsStarted_; }
    // Lets `milliseconds` of virtual time pass; the number of ticks that fell due.
    int elapse(long long milliseconds);
    // Milliseconds until the next tick is due; only while running.
    long long untilTick() const { return (rule_.dueUs() - nowUs_) / 1000; }

private:
    int periodsStarted_ = 0;
    long long nowUs_ = 0;  // the timer's own virtual time
    TickTimer rule_;
};

class FakePopupMenu final : public platform::PopupMenu {
public:
    bool isChecked(Name item) const override { return checked_.count(item) != 0; }
    void setChecked(Name item, bool checked) override;
    bool isEnabled(Name item) const override { return greyed_.count(item) == 0; }
    void setEnabled(Name item, bool enabled) override {
        if (enabled) {
            greyed_.erase(item);
        } else {
            greyed_.insert(item);
        }
    }
    void popupAtCursor() override { ++popups_; }
    int popups() const { return popups_; }

private:
    std::set<Name> checked_;
    std::set<Name> greyed_;
    int popups_ = 0;
};

class FakeWindow final : public platform::Window {
public:
    explicit FakeWindow(std::string title = {}) : title_(std::move(title)) {}
    std::string title() const override { return title_; }
    void setTitle(const std::string& title) override { title_ = title; }
    void setToolTip(const std::string& text) override { toolTip_ = text; }
    const std::string& toolTip() const { return toolTip_; }
    bool processPendingMessages() override;
    void openSettingsDialog() override { ++settingsDialogs_; }
    // How often the settings dialog was opened.
    int settingsDialogs() const { return settingsDialogs_; }
    // Runs inside every processPendingMessages call, as queued window messages would.
    std::function<void()> onPump;
    void requestClose() { closeRequested_ = true; }
    bool closeRequested() const { return closeRequested_; }
    int pumps() const { return pumps_; }

private:
    std::string title_;
    std::string toolTip_;
    bool closeRequested_ = false;
    int pumps_ = 0;
    int settingsDialogs_ = 0;
};

// A media player that follows the player table exactly, driven by scripted files.
// The analyses as the test gives them; each asked order is kept.
class FakeSongAnalyses final : public platform::SongAnalyses {
public:
    void analyse(const std::vector<std::string>& paths) override { asked.push_back(paths); }
    std::optional<platform::SongAnalysis> result(const std::string& path) override {
        const auto it = known.find(path);
        if (it == known.end()) return std::nullopt;
        return it->second;
    }
    Progress progress() override {
        Progress p;
        if (asked.empty()) return p;
        p.total = static_cast<int>(asked.back().size());
        for (const auto& path : asked.back()) p.done += known.contains(path) ? 1 : 0;
        return p;
    }
    std::map<std::string, platform::SongAnalysis> known;
    std::vector<std::vector<std::string>> asked;
};

// The show check's window: what it shows, and how often it was shown.
class FakeShowCheckWindow final : public platform::ShowCheckWindow {
public:
    bool isOpen() const override { return open_; }
    void show(const std::vector<std::string>& lines) override {
        open_ = true;
        lines_ = lines;
        ++shows_;
    }
    // The user closes it.
    void close() { open_ = false; }
    const std::vector<std::string>& lines() const { return lines_; }
    int shows() const { return shows_; }

private:
    bool open_ = false;
    std::vector<std::string> lines_;
    int shows_ = 0;
};

class FakeMediaPlayer final : public platform::MediaPlayer {
public:
    // A file the player can open and play; its length in milliseconds.
    void addMedia(const std::string& path, long long lengthMs) { media_[path] = lengthMs; }
    // The player reads this file's length as `reportedMs`, as an estimate can, while the file
    // still plays its whole length.
    void misreadLength(const std::string& path, long long reportedMs) {
        reported_[path] = reportedMs;
    }
    // The walk of the open file has found its true length: a misread one is set right. True
    // when lengthSeconds() changed, which is when the player reports it.
    bool findLength();
    // The playing file fails (a read error, cut short): it is closed as after a failed open.
    // True when a file was playing or paused, which is when the player reports it.
    bool fail();
    // Lets the open file play `ms` further; reaching its end leaves it stopped (state 2). True
    // when this reached the end of a file that was playing.
    bool advance(long long ms);
    // Milliseconds until the playing file reaches its end; nothing while it does not play on.
    std::optional<long long> untilEnd() const;
    // The open file plays to its end.
    void finish();
    // The sound output. Without one an open fails with NoDevice; losing it stalls the playing
    // file, which goes on where it was once the output is back. True when problem() changed
    // while a file is open, which is when the player reports it.
    bool setDeviceAvailable(bool available);
    // Milliseconds until a fade begun by fadeOut() has played its last sample; nothing while no
    // fade plays on.
    std::optional<long long> untilFadeEnd() const;
    // The fade that fadeOut() began, in milliseconds; nothing once another command ended it or
    // it played out.
    std::optional<int> fadeMs() const { return fadeMs_; }
    // The fade has played out; true when one was playing.
    bool endFade() { return std::exchange(fadeMs_, std::nullopt).has_value(); }
    // fadeOut() fails, as on a player that cannot fade.
    void refuseFades() { refuseFades_ = true; }
    // The outputs the system shows; setOutput's choice.
    void setOutputs(std::vector<std::string> names) { outputs_ = std::move(names); }
    const std::string& chosenOutput() const { return chosenOutput_; }
    // A path's length as the player would take it: 0 for a file it cannot open.
    long long mediaLengthMs(const std::string& path) const {
        if (const auto misread = reported_.find(path); misread != reported_.end()) {
            return misread->second;
        }
        const auto it = media_.find(path);
        return it == media_.end() ? 0 : it->second;
    }
    std::string openPath() const { return openPath_; }
    long long positionMs() const { return positionMs_; }
    bool pauseFlag() const { return pauseFlag_; }
    int opens() const { return opens_; }
    // The levelling the open file plays with, fixed at its open.
    double songGainDb() const { return openGainDb_; }

    bool open(const std::string& path) override;
    bool play(long long fromMs) override;
    bool pauseToggle() override;
    bool stop() override;
    State state() override { return state_; }
    int lengthSeconds() override;
    Problem problem() const override { return problem_; }
    std::string failureReason() const override;
    bool fadeOut(int ms) override;
    void setSongGainDb(double db) override { nextGainDb_ = db; }
    std::vector<std::string> outputs() override { return outputs_; }
    void setOutput(const std::string& name) override { chosenOutput_ = name; }
    void setFadeCurve(FadeCurve curve) override { fadeCurve_ = curve; }
    void setLevel(double db) override { levelDb_ = db; }
    void setDip(bool on, double db, int ms) override { dip_ = Dip{on, db, ms}; }
    std::optional<Meter> meter() const override {
        if (state_ != Playing || !device_) return std::nullopt;
        return meter_;
    }

    FadeCurve fadeCurve() const { return fadeCurve_; }
    double levelDb() const { return levelDb_; }
    // The last setDip.
    struct Dip {
        bool on = false;
        double db = 0;
        int ms = 0;
        bool operator==(const Dip&) const = default;
    };
    const Dip& dip() const { return dip_; }
    // What meter() reads while a song plays.
    void setMeter(Meter m) { meter_ = m; }

private:
    long long lengthOfOpen() const { return media_.at(openPath_); }

    std::map<std::string, long long> media_;
    std::map<std::string, long long> reported_;
    std::string openPath_;
    bool isOpen_ = false;
    State state_ = Other;
    long long positionMs_ = 0;
    bool pauseFlag_ = false;
    int opens_ = 0;
    double nextGainDb_ = 0.0;
    double openGainDb_ = 0.0;
    Problem problem_ = Problem::None;
    bool device_ = true;
    std::optional<int> fadeMs_;
    bool refuseFades_ = false;
    long long fadeEndMs_ = 0;  // the position at which the fade has played out
    std::vector<std::string> outputs_;
    std::string chosenOutput_;
    FadeCurve fadeCurve_ = FadeCurve::Even;
    double levelDb_ = 0;
    Dip dip_;
    Meter meter_;
};

// The large display: what the logic showed last, and how often it wrote it.
class FakeDisplayWindow final : public platform::DisplayWindow {
public:
    bool isOpen() const override { return open_; }
    void open() override { open_ = true; }
    void close() override { open_ = false; }
    void show(const platform::DisplayContent& content) override {
        shown_ = content;
        history_.push_back(content);
    }
    const platform::DisplayContent& shown() const { return shown_; }
    int shows() const { return static_cast<int>(history_.size()); }
    // Everything shown, in order.
    const std::vector<platform::DisplayContent>& history() const { return history_; }
    // The user closes it, as its close button does: the window goes, then the App hears of it.
    void closeByUser(App& app) {
        open_ = false;
        app.onDisplayClosed();
    }

private:
    bool open_ = false;
    platform::DisplayContent shown_;
    std::vector<platform::DisplayContent> history_;
};

// The lengths the player takes from its media table. Answers at once, or, once deferred,
// keeps the paths asked for until a test lets them be read.
class FakeSongLengths final : public platform::SongLengths {
public:
    explicit FakeSongLengths(const FakeMediaPlayer& player) : player_(player) {}
    std::optional<long long> lengthMs(const std::string& path) override;
    void defer(bool deferred) { deferred_ = deferred; }
    // Reads every path asked for meanwhile, then raises the App's event, as the backend does.
    void deliver(App& app);
    const std::set<std::string>& pending() const { return pending_; }

private:
    const FakeMediaPlayer& player_;
    bool deferred_ = false;
    std::set<std::string> pending_;
    std::map<std::string, long long> known_;
};

// Virtual time: it moves only when a test lets it.
class FakeClock final : public platform::Clock {
public:
    long long nowMs() const override { return nowMs_ += stepPerReading_; }
    void advance(long long ms) { nowMs_ += ms; }
    // Every reading lets this much time pass first, as work that takes time would.
    void setStepPerReading(long long ms) { stepPerReading_ = ms; }

private:
    mutable long long nowMs_ = 0;
    long long stepPerReading_ = 0;
};

// An in-memory file tree. Paths are plain strings: folder + separator + name.
class FakeFileSystem final : public platform::FileSystem {
public:
    FakeFileSystem(std::string runDirectory, std::string separator)
        : runDirectory_(std::move(runDirectory)), separator_(std::move(separator)) {}

    // Adds a file to a folder's listing, in the order the search will return it.
    void addFile(const std::string& folder, const std::string& name, std::string bytes = {});
    void addFolder(const std::string& folder, const std::string& name);
    // Makes the search of a folder also return "." and "..", as a real directory search does.
    void addDotEntries(const std::string& folder);
    // Every write fails from now on, as on a read-only folder.
    void failWrites(bool fail) { failWrites_ = fail; }
    // The file keeps its bytes, and the settings store can no longer replace it.
    void makeReadOnly(const std::string& path, bool readOnly = true) {
        if (readOnly) {
            readOnly_.insert(path);
        } else {
            readOnly_.erase(path);
        }
    }
    // The file exists, but opening it fails, as for a file without read permission.
    void makeUnreadable(const std::string& path) { unreadable_.insert(path); }
    bool readOnly(const std::string& path) const { return readOnly_.count(path) != 0; }
    bool isFolder(const std::string& path) const;
    bool unreadable(const std::string& path) const { return unreadable_.count(path) != 0; }
    void removeFile(const std::string& path);
    // The bare names of the files in a folder (which ends in the separator).
    std::vector<std::string> namesIn(const std::string& folder) const;
    std::optional<std::string> contents(const std::string& path) const;
    int writes() const { return writes_; }

    std::string runDirectory() const override { return runDirectory_; }
    std::string separator() const override { return separator_; }
    bool fileExists(const std::string& path) const override;
    std::unique_ptr<platform::FileSearch> find(const std::string& folder,
                                               const std::string& pattern) const override;
    bool writeFile(const std::string& path, const std::string& bytes) override;

private:
    struct Entry {
        std::string name;
        bool folder;
    };
    std::string folderKey(std::string folder) const;

    std::string runDirectory_;
    std::string separator_;
    std::map<std::string, std::vector<Entry>> listings_;
    std::map<std::string, std::string> files_;
    std::set<std::string> readOnly_;
    std::set<std::string> unreadable_;
    bool failWrites_ = false;
    int writes_ = 0;
};

// The fake file system as the shared settings store reaches a file: a write goes to a new file
// that replaces the old one whole when it is committed.
class FakeFileAccess final : public ini::FileAccess {
public:
    explicit FakeFileAccess(FakeFileSystem& files) : files_(files) {}
    Opened open(const std::string& path, std::unique_ptr<platform::ByteSource>& source) override;
    std::unique_ptr<ini::PendingFile> create(const std::string& path) override;
    void removeLeftovers(const std::string& path) override;
    void clearSystemError() override { error_.clear(); }
    std::string systemError() const override { return error_; }

private:
    FakeFileSystem& files_;
    std::string error_;
};

// The settings service on the fake file system's bytes: the shared store of the backends, with
// ISO 8859-1 as its legacy code page and UTF-8 for files that are ASCII so far, as on Linux.
class FakeSettingsStore final : public ini::OwningFileStore<FakeFileAccess, ini::Latin1CodePage> {
public:
    explicit FakeSettingsStore(FakeFileSystem& files)
        : OwningFileStore(ini::Encoding::Utf8, files) {}
    std::vector<platform::SettingsEntry> readSection(const std::string& file,
                                                     const std::string& section) override {
        ++sectionReads_;
        return OwningFileStore::readSection(file, section);
    }
    std::optional<std::vector<platform::SettingsEntry>> readSectionFor(
        const std::string& file, const std::string& section,
        const platform::KnownNames& names) override {
        ++sectionReads_;
        return OwningFileStore::readSectionFor(file, section, names);
    }
    int sectionReads() const { return sectionReads_; }

private:
    int sectionReads_ = 0;
};

class FakeHotKeyService final : public platform::HotKeyService {
public:
    // A key another program holds: its registration fails.
    void holdElsewhere(platform::Key key) { heldElsewhere_.insert(key); }
    // A desktop without system-wide keys: every registration fails.
    void makeUnavailable() { available_ = false; }
    bool available() const override { return available_; }
    bool registerKey(int id, platform::Key key) override;
    std::string failureReason() const override {
        return available_ ? "held by another program" : "no system-wide keys";
    }
    void unregisterKey(int id) override {
        registered_.erase(id);
        forgetRepeats(id);
    }
    // The key registered under `id` runs again on each repeat while held.
    bool repeatsHeld(int id) const { return repeats(id); }
    // The registered keys by id.
    const std::map<int, platform::Key>& registered() const { return registered_; }
    std::vector<int> attempts() const { return attempts_; }
    // Runs at every registration, before it is decided.
    std::function<void()> onRegister;

private:
    bool available_ = true;
    std::set<platform::Key> heldElsewhere_;
    std::map<int, platform::Key> registered_;
    std::vector<int> attempts_;
};

// The log as the user would read it: the lines, once it is on.
class FakeLog final : public platform::Log {
public:
    bool enabled() const override { return enabled_; }
    void writeLine(const std::string& line) override { lines_.push_back(line); }
    void turnOn() { enabled_ = true; }
    const std::vector<std::string>& lines() const { return lines_; }

private:
    bool enabled_ = false;
    std::vector<std::string> lines_;
};

inline std::string captionOf(Name control) { return std::string(controlLayout(control).caption); }

// The whole backend with the App on top, as a real backend's entry point would set it up.
struct FakeBackend {
    explicit FakeBackend(std::string runDirectory = "/music", std::string separator = "/");

    // The window's life: create it (runs the creation sequence), then close it.
    void create();
    void close();
    // Lets `ms` of virtual time pass, event by event: at each instant the clock moves, the
    // player plays on and reports the end of its file (App::onSongEnded), then the timer ticks
    // if a period of it ran out. The number of ticks delivered.
    int advance(long long ms);
    // One second passes; true when the timer ticked in it.
    bool tick();
    // Ticks until the timer stops or `limit` ticks have come; returns the number delivered.
    int tickWhileRunning(int limit);
    // A press of an arrow key, delivered with its registered id the way the hot-key service does.
    void pressKey(platform::Key key);
    void addSong(const std::string& name, long long lengthMs);
    std::string pathOf(const std::string& name) const;
    // The sound output goes away or comes back, reported as the player reports it.
    void loseDevice();
    void regainDevice();
    // The player has walked the open file for its length; the playing file fails. Each
    // reported as the player reports it.
    void findLength();
    void failPlayingFile();
    // False: the player only stops at the end of a file and never reports it, as a player
    // without end notifications does.
    bool reportsSongEnd = true;

    FakeWindow window{std::string(mainWindowLayout().initialTitle)};
    FakeListView list;
    FakeButton playStopButton{captionOf(Name::playStopButton)};
    FakeButton pauseButton{captionOf(Name::pauseButton)};
    FakeButton nextButton{captionOf(Name::nextButton)};
    FakeButton previousButton{captionOf(Name::previousButton)};
    FakeLabel label{captionOf(Name::statusLabel)};
    FakeProgressBar progressBar{controlLayout(Name::progressBar).rangeMax};
    FakeTimer tickTimer;
    FakePopupMenu menu;
    FakeMediaPlayer player;
    FakeFileSystem files;
    FakeSettingsStore settings{files};
    FakeHotKeyService hotKeys;
    FakeClock clock;
    FakeDisplayWindow display;
    FakeSongLengths songLengths{player};
    FakeSongAnalyses analyses;
    FakeShowCheckWindow showCheck;
    FakeLog log;
    platform::Platform platform{window,      list,           playStopButton, pauseButton,
                                nextButton,  previousButton, label,          progressBar,
                                tickTimer,   menu,           player,         files,
                                settings,    hotKeys,        clock,          display,
                                songLengths, analyses,       showCheck,      log};
    App app{platform};
    bool destroyed = false;
};

}  // namespace melodane::fake
