#include "platform/linux/pulse_output.h"

#include <algorithm>
#include <utility>

namespace melodane::linux_backend {

namespace {

// The stream holds this much in all and is refilled in steps of kRefillUs. Asking the server to
// keep its latency to it (PA_STREAM_ADJUST_LATENCY) keeps the device's own buffer small as well:
// what the server reports played is what was heard, a new song reaches the device at once, and
// the end is heard when it is counted, whether or not another client holds the sink at low
// latency.
constexpr pa_usec_t kTargetUs = 150'000;
constexpr pa_usec_t kRefillUs = 40'000;
constexpr pa_usec_t kStartUs = 10'000;
// How close to the last frame counts as played: the server's clock is read in steps.
constexpr pa_usec_t kDrainSlackUs = 1'000;
constexpr pa_usec_t kStallUs = 30'000;
// How long the stream of a song heard to its end waits for the next song.
constexpr pa_usec_t kLingerUs = 1'000'000;

}  // namespace

// The loop's lock, but not on the loop's own thread, where callbacks already hold it.
class PulseOutput::Lock {
public:
    explicit Lock(pa_threaded_mainloop* loop)
        : loop_(loop != nullptr && pa_threaded_mainloop_in_thread(loop) == 0 ? loop : nullptr) {
        if (loop_ != nullptr) pa_threaded_mainloop_lock(loop_);
    }
    ~Lock() {
        if (loop_ != nullptr) pa_threaded_mainloop_unlock(loop_);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

PulseOutput::PulseOutput() {
    loop_ = pa_threaded_mainloop_new();
    if (loop_ == nullptr) return;
    api_ = pa_threaded_mainloop_get_api(loop_);
    const Lock lock(loop_);
    if (pa_threaded_mainloop_start(loop_) < 0) {
        api_ = nullptr;
        return;
    }
    connect();  // early, so that the first play finds the server ready
}

PulseOutput::~PulseOutput() {
    if (loop_ == nullptr) return;
    {
        const Lock lock(loop_);
        closeStream();
        dropContext();
    }
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

bool PulseOutput::serverAnswers() {
    const Lock lock(loop_);
    // A server that went away may be back: every question tries it again.
    if (context_ == nullptr || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) connect();
    return context_ != nullptr && PA_CONTEXT_IS_GOOD(pa_context_get_state(context_));
}

// ---------------------------------------------------------------- the server connection

void PulseOutput::connect() {
    if (api_ == nullptr) return;
    if (context_ != nullptr) {
        if (PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) return;
        dropContext();
    }
    context_ = pa_context_new(api_, "Melodane");
    if (context_ == nullptr) return;
    pa_context_set_state_callback(context_, &PulseOutput::onContextState, this);
    // Never start a server of our own: the desktop's is the device.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) dropContext();
}

void PulseOutput::dropContext() {
    if (context_ == nullptr) return;
    pa_context_set_state_callback(context_, nullptr, nullptr);
    // The server drops every stream of a connection that ends.
    for (pa_stream* s : std::exchange(closing_, {})) {
        pa_stream_set_state_callback(s, nullptr, nullptr);
        pa_stream_unref(s);
    }
    pa_context_disconnect(context_);
    pa_context_unref(std::exchange(context_, nullptr));
}

void PulseOutput::onContextState(pa_context* c, void* self) {
    auto& o = *static_cast<PulseOutput*>(self);
    if (c != o.context_) return;
    const pa_context_state_t state = pa_context_get_state(c);
    if (state == PA_CONTEXT_READY) {
        pa_threaded_mainloop_signal(o.loop_, 0);
    } else if (!PA_CONTEXT_IS_GOOD(state)) {
        o.lose();
        pa_threaded_mainloop_signal(o.loop_, 0);
    }
}

// ---------------------------------------------------------------- devices

std::vector<std::string> PulseOutput::deviceIds() {
    const Lock lock(loop_);
    return ids_;
}

std::vector<std::string> PulseOutput::devices() {
    const Lock lock(loop_);
    std::vector<std::string> names;
    if (context_ == nullptr || pa_context_get_state(context_) != PA_CONTEXT_READY) return names;
    struct Listing {
        PulseOutput* self;
        std::vector<std::string>* names;
        bool done = false;
    } listing{this, &names};
    sinks_.clear();
    ids_.clear();
    pa_operation* op = pa_context_get_sink_info_list(
        context_,
        [](pa_context*, const pa_sink_info* info, int eol, void* data) {
            auto& l = *static_cast<Listing*>(data);
            if (eol != 0 || info == nullptr) {
                l.done = true;
                pa_threaded_mainloop_signal(l.self->loop_, 0);
                return;
            }
            const std::string shown = info->description != nullptr ? info->description : info->name;
            l.names->push_back(shown);
            l.self->sinks_.emplace(shown, info->name);
            l.self->ids_.emplace_back(info->name);
        },
        &listing);
    if (op == nullptr) return names;
    while (!listing.done && pa_operation_get_state(op) == PA_OPERATION_RUNNING &&
           pa_context_get_state(context_) == PA_CONTEXT_READY) {
        pa_threaded_mainloop_wait(loop_);
    }
    pa_operation_unref(op);
    return names;
}

// ---------------------------------------------------------------- the stream

bool PulseOutput::open(const std::string& device, sound::SampleFormat format, Listener& listener,
                       bool paused) {
    // A name chosen in an earlier run, or before the last listing: its sink looked up first.
    if (!device.empty() && sinks_.find(device) == sinks_.end()) devices();
    const Lock lock(loop_);
    if (listener_ != nullptr) closeStream();
    if (idle_ && stream_ != nullptr && format == format_ && device == device_ &&
        pa_stream_get_state(stream_) == PA_STREAM_READY) {
        reuse(listener, paused);
        return true;
    }
    closeStream();
    if (context_ == nullptr || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
        connect();  // for the next try: the server may be back by then
        return false;
    }
    if (pa_context_get_state(context_) != PA_CONTEXT_READY) {
        // Still connecting: wait for it here, briefly, rather than play nothing.
        while (context_ != nullptr && pa_context_get_state(context_) != PA_CONTEXT_READY &&
               PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
            pa_threaded_mainloop_wait(loop_);
        }
        if (context_ == nullptr || pa_context_get_state(context_) != PA_CONTEXT_READY) {
            return false;
        }
    }
    const pa_sample_spec sampleSpec{PA_SAMPLE_S16NE, static_cast<std::uint32_t>(format.rate),
                                    static_cast<std::uint8_t>(format.channels)};
    stream_ = pa_stream_new(context_, "Melodane", &sampleSpec, nullptr);
    if (stream_ == nullptr) return false;
    listener_ = &listener;
    format_ = format;
    paused_ = paused;
    ended_ = drainedSent_ = lostSent_ = false;
    lastCheck_ = 0;
    pulled_ = 0;
    played_ = 0;
    device_ = device;
    pa_stream_set_state_callback(stream_, &PulseOutput::onStreamState, this);
    pa_stream_set_write_callback(stream_, &PulseOutput::onWritable, this);
    pa_stream_set_underflow_callback(stream_, &PulseOutput::onUnderflow, this);
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kTargetUs, &sampleSpec));
    // Playback starts with the first write, whatever the server asked for first.
    attr.prebuf = static_cast<std::uint32_t>(pa_usec_to_bytes(kStartUs, &sampleSpec));
    attr.minreq = static_cast<std::uint32_t>(pa_usec_to_bytes(kRefillUs, &sampleSpec));
    attr.fragsize = static_cast<std::uint32_t>(-1);
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY |
        (paused ? PA_STREAM_START_CORKED : 0));
    const auto sink = sinks_.find(device);
    const char* sinkName = device.empty() || sink == sinks_.end() ? nullptr : sink->second.c_str();
    if (pa_stream_connect_playback(stream_, sinkName, &attr, flags, nullptr, nullptr) < 0) {
        closeStream();
        return false;
    }
    return true;
}

void PulseOutput::pause(bool paused) {
    const Lock lock(loop_);
    if (stream_ == nullptr || paused == paused_) return;
    played_ = playedLocked();  // where it stands while held
    paused_ = paused;
    if (pa_operation* o = pa_stream_cork(stream_, paused ? 1 : 0, nullptr, nullptr)) {
        pa_operation_unref(o);
    }
    if (!paused && ended_) armDrainCheck(0);
}

void PulseOutput::close() {
    const Lock lock(loop_);
    // A song heard to its end leaves its stream open a while, for the next song to follow on:
    // closed, the sink would go back to its longest latency at once (an idle sink of
    // PulseAudio 16.1 renders up to two seconds ahead) and the next stream would wait behind that
    // silence.
    if (listener_ != nullptr && stream_ != nullptr && drainedSent_ && !lostSent_ && !paused_ &&
        pa_stream_get_state(stream_) == PA_STREAM_READY) {
        listener_ = nullptr;
        idle_ = true;
        arm(idleTimer_, kLingerUs, &PulseOutput::onIdleTimer);
        return;
    }
    closeStream();
}

// The next song on the stream of the last: its frames are counted from here.
void PulseOutput::reuse(Listener& listener, bool paused) {
    cancel(idleTimer_);
    idle_ = false;
    listener_ = &listener;
    ended_ = drainedSent_ = lostSent_ = false;
    base_ = pulled_;
    lastCheck_ = 0;
    if (paused != paused_) {
        paused_ = paused;
        if (pa_operation* o = pa_stream_cork(stream_, paused ? 1 : 0, nullptr, nullptr)) {
            pa_operation_unref(o);
        }
    }
    // The server asked for data while the stream ran dry and asks no more: write on the loop's
    // thread, never inside open().
    arm(resumeTimer_, 0, &PulseOutput::onResumeTimer);
}

void PulseOutput::onIdleTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
    auto& o = *static_cast<PulseOutput*>(self);
    if (o.idle_) o.closeStream();
}

