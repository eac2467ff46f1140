#include "playback/playback.h"

#include <algorithm>

#include "app/texts.h"

namespace melodane {

namespace {

std::string lastTwo(std::int32_t value) {
    std::string s = std::to_string(value);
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
    if (p_.player.state() == platform::MediaPlayer::Playing && state_.forceStart == 0) {
        p_.player.stop();
        stopControls();
    } else {
        play();
    }
    revealCurrentRow();
}

void Playback::play() {
    state_.forceStart = 0;
    if (p_.songList.currentRow() == -1) {
        p_.songList.setCurrentRow(0);
        revealCurrentRow();
    }
    p_.player.open(p_.songList.cell(p_.songList.currentRow(), 1));
    p_.player.play(-1);
    p_.timer.setInterval(1000);
    const int length = p_.player.lengthSeconds();
    p_.progress.setMaximum(length);
    p_.progress.setPosition(0);
    setCountdown(length);
    showNowPlaying();
    p_.button1.setCaption(std::string(text::kStop));
}

void Playback::pauseContinue() {
    const int playerState = p_.player.state();
    // With no file open there is nothing to continue; a countdown started then would end a
    // song that never played.
    if (playerState == platform::MediaPlayer::Other) return;
    if (playerState == platform::MediaPlayer::Playing) {
        p_.player.pauseToggle();
        p_.timer.setInterval(0);
        p_.statusLabel.setText(std::string(text::kPausedStatus));
        p_.button2.setCaption(std::string(text::kContinue));
    } else {
        const int played = p_.progress.position();
        p_.player.play(static_cast<long long>(played) * 1000);
        p_.timer.setInterval(1000);
        p_.button2.setCaption(std::string(text::kPause));
        // After a stop or the end of a song the bar is back at 0, so the song has its whole
        // length to go again; while paused this equals the frozen countdown.
        setCountdown(std::max(0, p_.player.lengthSeconds() - played));
        showNowPlaying();
    }
    revealCurrentRow();
}

void Playback::tick() {
    if (state_.secondsLeft == 0) {
        state_.secondsLeft = 59;
        state_.minutesLeft -= 1;
    } else {
        state_.secondsLeft -= 1;
    }
    showNowPlaying();

    p_.progress.setPosition(p_.progress.position() + 1);
    if (p_.progress.position() < p_.progress.maximum()) return;

    p_.progress.setPosition(0);
    p_.timer.setInterval(0);
    auto& list = p_.songList;
    if (list.cell(list.currentRow() + 1, 2) == text::kAutoPlay) {
        list.setCurrentRow(list.currentRow() + 1);
        list.ensureVisible(list.currentRow());
        list.setFocus();
        // The ending song may still report playing for the fraction of a second the length
        // dropped; the flag makes play/stop start the next one all the same.
        state_.forceStart = 1;
        playStop();
    } else {
        p_.statusLabel.setText(std::string(text::kStopped));
        p_.button1.setCaption(std::string(text::kPlay));
        list.setCurrentRow(list.currentRow() + 1);
        revealCurrentRow();
    }
}

void Playback::next() {
    auto& list = p_.songList;
    if (list.currentRow() + 1 == list.rowCount()) list.setCurrentRow(-1);
    list.setCurrentRow(list.currentRow() + 1);
    p_.player.stop();
    stopControls();
    state_.forceStart = 1;
    playStop();
}

void Playback::previous() {
    auto& list = p_.songList;
    const int row = list.currentRow();
    list.setCurrentRow(row == 0 ? list.rowCount() - 1 : row - 1);
    p_.player.stop();
    stopControls();
    state_.forceStart = 1;
    playStop();
}

void Playback::stopControls() {
    p_.timer.setInterval(0);
    p_.statusLabel.setText(std::string(text::kStopped));
    p_.button1.setCaption(std::string(text::kPlay));
    p_.progress.setPosition(0);
}

void Playback::setCountdown(int totalSeconds) {
    state_.minutesLeft = totalSeconds / 60;
    state_.secondsLeft = totalSeconds % 60;
}

void Playback::showNowPlaying() {
    const std::string name = p_.songList.cell(p_.songList.currentRow(), 0);
    p_.statusLabel.setText(nowPlayingText(name, state_.minutesLeft, state_.secondsLeft));
}

void Playback::revealCurrentRow() {
    p_.songList.ensureVisible(p_.songList.currentRow());
    p_.songList.setFocus();
}

}  // namespace melodane
