#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/output_choice.h"

namespace melodane::platform {

// The one media player. Calls return at once; the sound plays on while the program goes on.
//
// Events come from the player, raised by the backend on the window thread:
// - App::onSongEnded() once the device has played the last sample of the open file, once per
//   play that reaches the end (never after a stop, a pause or another open); a file that
//   decodes to its end early ends there;
// - App::onPlayerProblem() whenever problem() changes while a file is open (the device went
//   away, or came back and the song goes on), and when the file fails while it plays (a read
//   error, the file gone or shortened): the file is then closed, as after a failed open
//   (problem() CannotOpen, state() Other);
// - App::onLengthKnown() when lengthSeconds() of the open file changes: it starts as the
//   estimate of the file's header or bit rate and is set right once the file has been walked
//   beside the playing sound;
// - App::onFadeEnded() once the last sample of a fade begun by fadeOut() has been played, once
//   per fade (never for a fade that another command ended first).
class MediaPlayer {
public:
    enum State { Other = 0, Playing = 1, Stopped = 2, Paused = 3 };
    enum class Problem {
        None,
        CannotOpen,  // the last open failed: not an MP3, broken, unreadable, gone, not a file
        NoDevice,    // no sound output could be opened, or it went away; the player retries
    };

    virtual ~MediaPlayer() = default;
    // Closes whatever file was open, whether or not the new one opens. An empty path, or one
    // that names no playable file, leaves no file open. Opening does not start playback.
    virtual bool open(const std::string& path) = 0;
    // Plays from `fromMs` milliseconds, or from the current position for -1 (right after open:
    // the start). A position restarts playback whether paused, stopped or playing. Every play
    // clears the pause toggle's flag. With no file open nothing happens.
    virtual bool play(long long fromMs) = 0;
    // Pauses while its own flag is clear and sets it; resumes while it is set and clears it.
    // The flag changes on every call, even when the command fails.
    virtual bool pauseToggle() = 0;
    // Stops and rewinds to the start; the file stays open. With no file open nothing happens.
    virtual bool stop() = 0;
    // Playing, Stopped (also once a file has played to its end), Paused, or Other: no file
    // open, a failed open, or a failed query.
    virtual State state() = 0;
    // The open file's length in whole seconds (fraction dropped); 0 with no file open. May
    // change once after open (App::onLengthKnown).
    virtual int lengthSeconds() = 0;
    // Why the open file makes no sound, or None.
    virtual Problem problem() const = 0;
    // The system's words for the failure problem() reports (the decoder's error, the sound
    // server's), for the log; empty when none is known.
    virtual std::string failureReason() const { return {}; }
    // Ramps the playing song's gain to silence over `ms` milliseconds, sample by sample, on
    // the curve of setFadeCurve(); the song goes on silently until App::onFadeEnded() comes,
    // and the state stays Playing until then. A pause holds the fade where it is, and the
    // pause toggle's continue goes on with it to its end; any other command (open, play,
    // stop) ends the fade with no notice. False, and nothing changes, unless a file plays.
    virtual bool fadeOut(int ms) = 0;
    // The gain in dB of every file opened from now on (the song's levelling), on top of every
    // other gain; 0 plays the file as decoded. A file already open keeps its own.
    virtual void setSongGainDb(double db) = 0;
    // How a fade and a dip fall: evenly in loudness (linear in dB down to kFloorDb, then
    // silence), or linear in amplitude.
    enum class FadeCurve { Even, Linear };
    virtual void setFadeCurve(FadeCurve curve) = 0;
    // The master level in dB (kFloorDb..0), for every song from now on; a change ramps over
    // about 20 ms, so that it never clicks.
    virtual void setLevel(double db) = 0;
    // The dip under speech: on, the music falls by `db` (below 0) over `ms` milliseconds on the
    // fade's curve and stays there, through stops and the songs that follow; off, it comes back
    // over the same time.
    virtual void setDip(bool on, double db, int ms) = 0;
    // What the device has played lately, not what was decoded: the peak of the last tenth of a
    // second and the loudness (mean power) of the last three seconds, in dBFS, each kFloorDb
    // or below for silence. Nothing while no song plays.
    struct Meter {
        double peakDb = kFloorDb;
        double loudnessDb = kFloorDb;
        bool operator==(const Meter&) const = default;
    };
    static constexpr double kFloorDb = -60.0;
    virtual std::optional<Meter> meter() const = 0;
    // The sound outputs by the names the system shows; the system's default is not among them.
    virtual std::vector<std::string> outputs() = 0;
    // The output for the next play on: the one of this name while it is present, else the
    // system's default. Empty: the default.
    virtual void setOutput(const std::string& name) = 0;
    // The name outputs() shows for the output `name` stands for (platform/output_choice.h);
    // "" when it stands for none present.
    virtual std::string outputShownAs(const std::string& name) {
        return findOutput(name, outputs(), {});
    }
};

}  // namespace melodane::platform
