/*
 * Turns window events, hot keys, media-control calls and player notices into work on playback,
 * song marks, the level, the large display and the settings. A command goes through run, which
 * performs it, writes a settled level and then refreshes the display and tells the now-playing
 * listener; player notices take a similar path without perform. While running_ is above zero the
 * display is left alone. creationSequence has to come first: it fills settings_, registers the
 * keys and records readyStatus_, by which refreshShowCheck later tells whether anything else has
 * been said.
 */
#include "app/app.h"

#include <algorithm>
#include <utility>

#include "app/show_check.h"
#include "hotkeys/key_names.h"
#include "playback/chain.h"
#include "songlist/folder_scan.h"
#include "songlist/play_modes.h"
#include "window/texts.h"

namespace melodane {

namespace {

// A button's caption that names a key: "播放(F9)", the bare text for none.
std::string withKey(std::string_view caption, Key key) {
    std::string out(caption);
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "(" + a temporary string.
    if (!key.none()) out.append("(").append(shownKeyName(key)).append(")");
    return out;
}

// A KeySet runs parallel to kKeyCommands, so the index of the command found is also that of its
// key. An operation without an entry gives the empty key, for which withKey leaves the caption
// bare.
Key keyOf(const KeySet& keys, Operation operation) {
    for (std::size_t i = 0; i < kKeyCommands.size(); ++i) {
        if (kKeyCommands[i].operation == operation) return keys[i];
    }
    return Key{};
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += ' ';
        out += part;
    }
    return out;
}

}  // namespace

void App::raise(Name source, Event event) {
    if (const auto operation = operationFor(source, event)) run(*operation);
}

void App::onHotKey(int id) {
    if (const auto operation = hotKeys_.dispatch(id)) run(*operation);
}

// The answer rests on the id, not on whether the command ran: an auto-repeat of a command's key
// runs nothing but is still reported as taken.
bool App::onWindowKey(Key key, bool down, bool autoRepeat) {
    const auto seen = hotKeys_.windowKey(key, down, autoRepeat);
    if (seen.runs) onHotKey(seen.id);
    return seen.id != 0;
}

namespace {

// Counts a handler while it runs.
class Running {
public:
    // A count rather than a flag lets handlers nest: an event raised inside an operation takes the
    // depth to 2, and its end brings it back to 1, not 0.
    explicit Running(int& depth) : depth_(depth) { ++depth_; }
    ~Running() { --depth_; }
    // A copy would count down twice for one count up.
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    int& depth_;
};

}  // namespace

void App::run(Operation operation) {
    {
        // The count must end before refreshDisplay, which does nothing while running_ is above
        // zero. For a command raised inside another the count is still 1 there, so the outer run
        // does the showing once it has finished.
        const Running running(running_);
        perform(operation);
        // Asked after each operation, ticks included, so a later tick can write a level that is no
        // longer being changed. On shutdown the wait is skipped, as no later run can be counted
        // on.
        saveVolumeWhenSettled(operation == Operation::ShutDown);
    }
    // Every command may change what follows, and a tick the time left.
    refreshDisplay();
    announceChange();
}

void App::perform(Operation operation) {
    // A note held on the status line stays until the operator gives the next command.
    const bool command = operation != Operation::CreationSequence &&
                         operation != Operation::ShutDown && operation != Operation::Tick &&
                         operation != Operation::ShowContextMenu;
    if (command) {
        statusLine_.release();
        levelNoteUntilMs_.reset();  // a note the command holds next is not the level's
    }
    switch (operation) {
        case Operation::CreationSequence: creationSequence(); break;
        case Operation::ShutDown: shutDown(); break;
        case Operation::Tick:
            // Comes before the tick, so that the tick that finds the note's time over can already
            // put the countdown on the status line.
            releaseLevelNote();
            playback_.tick();
            break;
        case Operation::ShowContextMenu: marks_.showMenu(); break;
        case Operation::PlayStop: playback_.playStop(); break;
        case Operation::PauseContinue: playback_.pauseContinue(); break;
        case Operation::NextSong: playback_.next(); break;
        case Operation::PreviousSong: playback_.previous(); break;
        case Operation::MarkAuto: marks_.mark(false); break;
        case Operation::MarkManual: marks_.mark(true); break;
        case Operation::Stop: playback_.stop(); break;
        case Operation::FadeOut: playback_.fadeOut(); break;
        case Operation::ToggleDisplay: toggleDisplay(); break;
        case Operation::OpenSettings: openSettings(); break;
        case Operation::OpenShowCheck: openShowCheck(); break;
        case Operation::VolumeUp: stepVolume(kVolumeStepDb); break;
        case Operation::VolumeDown: stepVolume(-kVolumeStepDb); break;
        case Operation::Dip: toggleDip(); break;
    }
}

