#pragma once

#include "app/layout.h"
#include "hotkeys/hot_keys.h"
#include "platform/platform.h"
#include "playback/playback.h"

namespace melodane {

// The program's logic behind the main window. The backend raises every event here, on the
// window thread, one at a time; the event table of app/layout.h picks the operation.
class App {
public:
    explicit App(platform::Platform& p) : p_(p), playback_(p), hotKeys_(p.hotKeys) {}

    // Runs the operation bound to this event, if any; the result is the handler's (always 0).
    // For the status label's notification `first` carries the hot-key id.
    int raise(Name source, Event event, int first = 0, int second = 0);

    void onCreated() { raise(Name::主窗口, Event::Created); }
    void onDestroying() { raise(Name::主窗口, Event::Destroying); }
    void onTick() { raise(Name::时钟1, Event::Tick); }
    void onClicked(Name button) { raise(button, Event::Clicked); }
    void onMenuSelected(Name item) { raise(item, Event::Selected); }
    void onListRightClick() { raise(Name::超级列表框1, Event::RightClick); }
    int onHotKey(int id, int second = 0) { return raise(Name::标签1, Event::Notify, id, second); }
    // From the media player (platform/media_player.h).
    void onSongEnded() { playback_.songEnded(); }
    void onPlayerProblem() { playback_.playerProblem(); }

    void run(Operation operation);

    // True once the window was asked to close while the creation sequence ran: it stopped
    // early, and the backend closes the window.
    bool creationAborted() const { return creationAborted_; }

    const PlayerState& playerState() const { return playback_.state(); }
    const HotKeys& hotKeys() const { return hotKeys_; }

private:
    void creationSequence();
    void shutDown();

    platform::Platform& p_;
    Playback playback_;
    HotKeys hotKeys_;
    bool creationAborted_ = false;
};

}  // namespace melodane
