#include "platform/win32/mci_player.h"

#include "platform/win32/utf.h"

namespace melodane::win32 {

namespace {

bool send(MCIDEVICEID device, UINT message, DWORD_PTR flags, void* parameters) {
    return mciSendCommandW(device, message, flags, reinterpret_cast<DWORD_PTR>(parameters)) == 0;
}

}  // namespace

MciDevice& MciDevice::operator=(MciDevice&& other) noexcept {
    if (this != &other) {
        close();
        id_ = other.release();
    }
    return *this;
}

void MciDevice::close() {
    if (id_ == 0) return;
    MCI_GENERIC_PARMS parameters{};
    send(id_, MCI_CLOSE, MCI_WAIT, &parameters);
    id_ = 0;
}

bool MciPlayer::open(const std::string& path) {
    device_.close();
    path_.clear();
    paused_ = false;
    problem_ = Problem::CannotOpen;
    if (path.empty()) return false;
    path_ = widen(path);
    if (!openDevice()) {
        path_.clear();
        return false;
    }
    problem_ = Problem::None;
    return true;
}

bool MciPlayer::openDevice() {
    device_.close();
    started_ = false;
    MCI_OPEN_PARMSW parameters{};
    parameters.lpstrDeviceType = L"mpegvideo";
    parameters.lpstrElementName = path_.c_str();
    if (!send(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, &parameters)) {
        return false;
    }
    MciDevice device(parameters.wDeviceID);
    MCI_SET_PARMS format{};
    format.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
    if (!send(device.id(), MCI_SET, MCI_WAIT | MCI_SET_TIME_FORMAT, &format)) return false;
    device_ = std::move(device);
    return true;
}

bool MciPlayer::play(long long fromMs) {
    paused_ = false;
    if (!device_) return false;
    return playFrom(fromMs);
}

bool MciPlayer::playFrom(long long fromMs) {
    // Stopped without a stop of ours: the file has played to its end. Wine's player then
    // keeps reporting "stopped" through every later play, so a fresh device plays instead
    // (from the start for -1, where the end position would end at once anyway).
    DWORD_PTR mode = 0;
    if (started_ && status(MCI_STATUS_MODE, mode) && mode == MCI_MODE_STOP && !openDevice()) {
        return false;
    }
    MCI_PLAY_PARMS parameters{};
    DWORD_PTR flags = 0;
    if (fromMs >= 0) {
        parameters.dwFrom = static_cast<DWORD>(fromMs);
        flags |= MCI_FROM;
    }
    started_ = send(device_.id(), MCI_PLAY, flags, &parameters);
    return started_;
}

bool MciPlayer::pauseToggle() {
    const bool resume = paused_;
    paused_ = !paused_;
    if (!device_) return false;
    MCI_GENERIC_PARMS parameters{};
    return send(device_.id(), resume ? MCI_RESUME : MCI_PAUSE, MCI_WAIT, &parameters);
}

bool MciPlayer::stop() {
    if (!device_) return false;
    MCI_GENERIC_PARMS parameters{};
    if (!send(device_.id(), MCI_STOP, MCI_WAIT, &parameters)) return false;
    started_ = false;
    MCI_SEEK_PARMS seek{};
    if (send(device_.id(), MCI_SEEK, MCI_WAIT | MCI_SEEK_TO_START, &seek)) return true;
    // A player that cannot seek: a fresh device stands at the start.
    return openDevice();
}

int MciPlayer::state() {
    DWORD_PTR mode = 0;
    if (!device_ || !status(MCI_STATUS_MODE, mode)) return Other;
    switch (mode) {
        case MCI_MODE_PLAY: return Playing;
        case MCI_MODE_STOP: return Stopped;
        case MCI_MODE_PAUSE: return Paused;
        default: return Other;
    }
}

int MciPlayer::lengthSeconds() {
    DWORD_PTR length = 0;
    if (!device_ || !status(MCI_STATUS_LENGTH, length)) return 0;
    return static_cast<int>(length / 1000);
}

bool MciPlayer::status(DWORD_PTR item, DWORD_PTR& value) const {
    MCI_STATUS_PARMS parameters{};
    parameters.dwItem = static_cast<DWORD>(item);
    if (!send(device_.id(), MCI_STATUS, MCI_WAIT | MCI_STATUS_ITEM, &parameters)) return false;
    value = parameters.dwReturn;
    return true;
}

}  // namespace melodane::win32