namespace {

// A level is written once the operator has let it be this long: a held key writes once.
constexpr long long kVolumeSettleMs = 2'000;
// How long the status line says the new level.
constexpr long long kVolumeShownMs = 2'000;

}  // namespace

// Hands the player what settings_ holds now, so settings_ must be replaced before the call. With
// no dip on, a new depth and time wait there until toggleDip sends them.
void App::applySound() {
    p_.player.setFadeCurve(settings_.fadeCurve);
    p_.player.setLevel(settings_.volumeDb);
    // A dip the dialog changed goes on at its new depth.
    if (dipped_) p_.player.setDip(true, settings_.dipLevelDb, settings_.dipTimeMs);
}

void App::stepVolume(int deltaDb) { setVolume(settings_.volumeDb + deltaDb); }

// At the end of the range only the note is renewed: a step up from 0 dB clamps back to 0 and
// leaves the player and any pending write alone.
void App::setVolume(int db) {
    db = std::clamp(db, kLowestLevelDb, 0);
    const long long now = p_.clock.nowMs();
    if (db != settings_.volumeDb) {
        settings_.volumeDb = db;
        p_.player.setLevel(db);
        // Each change restarts the settling time, so a held key keeps pushing the write back.
        volumeChangedAtMs_ = now;
    }
    // Held over the countdown's ticks for a while, and gone with the next command.
    statusLine_.hold(levelText(db));
    levelNoteUntilMs_ = now + kVolumeShownMs;
}

// perform empties levelNoteUntilMs_ at each command, so a note that another command holds has no
// time here and is left alone.
void App::releaseLevelNote() {
    if (!levelNoteUntilMs_ || p_.clock.nowMs() < *levelNoteUntilMs_) return;
    levelNoteUntilMs_.reset();
    statusLine_.release();
}

void App::toggleDip() {
    dipped_ = !dipped_;
    p_.player.setDip(dipped_, settings_.dipLevelDb, settings_.dipTimeMs);
}

// Changes at 1,000 and 1,500 ms are written once, by the first run at or after 3,500 ms.
void App::saveVolumeWhenSettled(bool now) {
    if (!volumeChangedAtMs_) return;
    if (!now && p_.clock.nowMs() - *volumeChangedAtMs_ < kVolumeSettleMs) return;
    // Cleared before the write, so a failure is logged once and not at each tick; the next change
    // of level tries again.
    volumeChangedAtMs_.reset();
    const std::string file = settingsFilePath(p_.files);
    if (!writeVolume(p_.settings, file, settings_.volumeDb)) {
        logFailure(p_.log, "settings not written", file, p_.settings.failureReason());
    }
}

double App::mediaVolume() const { return mediaVolumeOfLevel(settings_.volumeDb); }

// Does not pass through run, so it refreshes the display and tells the listener itself. The write
// is left to a later run.
void App::setMediaVolume(double volume) {
    setVolume(levelOfMediaVolume(volume));
    refreshDisplay();
    announceChange();
}

void App::runMediaControl(MediaControl control) {
    if (const auto operation = mediaControlOperation(control, nowPlaying().status)) {
        run(*operation);
    }
}

NowPlaying App::nowPlaying() const {
    NowPlaying now;
    // Filled in before the state is looked at, so that a stopped player reports its level too;
    // name and length then keep their defaults.
    now.levelDb = settings_.volumeDb;
    switch (p_.player.state()) {
        case platform::MediaPlayer::Playing: now.status = NowPlaying::Status::Playing; break;
        case platform::MediaPlayer::Paused: now.status = NowPlaying::Status::Paused; break;
        default: return now;
    }
    now.name = playback_.playingName();
    // The bar counts seconds. Widening comes before the product, which in 32 bits would overflow
    // beyond 2,147 seconds, about 36 minutes.
    now.lengthUs = static_cast<long long>(p_.progressBar.maximum()) * 1'000'000;
    return now;
}

long long App::positionUs() const {
    if (nowPlaying().status == NowPlaying::Status::Stopped) return 0;
    return static_cast<long long>(p_.progressBar.position()) * 1'000'000;
}

