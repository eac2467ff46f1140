/*
 * Works out what follows the playing song and turns it into the texts and flags of the large
 * display. The list is the only record of the chain: column 0 is the name shown, column 1 the key
 * for the song's length, column 2 the mark that lets a row start by itself. displayContent reads
 * the timer and player to tell playing, paused and stopped apart, then takes the next row, sums
 * the chain from it and formats the seconds. Nothing is kept between calls.
 */
#include "playback/chain.h"

#include <algorithm>

#include "window/texts.h"

namespace melodane {

namespace {

std::string twoDigits(long long value) {
    return std::string(value < 10 ? "0" : "") + std::to_string(value);
}

}  // namespace

std::string clockText(long long seconds) {
    seconds = std::max(seconds, 0LL);
    const long long hours = seconds / 3600;
    // The second % 60 drops the full hours: 3725 seconds give 62 minutes, shown as 02, and the
    // result is 1:02:05.
    const std::string minutesAndSeconds =
        twoDigits(seconds / 60 % 60) + ":" + twoDigits(seconds % 60);
    return hours > 0 ? std::to_string(hours) + ":" + minutesAndSeconds : minutesAndSeconds;
}

std::optional<int> nextRow(const platform::ListView& list) {
    const int row = list.currentRow() + 1;
    if (row >= list.rowCount()) return std::nullopt;
    return row;
}

// The comparison is exact, so a cell with any other text, even an empty one, makes the row wait.
bool followsByItself(const platform::ListView& list, int row) {
    return list.cell(row, 2) == text::kAutoPlay;
}

int chainEnd(const platform::ListView& list, int next) {
    int row = next;
    while (row < list.rowCount() && followsByItself(list, row)) ++row;
    // Equals `next` when that row waits itself, which leaves the caller's loop nothing to add.
    return row;
}

std::optional<long long> chainSeconds(const platform::ListView& list,
                                      platform::SongLengths& lengths, std::optional<int> next,
                                      long long timeLeft) {
    long long total = std::max(timeLeft, 0LL);
    if (!next) return total;
    bool known = true;
    // Every length is asked for, also after one that is not known yet, so that they are all
    // read in one go.
    const int end = chainEnd(list, *next);
    for (int row = *next; row < end; ++row) {
        const auto ms = lengths.lengthMs(list.cell(row, 1));
        if (ms) {
            // Each song is rounded down before adding: two songs of 1999 ms add 2 seconds, not 3.
            total += std::max(*ms, 0LL) / 1000;
        } else {
            known = false;
        }
    }
    if (!known) return std::nullopt;
    return total;
}

platform::DisplayContent displayContent(const Playback& playback, const platform::ListView& list,
                                        const platform::ProgressBar& progressBar,
                                        const platform::Timer& tickTimer,
                                        platform::MediaPlayer& player,
                                        platform::SongLengths& songLengths) {
    platform::DisplayContent c;
    c.progressMaximum = progressBar.maximum();
    c.progressPosition = progressBar.position();
    const bool counting = tickTimer.interval() > 0;
    // The player is asked only while the timer is off, so a running timer always counts as
    // playing.
    const bool paused = !counting && player.state() == platform::MediaPlayer::Paused;
    if (!counting && !paused) {
        // Nothing plays: Play starts the selected row, or row 0, and it waits for the operator.
        c.song = text::kStopped;
        c.timeLeft = clockText(0);
        const int row = std::max(list.currentRow(), 0);
        c.next = row < list.rowCount() ? std::string(text::kNextSong) + list.cell(row, 0) +
                                             std::string(text::kWaitsForOperator)
                                       : std::string(text::kNoNextSong);
        c.chain = std::string(text::kChainLeft) + clockText(0);
        return c;
    }
    c.song = paused ? std::string(text::kPausedStatus) : playback.playingName();
    const Countdown& left = playback.countdown();
    // The minutes are widened before the multiplication, so the product is not computed in a
    // narrower type.
    const long long timeLeft = std::max(0LL, static_cast<long long>(left.minutesLeft) * 60 +
                                                 static_cast<long long>(left.secondsLeft));
    c.timeLeft = clockText(timeLeft);
    const auto next = nextRow(list);
    if (next) {
        c.next = std::string(text::kNextSong) + list.cell(*next, 0) +
                 std::string(followsByItself(list, *next) ? text::kFollowsByItself
                                                          : text::kWaitsForOperator);
    } else {
        c.next = text::kNoNextSong;
    }
    // With 8 seconds left and a waiting next row this is 8, within the mark; a following song of
    // 200000 ms makes it 208, and the warning stays off.
    const auto chain = chainSeconds(list, songLengths, next, timeLeft);
    c.chain = std::string(text::kChainLeft) +
              (chain ? clockText(*chain) : std::string(text::kChainUnknown));
    // A paused song does not run out.
    c.lastSeconds = counting && chain && *chain <= kLastSecondsMark;
    return c;
}

}  // namespace melodane
