#pragma once

#include "hotkeys/hot_keys.h"
#include "platform/platform.h"
#include "playback/playback.h"
#include "window/layout.h"

namespace melodane {

// The program's logic behind the main window. The backend raises every event here, on the
// window thread, one at a time; the event table of window/layout.h picks the operation, and
// hotkeys/ picks a pressed key's.
class App {
public:
    explicit App(platform::Platform& p) : p_(p), playback_(p), hotKeys_(p.hotKeys) {}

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
    // From the media player (platform/media_player.h).
    void onSongEnded() { playback_.songEnded(); }
    void onPlayerProblem() { playback_.playerProblem(); }
    void onFadeEnded() { playback_.fadeEnded(); }
    void onLengthKnown() { playback_.lengthKnown(); }

    void run(Operation operation);

    // True once the window was asked to close while the creation sequence ran: it stopped
    // early, and the backend closes the window.
    bool creationAborted() const { return creationAborted_; }

    const Countdown& countdown() const { return playback_.countdown(); }
    bool forcesStart() const { return playback_.forcesStart(); }
    const HotKeys& hotKeys() const { return hotKeys_; }
    Playback& playback() { return playback_; }

private:
    void creationSequence();
    void shutDown();

    platform::Platform& p_;
    Playback playback_;
    HotKeys hotKeys_;
    bool creationAborted_ = false;
};

}  // namespace melodane
