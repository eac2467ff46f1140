#include "app/remote.h"

namespace melodane {

std::optional<Operation> remoteOperation(std::string_view word) {
    for (const auto& command : kRemoteCommands) {
        if (command.word == word) return command.operation;
    }
    return std::nullopt;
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