// The present state becomes the baseline, so the listener first hears of a later change, not of
// what is playing already.
void App::setNowPlayingListener(std::function<void()> listener) {
    nowPlayingListener_ = std::move(listener);
    announced_ = nowPlaying();
}

void App::announceChange() {
    if (!nowPlayingListener_) return;
    NowPlaying now = nowPlaying();
    if (now == announced_) return;
    // Stored before the call, so that a listener that leads back here is compared with the state
    // it has just been told of.
    announced_ = std::move(now);
    nowPlayingListener_();
}

// A player notice is no command: it bypasses perform, so no held note is released for it, and it
// leaves a pending level to the next run. The block ends the count before the refresh, as in run.
void App::onSongEnded() {
    {
        const Running running(running_);
        playback_.songEnded();
    }
    refreshDisplay();
    announceChange();
}

void App::onPlayerProblem() {
    {
        const Running running(running_);
        playback_.playerProblem();
    }
    refreshDisplay();
    announceChange();
}

void App::onFadeEnded() {
    {
        const Running running(running_);
        playback_.fadeEnded();
    }
    refreshDisplay();
    announceChange();
}

void App::onLengthKnown() {
    {
        const Running running(running_);
        playback_.lengthKnown();
    }
    refreshDisplay();
    announceChange();
}

void App::onDisplayClosed() {
    // Forgetting what was shown makes the next refresh fill a reopened display even if nothing has
    // changed in between.
    shownOnDisplay_.reset();
    p_.menu.setChecked(Name::displayItem, false);
}

void App::toggleDisplay() {
    shownOnDisplay_.reset();
    if (p_.display.isOpen()) {
        p_.display.close();
    } else {
        p_.display.open();
    }
    // The mark follows the display's actual state, so one that did not open leaves the item
    // unchecked. Its content comes from the refresh at the end of run.
    p_.menu.setChecked(Name::displayItem, p_.display.isOpen());
}

void App::refreshDisplay() {
    // A call from within a handler stops here; the handler's own call, after its count has ended,
    // covers it.
    if (running_ > 0 || !p_.display.isOpen()) return;
    platform::DisplayContent content = displayContent(playback_, p_.songList, p_.progressBar,
                                                      p_.tickTimer, p_.player, p_.songLengths);
    if (settings_.volumeDb != 0) content.level = levelText(settings_.volumeDb);
    if (dipped_) content.dip = text::kDipped;
    if (shownOnDisplay_ == content) return;
    p_.display.show(content);
    shownOnDisplay_ = std::move(content);
}

// The steps build on each other: the list is scanned before loadPlayModes works on it, settings_
// is set before the sound and the keys, and the keys are registered before setupFindings can say
// which are taken.
void App::creationSequence() {
    p_.window.setTitle(std::string(text::kTitle));
    const std::string settingsFile = settingsFilePath(p_.files);
    // Only a missing file is written, so an existing one stays as the operator left it. A failure
    // is logged and the start goes on.
    if (!p_.files.fileExists(settingsFile) &&
        !p_.files.writeFile(settingsFile, std::string(text::kNewSettingsFile))) {
        logFailure(p_.log, "settings not written", settingsFile);
    }
    if (!scanProgramFolder({.files = p_.files,
                            .clock = p_.clock,
                            .window = p_.window,
                            .songList = p_.songList,
                            .statusLabel = p_.statusLabel})) {
        creationAborted_ = true;
        return;
    }
    settingsUnreadable_ = !loadPlayModes(p_.files, p_.settings, p_.songList);
    const ReadSettings read = readOperatorSettings(p_.settings, settingsFile);
    settings_ = read.settings;
    playback_.setFadeOutMs(settings_.fadeOutMs);
    p_.player.setOutput(settings_.output);
    applySound();
    registerKeys();
    // The captions start out with the default keys, so those are what has to be looked for.
    showKeyCaptions(defaultKeys());
    if (!hotKeys_.available()) p_.window.setToolTip(std::string(text::kBindCommandsHint));
    setupFindings_ = setupFindings(&read);
    if (!settings_.output.empty() && p_.player.outputShownAs(settings_.output).empty()) {
        logFailure(p_.log, "output not found, playing on the default", settings_.output);
    }
    // Taken before refreshShowCheck, which compares the status line with it.
    readyStatus_ = statusLine_.text();
    askForAnalyses();
    refreshShowCheck();
}