void PulseOutput::onResumeTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*,
                                void* self) {
    auto& o = *static_cast<PulseOutput*>(self);
    if (o.stream_ != nullptr && o.listener_ != nullptr) o.write(pa_stream_writable_size(o.stream_));
}

void PulseOutput::closeStream() {
    cancel(drainTimer_);
    cancel(idleTimer_);
    cancel(resumeTimer_);
    idle_ = false;
    listener_ = nullptr;
    played_ = 0;
    pulled_ = 0;
    base_ = 0;
    if (stream_ == nullptr) return;
    pa_stream* s = std::exchange(stream_, nullptr);
    pa_stream_set_write_callback(s, nullptr, nullptr);
    pa_stream_set_underflow_callback(s, nullptr, nullptr);
    if (pa_stream_get_state(s) == PA_STREAM_CREATING) {
        // libpulse refuses to disconnect a stream the server has not answered for yet, and one
        // dropped then stays on the server as long as the connection does (at 255 the server
        // takes no more): it is closed once the server has answered.
        pa_stream_set_state_callback(s, &PulseOutput::onClosingState, this);
        closing_.push_back(s);
        return;
    }
    pa_stream_set_state_callback(s, nullptr, nullptr);
    pa_stream_disconnect(s);
    pa_stream_unref(s);
}

