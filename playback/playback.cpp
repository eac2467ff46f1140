#include "playback/playback.h"

#include <algorithm>

#include "window/texts.h"

namespace melodane {

namespace {

std::string lastTwo(std::int32_t value) {
    std::string s = std::to_string(value);
    // A song of 100 minutes or more keeps all its minutes.
    if (value >= 100) return s;
    s.insert(s.begin(), '0');
    return s.substr(s.size() - 2);
}

}  // namespace

std::string nowPlayingText(std::string_view name, std::int32_t minutes, std::int32_t seconds) {
    std::string s(text::kNowPlaying);
    s += name;
    s += text::kNowPlayingGap;
    s += lastTwo(minutes);
    s += ':';
    s += lastTwo(seconds);
    return s;
}

void Playback::playStop() {
    if (s_.player.state() == platform::MediaPlayer::Playing && !forceStart_) {
        if (startedAtMs_ && s_.clock.nowMs() - *startedAtMs_ < kDoublePressMs) return;
        // The song fades and stops at the fade's end; a second press while it fades is
        // an operator who wants silence now.
        if (!fading_ && fadeOutMs_ > 0 && s_.player.fadeOut(fadeOutMs_)) {
            fading_ = true;
        } else {
            fading_ = false;
            s_.player.stop();
            stopControls();
        }
    } else {
        // Only a start by this very command is guarded: a stop after a song the chain, next,
        // previous or continue started is a reaction to hearing it, and must be obeyed.
        const bool byCommand = !forceStart_;
        play();
        if (!byCommand) startedAtMs_.reset();
    }
    revealCurrentRow();
}

void Playback::stop() {
    const int state = s_.player.state();
    if (state != platform::MediaPlayer::Playing && state != platform::MediaPlayer::Paused) return;
    s_.player.stop();
    fading_ = false;
    stopControls();
    revealCurrentRow();
}

void Playback::fadeOut() {
    if (s_.player.state() != platform::MediaPlayer::Playing) return;
    if (fading_) return;
    if (fadeOutMs_ > 0 && s_.player.fadeOut(fadeOutMs_)) {
        fading_ = true;
        return;
    }
    stop();
}

void Playback::play() {
    forceStart_ = false;
    fading_ = false;
    auto& list = s_.songList;
    if (list.currentRow() == -1) {
        list.setCurrentRow(0);
        revealCurrentRow();
    }
    playingPath_ = list.cell(list.currentRow(), 1);
    s_.player.setSongGainDb(songGainDb_ ? songGainDb_(playingPath_) : 0.0);
    s_.player.open(playingPath_);
    if (!s_.player.play(-1) && !playingPath_.empty()) logPlayerProblem(false);
    startedAtMs_ = s_.clock.nowMs();
    forgetEnd();
    s_.tickTimer.setInterval(1000);
    const int length = s_.player.lengthSeconds();
    s_.progressBar.setMaximum(length);
    s_.progressBar.setPosition(0);
    setCountdown(length);
    playingName_ = list.cell(list.currentRow(), 0);
    showPlaying();
    showPlayButton();
}

void Playback::pauseContinue() {
    const int playerState = s_.player.state();
    // With no file open there is nothing to continue; a countdown started then would end a
    // song that never played.
    if (playerState == platform::MediaPlayer::Other) return;
    // A fade holds through the pause at the level it reached; the continue goes on with it.
    const bool fadeHeld = fading_ && playerState == platform::MediaPlayer::Paused;
    if (playerState != platform::MediaPlayer::Playing && !fadeHeld) fading_ = false;
    if (playerState == platform::MediaPlayer::Playing) {
        s_.player.pauseToggle();
        s_.tickTimer.setInterval(0);
        s_.statusLabel.setText(std::string(text::kPausedStatus));
        s_.pauseButton.setCaption(std::string(text::kContinue));
    } else {
        const int played = s_.progressBar.position();
        // The fade's own place in the sound, rather than the bar's whole second.
        if (fadeHeld) {
            s_.player.pauseToggle();
        } else {
            s_.player.play(static_cast<long long>(played) * 1000);
        }
        startedAtMs_.reset();
        // A new play: its end is still to come, and a tail gets its full grace again.
        soundEnded_ = false;
        tailTicks_ = 0;
        s_.tickTimer.setInterval(1000);
        s_.pauseButton.setCaption(std::string(text::kPause));
        // After a stop or the end of a song the bar is back at 0, so the song has its whole
        // length to go again; while paused this equals the frozen countdown.
        setCountdown(std::max(0, s_.player.lengthSeconds() - played));
        showPlaying();
    }
    showPlayButton();
    revealCurrentRow();
}

void Playback::tick() {
    if (!inTail_) {
        countDown();
        showPlaying();
        s_.progressBar.setPosition(s_.progressBar.position() + 1);
        if (s_.progressBar.position() < s_.progressBar.maximum()) return;
        inTail_ = true;
        tailTicks_ = 0;
    } else {
        ++tailTicks_;
        showPlaying();
    }
    // The count is full; the song ends once its sound has, or when the player keeps playing
    // past any length a rounding could explain.
    if (soundEnded_ || s_.player.state() != platform::MediaPlayer::Playing ||
        tailTicks_ >= kTailTicks) {
        endOfSong();
    }
}

void Playback::songEnded() {
    // A player that plays has not ended: this end is of a file it played before.
    if (s_.player.state() == platform::MediaPlayer::Playing) return;
    soundEnded_ = true;
    if (s_.tickTimer.interval() <= 0) return;
    // The count was full already: hand over now, not at the next tick. A sound that ended
    // more than a tick short of the count (a file cut short, a length guessed too long) ends
    // here too rather than counting down over silence; within the last tick, the tick
    // decides, as the whole-second count is short of the sound by a fraction.
    if (inTail_ || s_.progressBar.position() + 1 < s_.progressBar.maximum()) endOfSong();
}

void Playback::playerProblem() {
    logPlayerProblem(true);
    if (s_.tickTimer.interval() <= 0) return;
    showPlaying();
    // The file failed while it played and is closed: the chain goes on at the next tick, as
    // after a file that does not open.
    if (s_.player.problem() == platform::MediaPlayer::Problem::CannotOpen &&
        s_.player.state() == platform::MediaPlayer::Other) {
        inTail_ = true;
        tailTicks_ = 0;
        soundEnded_ = true;
    }
}

void Playback::lengthKnown() {
    const int state = s_.player.state();
    if (state != platform::MediaPlayer::Playing && state != platform::MediaPlayer::Paused) return;
    const int length = s_.player.lengthSeconds();
    s_.progressBar.setMaximum(length);
    setCountdown(std::max(0, length - s_.progressBar.position()));
    // A count that was full on a guess too short has more to go now.
    if (s_.progressBar.position() < length) {
        inTail_ = false;
        tailTicks_ = 0;
    }
    if (s_.tickTimer.interval() > 0) showPlaying();
}

void Playback::fadeEnded() {
    if (!fading_) return;
    fading_ = false;
    s_.player.stop();
    stopControls();
    revealCurrentRow();
}

void Playback::endOfSong() {
    // The song ran out while it faded: the operator asked for a stop, not for the next song.
    if (fading_) {
        fadeEnded();
        return;
    }
    s_.progressBar.setPosition(0);
    s_.tickTimer.setInterval(0);
    forgetEnd();
    auto& list = s_.songList;
    if (list.cell(list.currentRow() + 1, 2) == text::kAutoPlay) {
        list.setCurrentRow(list.currentRow() + 1);
        list.ensureVisible(list.currentRow());
        list.setFocus();
        // A player that never reported its end may still play; the flag starts the next
        // song all the same.
        forceStart_ = true;
        playStop();
    } else {
        // Only a player that outlived its grace still plays here; the display says stopped,
        // so the player must be.
        if (s_.player.state() == platform::MediaPlayer::Playing) s_.player.stop();
        s_.statusLabel.setText(std::string(text::kStopped));
        s_.playStopButton.setCaption(std::string(text::kPlay));
        list.setCurrentRow(list.currentRow() + 1);
        revealCurrentRow();
    }
}

void Playback::next() {
    auto& list = s_.songList;
    if (list.currentRow() + 1 == list.rowCount()) list.setCurrentRow(-1);
    list.setCurrentRow(list.currentRow() + 1);
    s_.player.stop();
    stopControls();
    forceStart_ = true;
    playStop();
}

void Playback::previous() {
    auto& list = s_.songList;
    const int row = list.currentRow();
    list.setCurrentRow(row == 0 ? list.rowCount() - 1 : row - 1);
    s_.player.stop();
    stopControls();
    forceStart_ = true;
    playStop();
}

void Playback::stopControls() {
    s_.tickTimer.setInterval(0);
    forgetEnd();
    s_.statusLabel.setText(std::string(text::kStopped));
    s_.playStopButton.setCaption(std::string(text::kPlay));
    s_.progressBar.setPosition(0);
}

void Playback::forgetEnd() {
    inTail_ = false;
    tailTicks_ = 0;
    soundEnded_ = false;
}

void Playback::countDown() {
    if (countdown_.secondsLeft > 0) {
        countdown_.secondsLeft -= 1;
    } else if (countdown_.minutesLeft > 0) {
        countdown_.secondsLeft = 59;
        countdown_.minutesLeft -= 1;
    }
}

void Playback::setCountdown(int totalSeconds) {
    countdown_.minutesLeft = totalSeconds / 60;
    countdown_.secondsLeft = totalSeconds % 60;
}

void Playback::showPlaying() {
    std::string shown;
    switch (s_.player.problem()) {
        case platform::MediaPlayer::Problem::NoDevice: shown = text::kNoSoundOutput; break;
        case platform::MediaPlayer::Problem::CannotOpen:
            // With no path there was no song to fail: an empty list plays "nothing".
            if (!playingPath_.empty()) {
                shown = std::string(text::kCannotPlay) + playingName_;
                break;
            }
            [[fallthrough]];
        case platform::MediaPlayer::Problem::None:
            shown = nowPlayingText(playingName_, countdown_.minutesLeft, countdown_.secondsLeft);
            break;
    }
    s_.statusLabel.setText(shown);
}

void Playback::logPlayerProblem(bool changed) {
    std::string_view what;
    switch (s_.player.problem()) {
        case platform::MediaPlayer::Problem::NoDevice:
            what = changed ? "sound output lost" : "no sound output";
            break;
        case platform::MediaPlayer::Problem::CannotOpen:
            what = changed ? "file failed while playing" : "cannot open";
            break;
        case platform::MediaPlayer::Problem::None:
            // A change to no problem is the output that was lost coming back.
            what = changed ? "sound output back" : "cannot play";
            break;
    }
    logFailure(s_.log, what, playingPath_, s_.player.failureReason());
}

void Playback::showPlayButton() {
    const bool playing = s_.player.state() == platform::MediaPlayer::Playing;
    s_.playStopButton.setCaption(std::string(playing ? text::kStop : text::kPlay));
}

void Playback::revealCurrentRow() {
    s_.songList.ensureVisible(s_.songList.currentRow());
    s_.songList.setFocus();
}

}  // namespace melodane
