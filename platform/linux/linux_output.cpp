/*
 * Routes playback calls to one of two outputs through the atomic current_, which open() sets and
 * close() clears. Device lists and open() ask the sound server anew, so a list can come from a
 * different output than the one playing. Spare streams are handled on both outputs, whatever
 * current_ holds.
 */
#include "platform/linux/linux_output.h"

namespace melodane::linux_backend {

std::vector<std::string> LinuxOutput::devices() {
    return pulse_.serverAnswers() ? pulse_.devices() : alsa_.devices();
}

std::vector<std::string> LinuxOutput::deviceIds() {
    return pulse_.serverAnswers() ? pulse_.deviceIds() : alsa_.deviceIds();
}

bool LinuxOutput::open(const std::string& device, sound::SampleFormat format, Listener& listener,
                       bool paused) {
    close();
    sound::SoundOutput* chosen = nullptr;
    // A server that answers but cannot open the device still leaves ALSA its turn.
    if (pulse_.serverAnswers() && pulse_.open(device, format, listener, paused)) {
        chosen = &pulse_;
    } else if (alsa_.open(device, format, listener, paused)) {
        chosen = &alsa_;
    }
    current_ = chosen;
    return chosen != nullptr;
}

void LinuxOutput::pause(bool paused) {
    if (auto* o = current_.load()) o->pause(paused);
}

void LinuxOutput::close() {
    // Cleared before the close, so a repeated close() finds null and does nothing.
    if (auto* o = current_.exchange(nullptr)) o->close();
}

std::string LinuxOutput::failureReason() const {
    if (const auto* o = current_.load()) return o->failureReason();
    // Both were tried, the sound server first.
    std::string reason = pulse_.failureReason();
    // Reasons "refused" and "busy" join as "refused; ALSA: busy".
    if (const std::string alsa = alsa_.failureReason(); !alsa.empty()) {
        reason += (reason.empty() ? "ALSA: " : "; ALSA: ") + alsa;
    }
    return reason;
}

// Either may hold one: the sound server's stream kept after a song while ALSA took the next.
std::size_t LinuxOutput::spareStreams() const {
    return pulse_.spareStreams() + alsa_.spareStreams();
}

void LinuxOutput::dropSpareStreams() {
    pulse_.dropSpareStreams();
    alsa_.dropSpareStreams();
}

std::uint64_t LinuxOutput::framesPlayed() const {
    const auto* o = current_.load();
    return o != nullptr ? o->framesPlayed() : 0;
}

}  // namespace melodane::linux_backend
