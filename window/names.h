// The names of the main window, its controls and its menu items.
#pragma once

namespace melodane {

enum class Name {
    mainWindow,
    songList,
    playStopButton,
    pauseButton,
    nextButton,
    previousButton,
    statusLabel,
    progressBar,
    tickTimer,
    mediaPlayer,
    contextMenu,
    autoPlayItem,
    manualPlayItem,
    separator,
    playbackMenu,
    playItem,
    pauseItem,
    nextItem,
    previousItem,
    displayItem,
    showCheckItem,
    settingsSeparator,
    settingsItem,
};

}  // namespace melodane
