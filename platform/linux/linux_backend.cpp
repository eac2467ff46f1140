#include "platform/linux/linux_backend.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <QApplication>
#include <QGuiApplication>
#include <QMetaObject>

#include <cstdlib>

#include "platform/linux/portal_hot_keys.h"
#include "platform/linux/song_lengths.h"
#include "platform/linux/xcb_hot_keys.h"
#include "platform/loudness/song_analyser.h"

namespace melodane::linux_backend {

std::unique_ptr<LinuxHotKeys> hotKeysFor(std::string_view qtPlatform) {
    if (qtPlatform == "xcb") return std::make_unique<XcbHotKeys>();
    // On Wayland an X grab would only see the keys while an XWayland window has the focus.
    if (qtPlatform.substr(0, 7) == "wayland") return std::make_unique<PortalHotKeys>();
    return std::make_unique<NoHotKeys>();
}

namespace {

// The user's cache (XDG's, else ~/.cache); empty without a home, and nothing is kept.
std::string analysisCacheFile() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    std::string base;
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        base = std::string(home) + "/.cache";
    } else {
        return {};
    }
    return base + "/Melodane/analyses";
}

// The analysis takes only what the window and the sound leave over.
void lowerThisThread() {
    sched_param idle{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
    // Linux keeps a nice value per thread: this one alone.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
}

}  // namespace

LinuxBackend::LinuxBackend(std::string runDirectory, std::unique_ptr<LinuxHotKeys> hotKeys)
    : files_(std::move(runDirectory)),
      hotKeys_(hotKeys ? std::move(hotKeys)
                       : hotKeysFor(QGuiApplication::platformName().toStdString())),
      lengths_(songFileLengthMs,
               [this] {
                   // From the worker: the lengths are taken in on the window thread.
                   QMetaObject::invokeMethod(
                       &display_,
                       [this] {
                           if (lengths_.collect() && app_ != nullptr) app_->onLengthsAheadKnown();
                       },
                       Qt::QueuedConnection);
               }),
      analyses_(analysisCacheFile(), loudness::analyseSongFile, lowerThisThread,
                [this] {
                    QMetaObject::invokeMethod(
                        &display_,
                        [this] {
                            if (analyses_.collect() && app_ != nullptr) app_->onAnalysesKnown();
                        },
                        Qt::QueuedConnection);
                }),
      log_(platform::logWanted(std::getenv("MELODANE_LOG"))),
      platform_{window_,
                window_.songList(),
                window_.button(Name::playStopButton),
                window_.button(Name::pauseButton),
                window_.button(Name::nextButton),
                window_.button(Name::previousButton),
                window_.statusLabel(),
                window_.progress(),
                window_.timer(),
                window_.menu(),
                player_.engine(),
                files_,
                settings_,
                *hotKeys_,
                clock_,
                display_,
                lengths_,
                analyses_,
                showCheck_,
                log_} {
    display_.log = &log_;
    display_.readMeter = [this] { return player().meter(); };
    // The countdown keeps to the sound while a song plays.
    window_.timer().audioClock = [this]() -> std::optional<AudioPosition> {
        const auto played = player_.engine().played();
        if (!played) return std::nullopt;
        return AudioPosition{played->play, played->positionUs, played->held};
    };
}

LinuxBackend::~LinuxBackend() { window_.timer().audioClock = nullptr; }

int LinuxBackend::run(App& app) {
    window_.bind(&app);
    app_ = &app;
    display_.onClosedByUser = [&app] { app.onDisplayClosed(); };
    hotKeys_->onPressed = [&app](int id) { app.onHotKey(id); };
    auto& player = player_.engine();
    player.onEnded = [&app] { app.onSongEnded(); };
    player.onProblemChanged = [&app] { app.onPlayerProblem(); };
    player.onFadeEnded = [&app] { app.onFadeEnded(); };
    player.onLengthKnown = [&app] { app.onLengthKnown(); };
    int code = 0;
    if (window_.create()) code = QApplication::exec();
    window_.raiseDestroying();  // already raised when the window was closed
    hotKeys_->onPressed = nullptr;
    player.onEnded = nullptr;
    player.onProblemChanged = nullptr;
    player.onFadeEnded = nullptr;
    player.onLengthKnown = nullptr;
    window_.bind(nullptr);
    display_.onClosedByUser = nullptr;
    app_ = nullptr;
    return code;
}

}  // namespace melodane::linux_backend
