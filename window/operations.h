// What the window raises and what the program does about it: the events of its controls and
// the commands that a button, a menu item, a key, a remote word or a media control all run.
#pragma once

namespace melodane {

enum class Event { Created, Destroying, Tick, RightClick, Clicked, Selected };

enum class Operation {
    CreationSequence,
    ShutDown,
    Tick,
    ShowContextMenu,
    PlayStop,
    PauseContinue,
    NextSong,
    PreviousSong,
    MarkAuto,
    MarkManual,
    // Stops whatever plays or is paused; never starts a song.
    Stop,
    // Fades the playing song out over the operator's fade time, then stops.
    FadeOut,
    // Opens the large display, or closes it while it is open.
    ToggleDisplay,
    // The operator's settings dialog.
    OpenSettings,
    // The show check's window, opened or brought up to date.
    OpenShowCheck,
    // The master level, a step up or down; a held key repeats it.
    VolumeUp,
    VolumeDown,
    // Dips the music under speech, or brings it back.
    Dip,
};

}  // namespace melodane
