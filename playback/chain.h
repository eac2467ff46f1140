// What follows the song that plays: the next row, the automatic chain and its time, and the
// large display's content built from them.
#pragma once

#include <optional>
#include <string>

#include "platform/controls.h"
#include "platform/display.h"
#include "platform/media_player.h"
#include "playback/playback.h"

namespace melodane {

// The time left turns red this many seconds before the music stops by itself.
inline constexpr long long kLastSecondsMark = 10;

// "mm:ss", and "h:mm:ss" from an hour; a negative time as 00:00.
std::string clockText(long long seconds);

// The row that the end of the playing song starts or selects: the one after the selected row
// (row 0 while none is selected), as the end of a song takes it; nothing after the last row.
std::optional<int> nextRow(const platform::ListView& list);
// The row starts by itself when the row above it ends.
bool followsByItself(const platform::ListView& list, int row);
// The first row from `next` on that waits for the operator, or the row count: where the
// automatic chain stops.
int chainEnd(const platform::ListView& list, int next);
// The time until the music stops by itself: `timeLeft` seconds of this song plus each song
// of the chain from `next` on, in the whole seconds the countdown will give it. Nothing while
// a length is still being read.
std::optional<long long> chainSeconds(const platform::ListView& list,
                                      platform::SongLengths& lengths, std::optional<int> next,
                                      long long timeLeft);

// Everything the large display shows now: the song and its time from playback, whether it
// plays from the timer and the player, and what follows from the list and the lengths read.
platform::DisplayContent displayContent(const Playback& playback, const platform::ListView& list,
                                        const platform::ProgressBar& progressBar,
                                        const platform::Timer& tickTimer,
                                        platform::MediaPlayer& player,
                                        platform::SongLengths& songLengths);

}  // namespace melodane
