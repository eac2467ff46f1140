#include "platform/linux/alsa_output.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <utility>

namespace melodane::linux_backend {

namespace {

// What ALSA holds ahead of the device: the heard position and a new song lag it at most.
constexpr unsigned kLatencyUs = 100'000;

std::string hint(void* entry, const char* id) {
    char* value = snd_device_name_get_hint(entry, id);
    if (value == nullptr) return {};
    std::string text(value);
    // NOLINTNEXTLINE(cppcoreguidelines-no-malloc,cppcoreguidelines-owning-memory): ALSA's copy
    std::free(value);
    return text;
}

// NOLINTNEXTLINE(cert-dcl50-cpp): ALSA's handler is a C variadic function
void quiet(const char* /*file*/, int /*line*/, const char* /*function*/, int /*err*/,
           const char* /*fmt*/, ...) {}

}  // namespace

AlsaOutput::AlsaOutput() {
    // A machine without a card is an answer, not an error to print: the player says it.
    snd_lib_error_set_handler(&quiet);
}

AlsaOutput::~AlsaOutput() { close(); }

std::vector<std::string> AlsaOutput::devices() {
    std::vector<std::string> shown;
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0) return shown;
    names_.clear();
    ids_.clear();
    for (void** h = hints; *h != nullptr; ++h) {
        const std::string name = hint(*h, "NAME");
        const std::string io = hint(*h, "IOID");
        if (name.empty() || io == "Input" || name == "null" || name == "default") continue;
        std::string desc = hint(*h, "DESC");
        std::replace(desc.begin(), desc.end(), '\n', ' ');
        if (desc.empty()) desc = name;
        if (names_.emplace(desc, name).second) {
            shown.push_back(desc);
            ids_.push_back(name);
        }
    }
    snd_device_name_free_hint(hints);
    return shown;
}

bool AlsaOutput::open(const std::string& device, sound::SampleFormat format, Listener& listener,
                      bool paused) {
    close();
    const auto known = names_.find(device);
    const std::string name = device.empty() || known == names_.end() ? "default" : known->second;
    snd_pcm_t* raw = nullptr;
    // Not blocking while opening: a device another program holds is no device now.
    int error = snd_pcm_open(&raw, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    error_ = error;
    if (error < 0) return false;
    Pcm pcm(raw);
    if ((error = snd_pcm_nonblock(pcm.get(), 0)) < 0 ||
        (error = snd_pcm_set_params(pcm.get(), SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED,
                                    static_cast<unsigned>(format.channels),
                                    static_cast<unsigned>(format.rate), 1, kLatencyUs)) < 0 ||
        (error = snd_pcm_get_params(pcm.get(), &buffer_, &period_)) < 0 || period_ == 0) {
        error_ = error;
        return false;
    }
    pcm_ = std::move(pcm);
    listener_ = &listener;
    channels_ = static_cast<std::size_t>(format.channels);
    rate_ = format.rate;
    written_ = 0;
    history_.clear();
    replay_.clear();
    played_ = 0;
    paused_ = paused;
    quit_ = false;
    thread_ = std::thread([this] { run(); });
    return true;
}

void AlsaOutput::pause(bool paused) {
    {
        const std::lock_guard lock(mutex_);
        paused_ = paused;
    }
    changed_.notify_all();
}

void AlsaOutput::close() {
    if (!thread_.joinable()) return;
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();  // a blocking write returns within a period
    pcm_.reset();
    listener_ = nullptr;
    played_ = 0;
}

// ---------------------------------------------------------------- the output's thread

void AlsaOutput::run() {
    std::vector<std::int16_t> period(period_ * channels_);
    bool ended = false;
    bool held = false;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            if (paused_ && !held) {
                lock.unlock();
                holdDevice();
                held = true;
                lock.lock();
            }
            changed_.wait(lock, [this] { return quit_ || !paused_; });
            if (quit_) return;
        }
        if (held) {
            held = false;
            snd_pcm_prepare(pcm_.get());
            const std::vector<std::int16_t> again = std::exchange(replay_, {});
            if (!writeAll(again.data(), again.size() / channels_)) return;
        }
        if (!ended) {
            const std::size_t got = listener_->pull(period);
            if (!writeAll(period.data(), got)) return;
            if (got < period_) {
                ended = true;
                // Whatever is short of a period still has to reach the device.
                snd_pcm_start(pcm_.get());
            }
            continue;
        }
        // The end: wait, a little at a time, until the device has played all it holds.
        updatePlayed();
        if (played_.load() >= written_) {
            listener_->drained();
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return quit_; });
            return;
        }
        const auto leftUs = static_cast<long long>((written_ - played_.load()) * 1'000'000 /
                                                   static_cast<std::uint64_t>(rate_));
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::microseconds(std::clamp(leftUs, 1'000LL, 20'000LL)),
                          [this] { return quit_ || paused_; });
    }
}

std::string AlsaOutput::failureReason() const {
    const int error = error_.load();
    return error < 0 ? std::string(snd_strerror(error)) : std::string();
}

bool AlsaOutput::writeAll(const std::int16_t* samples, snd_pcm_uframes_t frames) {
    while (frames > 0) {
        const snd_pcm_sframes_t done = snd_pcm_writei(pcm_.get(), samples, frames);
        if (done < 0) {
            // An underrun (a slow decoder) or a suspend is survived; anything else is the
            // device gone.
            if (snd_pcm_recover(pcm_.get(), static_cast<int>(done), 1) < 0) {
                error_ = static_cast<int>(done);
                listener_->lost();
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return quit_; });
                return false;
            }
            continue;
        }
        const auto n = static_cast<snd_pcm_uframes_t>(done);
        remember(samples, n);
        written_ += n;
        samples += n * channels_;
        frames -= n;
        updatePlayed();
    }
    return true;
}

// Keeps what the device may not have played yet, to write it again after a pause: dropping
// the buffer is the one way of holding that every ALSA device offers.
void AlsaOutput::remember(const std::int16_t* samples, std::size_t frames) {
    history_.insert(history_.end(), samples, samples + frames * channels_);
    const std::size_t keep = buffer_ * channels_;
    if (history_.size() > keep) {
        history_.erase(history_.begin(),
                       history_.begin() + static_cast<std::ptrdiff_t>(history_.size() - keep));
    }
}

void AlsaOutput::holdDevice() {
    updatePlayed();
    const std::uint64_t unplayed = written_ - played_.load();
    snd_pcm_drop(pcm_.get());
    const std::size_t samples = std::min<std::size_t>(unplayed * channels_, history_.size());
    replay_.assign(history_.end() - static_cast<std::ptrdiff_t>(samples), history_.end());
    history_.resize(history_.size() - samples);
    written_ -= samples / channels_;
}

void AlsaOutput::updatePlayed() {
    snd_pcm_sframes_t delay = 0;
    std::uint64_t played = written_;
    if (snd_pcm_state(pcm_.get()) == SND_PCM_STATE_RUNNING &&
        snd_pcm_delay(pcm_.get(), &delay) == 0 && delay > 0) {
        played = written_ - std::min<std::uint64_t>(written_, static_cast<std::uint64_t>(delay));
    } else if (snd_pcm_state(pcm_.get()) == SND_PCM_STATE_PREPARED) {
        played = played_.load();  // written, not started yet
    }
    if (played > played_.load()) played_ = played;
}

}  // namespace melodane::linux_backend
