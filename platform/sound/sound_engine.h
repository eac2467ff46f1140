// The media player of both backends: a SoundFile decoded into a buffer that a SoundOutput
// pulls from on its own thread. The position is what the output reports played; the end
// comes once the device has played the last sample; each play has a gain that can ramp to
// silence sample by sample; a lost device is said and opened again.
//
// How a backend plugs in:
//     SoundEngine engine(output, [&] { /* post to the window thread: engine.deliver() */ });
//     engine.onEnded = [&] { app.onSongEnded(); };   // and the other events
// `wake` may be called from any thread, often (it is coalesced: at most one is outstanding
// until deliver() runs); it must only post (Qt: a queued invocation; Win32: PostMessage),
// never call deliver() itself. deliver() raises the events on the window thread.
//
// Everything but wake() runs on the window thread. The engine's own threads (one decoding
// ahead of the output, one walking the open file for its exact length) never touch the
// window; the output's thread only pulls samples and sets flags.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media_player.h"
#include "platform/sound/sound_file.h"
#include "platform/sound/sound_output.h"

namespace melodane::sound {

class SoundEngine final : public platform::MediaPlayer {
public:
    struct Options {
        // False for tests: nothing runs on a thread of the engine's own. The output's pull
        // decodes what it needs itself, and runPendingWork() walks for the length.
        bool threads = true;
        // While the device is lost and a song plays, how often it is opened again.
        int retryMs = 1'000;
        // How far the decoder keeps ahead of the output.
        int bufferMs = 500;
    };

    // The output and the files outlive the engine. Without `files`, the libmpg123 decoder.
    SoundEngine(SoundOutput& output, std::function<void()> wake, Options options,
                std::unique_ptr<SoundFiles> files = nullptr);
    SoundEngine(SoundOutput& output, std::function<void()> wake);
    ~SoundEngine() override;
    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    // platform::MediaPlayer, as its header says.
    bool open(const std::string& path) override;
    bool play(long long fromMs) override;
    bool pauseToggle() override;
    bool stop() override;
    State state() override;
    int lengthSeconds() override;
    Problem problem() const override;
    std::string failureReason() const override;
    bool fadeOut(int ms) override;
    void setSongGainDb(double db) override;
    void setFadeCurve(FadeCurve curve) override;
    void setLevel(double db) override;
    void setDip(bool on, double db, int ms) override;
    std::optional<Meter> meter() const override;
    std::vector<std::string> outputs() override;
    void setOutput(const std::string& name) override;
    std::string outputShownAs(const std::string& name) override;

    // The window thread's answer to wake(): raises whatever came from the other threads.
    void deliver();

    // Raised by deliver(), on the window thread, each never for a play that a later command
    // replaced.
    std::function<void()> onEnded;
    std::function<void()> onProblemChanged;
    std::function<void()> onFadeEnded;
    std::function<void()> onLengthKnown;  // lengthSeconds() changed from the estimate

    // Where the listener is while a song plays: which play (a number that changes with every
    // command that replaces the sound) and the position the device has played, in
    // microseconds; held while the device is away (the song is still on, but nothing is heard
    // until it is back, from where its sound was). Nothing while not playing.
    struct Played {
        std::uint64_t play;
        long long positionUs;
        bool held = false;
    };
    std::optional<Played> played() const;

    // Only with Options::threads false: the work the engine's threads would do, done now.
    void runPendingWork();

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace melodane::sound
