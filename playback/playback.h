#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace melodane {

struct PlayerState {
    std::int32_t forceStart = 0;  // 1: the next play/stop plays although the player plays
    std::int32_t minutesLeft = 0;
    std::int32_t secondsLeft = 0;
};

// "正在播放：" + name + "   " + MM:SS, each the last two characters of "0" + the decimal value.
std::string nowPlayingText(std::string_view name, std::int32_t minutes, std::int32_t seconds);

// Every playback command: play/stop, pause/continue, the one-second tick, next and previous.
class Playback {
public:
    explicit Playback(platform::Platform& p) : p_(p) {}

    void playStop();
    void pauseContinue();
    void tick();
    void next();
    void previous();

    const PlayerState& state() const { return state_; }

private:
    void play();
    void stopControls();
    void setCountdown(int totalSeconds);
    void showNowPlaying();
    void revealCurrentRow();

    platform::Platform& p_;
    PlayerState state_;
};

}  // namespace melodane
