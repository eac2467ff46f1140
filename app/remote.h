// Commands that reach the program from outside its window: the words of the command line (and
// of the bus or the window message that carries them), and the media-control methods of a
// desktop's sound menu or media keys, with what those clients are told of the song that plays.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "window/operations.h"

namespace melodane {

struct RemoteCommand {
    std::string_view word;  // "play-stop": the option is "--play-stop" (Windows: "/play-stop")
    Operation operation;
};

inline constexpr std::array<RemoteCommand, 9> kRemoteCommands{{
    {"play-stop", Operation::PlayStop},
    {"pause-continue", Operation::PauseContinue},
    {"next", Operation::NextSong},
    {"previous", Operation::PreviousSong},
    {"fade-out", Operation::FadeOut},
    {"stop", Operation::Stop},
    {"volume-up", Operation::VolumeUp},
    {"volume-down", Operation::VolumeDown},
    {"dip", Operation::Dip},
}};

// The operation of a command word; any other text (another case, a prefix, "") runs nothing,
// so that whatever another process sends can do no more than a key could.
std::optional<Operation> remoteOperation(std::string_view word);

// What a media-control client is told: changes of it are announced, the position is read
// when asked.
struct NowPlaying {
    enum class Status { Stopped, Playing, Paused };
    Status status = Status::Stopped;
    std::string name;        // the song that plays or is paused; "" when stopped
    long long lengthUs = 0;  // its length as the countdown has it, in whole seconds
    int levelDb = 0;         // the master level, whatever plays
    bool operator==(const NowPlaying&) const = default;
};

// The master level as a media-control client has it, 0..1 in amplitude (1: 0 dB), and back to
// whole dB; 0 and anything below the lowest level is the lowest.
double mediaVolumeOfLevel(int db);
int levelOfMediaVolume(double volume);

enum class MediaControl { PlayPause, Play, Pause, Stop, Next, Previous };

// The operation a media-control method runs in this state, as an operator would expect of it:
// Play does not restart a song that plays, Pause does not continue a paused one, PlayPause
// pauses or continues a song that plays or is paused and plays otherwise.
std::optional<Operation> mediaControlOperation(MediaControl control, NowPlaying::Status status);

}  // namespace melodane
