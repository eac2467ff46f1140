#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/log.h"
#include "platform/media_player.h"

namespace melodane {

// What is left of the song that plays, as the status line shows it.
struct Countdown {
    std::int32_t minutesLeft = 0;
    std::int32_t secondsLeft = 0;
};

// "正在播放：" + name + "   " + MM:SS, each the last two characters of "0" + the decimal value;
// 100 minutes and more in all their digits ("102:29").
std::string nowPlayingText(std::string_view name, std::int32_t minutes, std::int32_t seconds);

// A play/stop that would stop a song a play/stop started less than this long ago is a bounce or
// a double tap, not a stop.
inline constexpr long long kDoublePressMs = 500;
// How many ticks a song may go on playing after its count is full before it is ended anyway.
inline constexpr int kTailTicks = 3;

// What playback drives and reads: the player, the clock that tells a double press, and the
// controls that show the song that plays.
struct PlaybackServices {
    platform::MediaPlayer& player;
    platform::Clock& clock;
    platform::ListView& songList;
    platform::Button& playStopButton;
    platform::Button& pauseButton;
    platform::Label& statusLabel;
    platform::ProgressBar& progressBar;
    platform::Timer& tickTimer;
    platform::Log& log;
};

// Every playback command: play/stop, pause/continue, the one-second tick, next and previous,
// and what the player reports of its sound.
class Playback {
public:
    explicit Playback(const PlaybackServices& services) : s_(services) {}

    void playStop();
    // Stops a playing or paused song; with none, nothing happens.
    void stop();
    // Fades the playing song out over fadeOutMs(), then stops it; 0 stops at once.
    void fadeOut();
    // The fade of every stop from now on, also of play/stop's; 0 stops at once.
    void setFadeOutMs(int ms) { fadeOutMs_ = ms; }
    int fadeOutMs() const { return fadeOutMs_; }
    // The levelling of each song from its next play on, in dB by its path; none: 0.
    void setSongGain(std::function<double(const std::string&)> gainDb) {
        songGainDb_ = std::move(gainDb);
    }
    void pauseContinue();
    void tick();
    void next();
    void previous();
    // The player has played the last sample of the open file.
    void songEnded();
    // The player's problem() changed.
    void playerProblem();
    // A fade the player was asked for has played out.
    void fadeEnded();
    // The player's lengthSeconds() changed for the open file.
    void lengthKnown();

    const Countdown& countdown() const { return countdown_; }
    // The song the last play started, by its file name.
    const std::string& playingName() const { return playingName_; }
    // The next play/stop plays although the player plays.
    bool forcesStart() const { return forceStart_; }
    // A stop is fading the song out.
    bool fading() const { return fading_; }

private:
    void play();
    void endOfSong();
    void stopControls();
    void forgetEnd();
    void countDown();
    void setCountdown(int totalSeconds);
    void showPlaying();
    // The player's problem after a play that failed, or after it reported a change.
    void logPlayerProblem(bool changed);
    void showPlayButton();
    void revealCurrentRow();

    PlaybackServices s_;
    Countdown countdown_;
    bool forceStart_ = false;
    // The song the last play started, kept whatever row is selected since.
    std::string playingName_;
    std::string playingPath_;
    // When a play/stop itself started the song that plays; empty for any other start.
    std::optional<long long> startedAtMs_;
    // The count reached the maximum while the player still played: the tail is playing.
    bool inTail_ = false;
    int tailTicks_ = 0;
    bool soundEnded_ = false;  // songEnded() came for the current play
    int fadeOutMs_ = 0;
    std::function<double(const std::string&)> songGainDb_;
    bool fading_ = false;  // a fade plays out; the song stops at its end
};

}  // namespace melodane