void PulseOutput::onClosingState(pa_stream* s, void* self) {
    auto& o = *static_cast<PulseOutput*>(self);
    const pa_stream_state_t state = pa_stream_get_state(s);
    if (state == PA_STREAM_CREATING) return;
    const auto it = std::find(o.closing_.begin(), o.closing_.end(), s);
    if (it == o.closing_.end()) return;
    o.closing_.erase(it);
    pa_stream_set_state_callback(s, nullptr, nullptr);
    if (state == PA_STREAM_READY) pa_stream_disconnect(s);
    pa_stream_unref(s);
}

std::size_t PulseOutput::spareStreams() const {
    const Lock lock(loop_);
    return closing_.size() + (idle_ && stream_ != nullptr ? 1 : 0);
}

void PulseOutput::dropSpareStreams() {
    const Lock lock(loop_);
    if (idle_) closeStream();
}

std::uint64_t PulseOutput::framesPlayed() const {
    const Lock lock(loop_);
    if (listener_ == nullptr) return 0;
    const std::uint64_t played = playedLocked();
    return played > base_ ? played - base_ : 0;
}

std::uint64_t PulseOutput::playedLocked() const {
    std::uint64_t best = played_.load();
    if (stream_ == nullptr || lostSent_ || paused_ ||
        pa_stream_get_state(stream_) != PA_STREAM_READY) {
        return best;
    }
    pa_usec_t t = 0;
    if (pa_stream_get_time(stream_, &t) == 0) {
        const auto frames =
            static_cast<std::uint64_t>(t) * static_cast<std::uint64_t>(format_.rate) / 1'000'000;
        best = std::max(best, std::min(frames, pulled_));
        played_ = best;
    }
    return best;
}

void PulseOutput::onStreamState(pa_stream* s, void* self) {
    auto& o = *static_cast<PulseOutput*>(self);
    if (s != o.stream_) return;
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(s))) o.lose();
}

void PulseOutput::onWritable(pa_stream* s, std::size_t bytes, void* self) {
    auto& o = *static_cast<PulseOutput*>(self);
    if (s == o.stream_) o.write(bytes);
}