// With a null `read` the findings about single entries drop out, while taken keys and a missing
// output are looked up afresh at each call.
std::vector<std::string> App::setupFindings(const ReadSettings* read) const {
    std::vector<std::string> setup;
    if (settingsUnreadable_) {
        setup.push_back(std::string(text::kSettingsUnreadable) +
                        std::string(text::kSetupUnreadableAdvice));
    }
    if (const std::string keys = keyNotes(); !keys.empty()) {
        if (hotKeys_.available()) {
            setup.push_back(keys + std::string(text::kSetupKeysAdvice));
        } else {
            std::string hint(text::kBindCommandsHint);
            std::replace(hint.begin(), hint.end(), '\n', ' ');
            setup.push_back(keys + std::string(text::kAdviceDash) + hint);
        }
    }
    if (read != nullptr && !read->badKeys.empty()) {
        setup.push_back(std::string(text::kBadKeySetting) + joined(read->badKeys) +
                        std::string(text::kSetupKeysAdvice));
    }
    if (read != nullptr && !read->duplicateKeys.empty()) {
        setup.push_back(std::string(text::kDuplicateKeys) + joined(read->duplicateKeys) +
                        std::string(text::kSetupKeysAdvice));
    }
    if (read != nullptr && !read->badOthers.empty()) {
        setup.push_back(std::string(text::kBadSetting) + joined(read->badOthers) +
                        std::string(text::kSetupSettingAdvice));
    }
    if (!settings_.output.empty() && p_.player.outputShownAs(settings_.output).empty()) {
        setup.push_back(std::string(text::kOutputMissing) + std::string(text::kSetupOutputAdvice));
    }
    return setup;
}

// With five rows and row 3 selected the order is 3, 4, 0, 1, 2. A negative current row counts as
// 0, and an empty list never reaches the remainder, so nothing is divided by zero.
void App::askForAnalyses() {
    const int rows = p_.songList.rowCount();
    const int from = std::max(p_.songList.currentRow(), 0);
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) paths.push_back(p_.songList.cell((from + i) % rows, 1));
    // The same list in the same order is not asked for twice; another selection changes the order
    // and so asks again.
    if (paths == askedAnalyses_) return;
    p_.analyses.analyse(paths);
    askedAnalyses_ = std::move(paths);
}

void App::refreshShowCheck() {
    const ShowCheck check =
        checkShow(p_.songList, p_.analyses, setupFindings_, settings_.levelLufs.has_value());
    // Only while nothing has been said since the start: once the show runs, a finding neither
    // opens a window in front of it nor replaces a song's status.
    const bool atStart = statusLine_.text() == readyStatus_;
    // The flag stays set, so a window the operator has closed does not come back by itself; later
    // results reach it only while it is open.
    if (check.problems > 0 && atStart && !showCheckOpenedItself_) {
        showCheckOpenedItself_ = true;
        p_.showCheck.show(check.lines);
    } else if (p_.showCheck.isOpen()) {
        p_.showCheck.show(check.lines);
    }
    if (!atStart) return;
    // readyStatus_ and the status line change together, so that the next results still recognise
    // the start's text and can correct the number of problems.
    readyStatus_ = check.problems > 0
                       ? std::string(text::kReady) + " " + std::string(text::kShowCheckStatus) +
                             std::to_string(check.problems) + std::string(text::kProblems)
                       : std::string(text::kReady);
    statusLine_.setText(readyStatus_);
}

// Opens in any state and with no problems too, and leaves the status line alone.
void App::openShowCheck() {
    p_.showCheck.show(
        checkShow(p_.songList, p_.analyses, setupFindings_, settings_.levelLufs.has_value()).lines);
}

// Keys that are still registered have to be released before this call, as onSettingsAccepted does.
void App::registerKeys() {
    keysReleased_ = false;
    hotKeys_.setKeys(settings_.keys);
    hotKeys_.registerAll();
}

// With F9 in `shown` and F5 in the settings, "播放(F9)" becomes "播放(F5)". A play or pause caption
// that does not match its text with the old key has moved on with the playing state and is
// skipped.
void App::showKeyCaptions(const KeySet& shown) {
    struct Caption {
        platform::Button& button;
        std::string_view text;
        Operation operation;
        bool always;  // its caption names the key in every state
    };
    const Caption captions[] = {
        {p_.playStopButton, text::kPlay, Operation::PlayStop, false},
        {p_.pauseButton, text::kPause, Operation::PauseContinue, false},
        {p_.nextButton, text::kNextCommand, Operation::NextSong, true},
        {p_.previousButton, text::kPreviousCommand, Operation::PreviousSong, true},
    };
    for (const auto& c : captions) {
        // Play and pause name their key until the first state change, as they always did;
        // after it they read "停止", "继续", "播放" or "暂停" alone.
        if (!c.always && c.button.caption() != withKey(c.text, keyOf(shown, c.operation))) {
            continue;
        }
        c.button.setCaption(withKey(c.text, keyOf(settings_.keys, c.operation)));
    }
}

