/*
 * Joins the Windows services into the one Platform the app works with and carries their events
 * back to it. The constructor wires the parts: both readers are given callbacks that wake the
 * window, and the window's timer takes the sound's position from the engine. run() then attaches
 * an App, whose handlers must be in place before the window is created and are removed before it
 * returns, since they hold a reference to that App.
 */
#include "platform/win32/win32_backend.h"

#include <array>
#include <string>

#include "platform/loudness/song_analyser.h"
#include "platform/win32/song_lengths.h"
#include "platform/win32/utf.h"

namespace melodane::win32 {

void DebugStringLog::writeLine(const std::string& line) {
    OutputDebugStringW(widen(line + "\n").c_str());
}

namespace {

// %LOCALAPPDATA%\Melodane: the user's own, never the song folder; empty without one, and
// nothing is kept.
std::string analysisCacheFile() {
    const DWORD size = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", value.data(), size);
    // The first call counts the terminator and this one does not: a path of 20 characters gives
    // size 21, then length 20. A length of size or more means the variable grew between the calls.
    if (length == 0 || length >= size) return {};
    value.resize(length);
    return narrow(value) + "\\Melodane\\analyses";
}

}  // namespace

bool logWantedByEnvironment() {
    std::array<wchar_t, 4> value{};
    const DWORD length =
        GetEnvironmentVariableW(L"MELODANE_LOG", value.data(), static_cast<DWORD>(value.size()));
    // Only the exact value "1" counts: "10" gives length 2, and a value too long for the buffer
    // gives the size it needs, at least 5.
    return length == 1 && value[0] == L'1';
}

// Members are built in the header's order, not this list's: window_ exists before the readers that
// wake it, and platform_ comes last because it refers to the others.
Win32Backend::Win32Backend(const std::wstring& folder)
    : files_(folder),
      lengths_(songFileLengthMs, [this] { window_.wakeForLengths(); }),
      analyses_(
          analysisCacheFile(), loudness::analyseSongFile,
          [] { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE); },
          [this] { window_.wakeForAnalyses(); }),
      platform_{window_,
                window_.controls().songList(),
                window_.controls().button(Name::playStopButton),
                window_.controls().button(Name::pauseButton),
                window_.controls().button(Name::nextButton),
                window_.controls().button(Name::previousButton),
                window_.controls().statusLabel(),
                window_.controls().progress(),
                window_.controls().timer(),
                window_.controls().menu(),
                player_.engine(),
                files_,
                settings_,
                hotKeys_,
                clock_,
                display_,
                lengths_,
                analyses_,
                showCheck_,
                log_} {
    display_.log = &log_;
    display_.readMeter = [this] { return player().meter(); };
    window_.acceptCommandsFor(folder);
    // The countdown keeps to the sound while a song plays.
    window_.controls().timer().audioClock = [this]() -> std::optional<AudioPosition> {
        const auto played = player_.engine().played();
        if (!played) return std::nullopt;
        return AudioPosition{played->play, played->positionUs, played->held};
    };
}

int Win32Backend::run(App& app, int showCommand) {
    window_.bind(&app);
    window_.onLengthsRead = [this, &app] {
        if (lengths_.collect()) app.onLengthsAheadKnown();
    };
    window_.onAnalysesRead = [this, &app] {
        if (analyses_.collect()) app.onAnalysesKnown();
    };
    display_.onClosedByUser = [&app] { app.onDisplayClosed(); };
    // Stays 1 when the window cannot be created.
    int code = 1;
    if (window_.create(showCommand)) {
        code = runMessageLoop();
    } else {
        MessageBoxW(nullptr, L"无法创建主窗口。", L"Melodane", MB_OK | MB_ICONERROR);
    }
    window_.bind(nullptr);
    window_.onLengthsRead = nullptr;
    window_.onAnalysesRead = nullptr;
    display_.onClosedByUser = nullptr;
    return code;
}

}  // namespace melodane::win32