void PulseOutput::onUnderflow(pa_stream* s, void* self) {
    auto& o = *static_cast<PulseOutput*>(self);
    if (s == o.stream_ && o.ended_) o.armDrainCheck(0);
}

void PulseOutput::write(std::size_t bytes) {
    if (listener_ == nullptr || ended_) return;
    const auto frameBytes = static_cast<std::size_t>(format_.channels) * sizeof(std::int16_t);
    while (bytes >= frameBytes) {
        void* data = nullptr;
        std::size_t size = bytes - bytes % frameBytes;
        if (pa_stream_begin_write(stream_, &data, &size) < 0 || data == nullptr) return;
        size -= size % frameBytes;
        const std::size_t want = size / frameBytes;
        const std::size_t got = listener_->pull(std::span<std::int16_t>(
            static_cast<std::int16_t*>(data), want * static_cast<std::size_t>(format_.channels)));
        if (got > 0) {
            pa_stream_write(stream_, data, got * frameBytes, nullptr, 0, PA_SEEK_RELATIVE);
        } else {
            pa_stream_cancel_write(stream_);
        }
        pulled_ += got;
        bytes -= std::min(bytes, got * frameBytes);
        if (got < want) {
            ended_ = true;
            // A song shorter than the start threshold must start all the same.
            if (pa_operation* o = pa_stream_trigger(stream_, nullptr, nullptr)) {
                pa_operation_unref(o);
            }
            armDrainCheck(0);
            return;
        }
        if (got == 0) return;
    }
}

// ---------------------------------------------------------------- the end

// The end is counted from the frames the server says were played, never from a drain: a
// drain completes only when the whole device buffer has moved on, which on an idle sink (no
// other client holding it at low latency) takes seconds.
void PulseOutput::checkDrained() {
    if (listener_ == nullptr || !ended_ || drainedSent_ || paused_ || lostSent_) return;
    const std::uint64_t played = playedLocked();
    const auto rate = static_cast<std::uint64_t>(format_.rate);
    // The server's clock stops a few milliseconds short of the last frame once the stream has
    // run dry (what it reckons the device still holds): a time that stood still since the
    // last look, that close to the end, is the end.
    const bool stalled = played == lastCheck_ && pulled_ - played <= rate * kStallUs / 1'000'000;
    lastCheck_ = played;
    if (played + rate * kDrainSlackUs / 1'000'000 >= pulled_ || stalled) {
        drainedSent_ = true;
        played_ = pulled_;
        listener_->drained();
        return;
    }
    const auto leftUs = static_cast<pa_usec_t>((pulled_ - played) * 1'000'000 /
                                               static_cast<std::uint64_t>(format_.rate));
    armDrainCheck(std::clamp<pa_usec_t>(leftUs, 3'000, 50'000));
}

void PulseOutput::armDrainCheck(pa_usec_t inUs) {
    arm(drainTimer_, inUs, &PulseOutput::onDrainTimer);
}

void PulseOutput::arm(pa_time_event*& event, pa_usec_t inUs, pa_time_event_cb_t callback) {
    if (api_ == nullptr) return;
    struct timeval at {};
    pa_gettimeofday(&at);
    pa_timeval_add(&at, inUs);
    if (event != nullptr) {
        api_->time_restart(event, &at);
    } else {
        event = api_->time_new(api_, &at, callback, this);
    }
}

void PulseOutput::cancel(pa_time_event*& event) {
    if (event != nullptr && api_ != nullptr) api_->time_free(std::exchange(event, nullptr));
}

void PulseOutput::onDrainTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*,
                               void* self) {
    auto& o = *static_cast<PulseOutput*>(self);
    if (o.stream_ == nullptr) return;
    // Fresh timing first: the interpolated time may be a while old.
    if (pa_operation* op = pa_stream_update_timing_info(o.stream_, &PulseOutput::onTiming, self)) {
        pa_operation_unref(op);
        return;
    }
    o.checkDrained();
}

void PulseOutput::onTiming(pa_stream* s, int /*success*/, void* self) {
    auto& o = *static_cast<PulseOutput*>(self);
    if (s == o.stream_) o.checkDrained();
}

std::string PulseOutput::failureReason() const {
    const Lock lock(loop_);
    if (context_ == nullptr) return "no sound server";
    const int error = pa_context_errno(context_);
    return error == PA_OK ? std::string() : std::string(pa_strerror(error));
}

void PulseOutput::lose() {
    if (listener_ == nullptr || lostSent_) return;
    played_ = playedLocked();
    lostSent_ = true;
    listener_->lost();
}

}  // namespace melodane::linux_backend