std::string App::keyNotes() const {
    if (!hotKeys_.available()) {
        // Said once for the lot: there are no keys to register on this desktop.
        for (const Key key : settings_.keys) {
            if (!key.none()) return std::string(text::kNoHotKeys);
        }
        return {};
    }
    const std::string taken = hotKeys_.takenKeys();
    return taken.empty() ? std::string() : taken + std::string(text::kKeysTaken);
}

// dialogOpen_ is cleared by accepting or cancelling, and both do nothing while it is unset, so one
// opening is answered once.
void App::openSettings() {
    if (dialogOpen_) return;
    dialogOpen_ = true;
    p_.window.openSettingsDialog();
}

void App::onSettingsAccepted(const OperatorSettings& settings) {
    if (!dialogOpen_) return;
    dialogOpen_ = false;
    // The old keys are needed twice below: to recognise captions that still name them and to find
    // commands that lost theirs.
    const OperatorSettings before = settings_;
    settings_ = settings;
    // Limited before the write, so that the file, the player and settings() hold the same values.
    settings_.fadeOutMs = std::clamp(settings_.fadeOutMs, 0, kMaxFadeOutMs);
    settings_.volumeDb = std::clamp(settings_.volumeDb, kLowestLevelDb, 0);
    settings_.dipLevelDb = std::clamp(settings_.dipLevelDb, kLowestLevelDb, 0);
    settings_.dipTimeMs = std::clamp(settings_.dipTimeMs, 0, kMaxFadeOutMs);
    const bool saved = writeOperatorSettings(p_.settings, settingsFilePath(p_.files), settings_);
    volumeChangedAtMs_.reset();  // written with the rest
    playback_.setFadeOutMs(settings_.fadeOutMs);
    p_.player.setOutput(settings_.output);
    applySound();
    // The old keys are released before registerKeys replaces the set they belong to.
    hotKeys_.releaseAll();
    registerKeys();
    showKeyCaptions(before.keys);
    std::vector<std::string> notes;
    if (const std::string keys = keyNotes(); !keys.empty()) notes.push_back(keys);
    // A command the operator took the key from must not go silent unnoticed at the show.
    std::string keyless;
    // Lists only commands that had a key before and have none now; one without a key all along is
    // passed over.
    for (std::size_t i = 0; i < kKeyCommands.size(); ++i) {
        if (!kKeyCommands[i].operation || before.keys[i].none() || !settings_.keys[i].none())
            continue;
        if (!keyless.empty()) keyless += ' ';
        keyless += kKeyCommands[i].label;
    }
    if (!keyless.empty()) notes.push_back(std::string(text::kCommandsWithoutKey) + keyless);
    if (!saved) {
        notes.emplace_back(text::kSettingsNotSaved);
        logFailure(p_.log, "settings not written", settingsFilePath(p_.files),
                   p_.settings.failureReason());
    }
    if (!notes.empty()) statusLine_.setText(joined(notes));
    // What the dialog mended leaves the show check; what it could not stays.
    setupFindings_ = setupFindings(nullptr);
    refreshShowCheck();
}

void App::onSettingsCancelled() {
    if (!dialogOpen_) return;
    dialogOpen_ = false;
    // The keys are missing only if a field was still waiting when the dialog closed. settings_ was
    // not touched, so the former ones come back.
    if (keysReleased_) registerKeys();
}

void App::onKeyFieldWaiting(bool waiting) {
    // A repeated report of the same state is ignored, so keys are neither released nor registered
    // twice in a row.
    if (!dialogOpen_ || waiting == keysReleased_) return;
    if (waiting) {
        hotKeys_.releaseAll();
        keysReleased_ = true;
    } else {
        registerKeys();
    }
}

// A level still waiting to be written is saved by run right after this.
void App::shutDown() {
    hotKeys_.releaseAll();
    // The display goes with the main window: the program ends when the operator closes that.
    if (p_.display.isOpen()) p_.display.close();
    p_.menu.setChecked(Name::displayItem, false);
}

}  // namespace melodane
