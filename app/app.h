#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/operator_settings.h"
#include "app/remote.h"
#include "hotkeys/hot_keys.h"
#include "platform/platform.h"
#include "playback/levelling.h"
#include "playback/playback.h"
#include "songlist/play_modes.h"
#include "window/layout.h"

namespace melodane {

// The program's logic behind the main window. The backend raises every event here, on the
// window thread, one at a time; the event table of window/layout.h picks the operation, and
// hotkeys/ picks a pressed key's.
class App {
public:
    explicit App(platform::Platform& p)
        : p_(p),
          statusLine_(p.statusLabel),
          playback_({.player = p.player,
                     .clock = p.clock,
                     .songList = p.songList,
                     .playStopButton = p.playStopButton,
                     .pauseButton = p.pauseButton,
                     .statusLabel = statusLine_,
                     .progressBar = p.progressBar,
                     .tickTimer = p.tickTimer,
                     .log = p.log}),
          hotKeys_(p.hotKeys, &p.log),
          marks_(p.songList, statusLine_, p.menu, p.files, p.settings, p.log) {
        playback_.setSongGain([this](const std::string& path) {
            return levellingGainDb(settings_.levelLufs, p_.analyses.result(path));
        });
    }

    // Runs the operation bound to this event, if any.
    void raise(Name source, Event event);

    void onCreated() { raise(Name::mainWindow, Event::Created); }
    void onDestroying() { raise(Name::mainWindow, Event::Destroying); }
    void onTick() { raise(Name::tickTimer, Event::Tick); }
    void onClicked(Name button) { raise(button, Event::Clicked); }
    void onMenuSelected(Name item) { raise(item, Event::Selected); }
    void onListRightClick() { raise(Name::songList, Event::RightClick); }
    // The operation of the key registered under `id`; an id of no key runs nothing.
    void onHotKey(int id);
    // A key the window saw itself while it holds the keyboard (hotkeys/hot_keys.h): a command's
    // key runs it once per press. True when the key is a command's, which the window then keeps.
    bool onWindowKey(Key key, bool down, bool autoRepeat);
    void onWindowKeysReleased() { hotKeys_.windowKeysReleased(); }
    // From the media player (platform/media_player.h).
    void onSongEnded();
    void onPlayerProblem();
    void onFadeEnded();
    void onLengthKnown();
    // From the large display (platform/display.h): the user closed it; lengths it waited for
    // have been read.
    void onDisplayClosed();
    void onLengthsAheadKnown() { refreshDisplay(); }
    // The user selected another row of the song list: what follows may have changed.
    void onSelectionChanged() {
        refreshDisplay();
        askForAnalyses();
    }
    // From the songs' analyses (platform/song_analysis.h): results have come in.
    void onAnalysesKnown() { refreshShowCheck(); }

    void run(Operation operation);
    // A media-control client's method (MPRIS), mapped to an operation in today's state.
    void runMediaControl(MediaControl control);
    // The master level as a media-control client reads and writes it (0..1).
    double mediaVolume() const;
    void setMediaVolume(double volume);

    // The song that plays, for the clients outside the window; `listener` is called after any
    // event that changed it (not for the countdown alone). Empty for none.
    NowPlaying nowPlaying() const;
    long long positionUs() const;
    void setNowPlayingListener(std::function<void()> listener);

    // The operator's settings as read at creation or last accepted in the dialog.
    const OperatorSettings& settings() const { return settings_; }
    bool dipped() const { return dipped_; }
    // The outputs the dialog offers after the default, by the names the system shows.
    std::vector<std::string> outputs() { return p_.player.outputs(); }
    // The settings dialog's OK: the section is written, the keys registered anew, the output
    // taken from the next play, the fade from the next stop.
    void onSettingsAccepted(const OperatorSettings& settings);
    // The dialog closed without a change.
    void onSettingsCancelled();
    // A key field of the dialog waits for a key (true) or no longer does: only while one waits
    // are the keys released, so that the field, not the command, gets the key pressed.
    void onKeyFieldWaiting(bool waiting);

    // True once the window was asked to close while the creation sequence ran: it stopped
    // early, and the backend closes the window.
    bool creationAborted() const { return creationAborted_; }

    const Countdown& countdown() const { return playback_.countdown(); }
    bool forcesStart() const { return playback_.forcesStart(); }
    const HotKeys& hotKeys() const { return hotKeys_; }
    Playback& playback() { return playback_; }
    const ModeMarks& modeMarks() const { return marks_; }

private:
    void perform(Operation operation);
    void creationSequence();
    void shutDown();
    void announceChange();
    void toggleDisplay();
    // Shows what changed since the display last showed anything; nothing while it is closed.
    void refreshDisplay();
    void openSettings();
    void registerKeys();
    // Every song of the list analysed, from the selected one on, then those before it.
    void askForAnalyses();
    // The show check anew: its window while open (opened by itself the first time it has
    // something to say), the status line while it still shows the start's.
    void refreshShowCheck();
    void openShowCheck();
    // The setup's findings now, each saying what to do; `read`: the values the settings file
    // held that were not understood (none once the dialog has written them).
    std::vector<std::string> setupFindings(const ReadSettings* read) const;
    // The master level moved by `deltaDb` (or set to `db`): said, and kept in the section once
    // the operator has stopped changing it for a while.
    void stepVolume(int deltaDb);
    void setVolume(int db);
    void toggleDip();
    // The level and the dip of the settings, for every song from now on.
    void applySound();
    void saveVolumeWhenSettled(bool now);
    // The level's note on the status line gives way to the countdown once it has been read.
    void releaseLevelNote();
    // The buttons name their commands' keys where their captions did with the default keys;
    // `shown` are the keys the captions named so far.
    void showKeyCaptions(const KeySet& shown);
    // What the status line adds after "就绪！" or alone: the keys that are taken, then the
    // given notes; "" when all is well.
    std::string keyNotes() const;

    platform::Platform& p_;
    StatusLine statusLine_;  // every text of the status label goes through it
    Playback playback_;
    HotKeys hotKeys_;
    ModeMarks marks_;
    bool creationAborted_ = false;
    std::function<void()> nowPlayingListener_;
    std::vector<std::string> askedAnalyses_;  // the order last asked for
    std::vector<std::string> setupFindings_;  // what the start found wrong with the setup
    std::string readyStatus_;                 // what the status line says after the start
    bool showCheckOpenedItself_ = false;
    bool settingsUnreadable_ = false;  // at the start
    NowPlaying announced_;
    std::optional<platform::DisplayContent> shownOnDisplay_;
    // Handlers on the stack: a control's own event raised in the middle of an operation (the
    // selection a hand-over moves) must not show the half-done state.
    int running_ = 0;
    OperatorSettings settings_;
    bool dialogOpen_ = false;
    bool dipped_ = false;
    // The level changed since it was last written, at this time.
    std::optional<long long> volumeChangedAtMs_;
    std::optional<long long> levelNoteUntilMs_;
    bool keysReleased_ = false;  // for a key field that waits
};

}  // namespace melodane
