/*
 * Turns requests from outside into the program's own operations and levels: command words by exact
 * match in a table, media-control methods by the playback state, volumes by converting between
 * whole dB and amplitude. The functions share no state and run nothing themselves; the caller gets
 * an operation back, or nothing where the request is to have no effect.
 */
#include "app/remote.h"

#include <algorithm>
#include <cmath>

#include "app/operator_settings.h"

namespace melodane {

std::optional<Operation> remoteOperation(std::string_view word) {
    for (const auto& command : kRemoteCommands) {
        if (command.word == word) return command.operation;
    }
    return std::nullopt;
}

double mediaVolumeOfLevel(int db) {
    return std::pow(10.0, std::clamp(db, kLowestLevelDb, 0) / 20.0);
}

int levelOfMediaVolume(double volume) {
    // NaN and the rest below the lowest level's amplitude read as the lowest.
    if (!(volume > mediaVolumeOfLevel(kLowestLevelDb))) return kLowestLevelDb;
    if (volume >= 1.0) return 0;
    // The two returns above keep zero, negative numbers and NaN away from the logarithm. A volume
    // of 0.5 gives -6.02, so -6 dB.
    return static_cast<int>(std::lround(20.0 * std::log10(volume)));
}

std::optional<Operation> mediaControlOperation(MediaControl control, NowPlaying::Status status) {
    using Status = NowPlaying::Status;
    switch (control) {
        case MediaControl::PlayPause:
            return status == Status::Stopped ? Operation::PlayStop : Operation::PauseContinue;
        case MediaControl::Play:
            if (status == Status::Paused) return Operation::PauseContinue;
            if (status == Status::Stopped) return Operation::PlayStop;
            return std::nullopt;
        case MediaControl::Pause:
            if (status == Status::Playing) return Operation::PauseContinue;
            return std::nullopt;
        case MediaControl::Stop: return Operation::Stop;
        case MediaControl::Next: return Operation::NextSong;
        case MediaControl::Previous: return Operation::PreviousSong;
    }
    return std::nullopt;
}

}  // namespace melodane
