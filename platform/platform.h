// Everything the logic reaches of the platform, handed to App by the backend.
#pragma once

#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/display.h"
#include "platform/file_system.h"
#include "platform/hot_key_service.h"
#include "platform/log.h"
#include "platform/media_player.h"
#include "platform/settings_store.h"
#include "platform/show_check_window.h"
#include "platform/song_analysis.h"

namespace melodane::platform {

struct Platform {
    Window& window;
    ListView& songList;        // 超级列表框1
    Button& playStopButton;    // 按钮1, the captions of these two follow the player
    Button& pauseButton;       // 按钮2
    Button& nextButton;        // 按钮3, these two name only their keys
    Button& previousButton;    // 按钮4
    Label& statusLabel;        // 标签1
    ProgressBar& progressBar;  // 进度条1
    Timer& tickTimer;          // 时钟1
    PopupMenu& menu;           // 菜单
    MediaPlayer& player;       // 媒体播放1
    FileSystem& files;
    SettingsStore& settings;
    HotKeyService& hotKeys;
    Clock& clock;
    DisplayWindow& display;  // the large display
    SongLengths& songLengths;
    SongAnalyses& analyses;  // read on a thread of their own, kept per user
    ShowCheckWindow& showCheck;
    Log& log;  // the failures the program survives, when the user asked for them
};

}  // namespace melodane::platform
