#include "platform/win32/mci_player.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cwctype>
#include <string_view>

#include "platform/win32/utf.h"

namespace melodane::win32 {

namespace {

// Posted to the notify window so that a change of problem() is told outside the call that
// made it, never in the middle of the logic's own play or open.
constexpr UINT kProblemMessage = WM_APP + 0x0D31;

MCIERROR sendError(MCIDEVICEID device, UINT message, DWORD_PTR flags, void* parameters) {
    return mciSendCommandW(device, message, flags, reinterpret_cast<DWORD_PTR>(parameters));
}

bool send(MCIDEVICEID device, UINT message, DWORD_PTR flags, void* parameters) {
    return sendError(device, message, flags, parameters) == 0;
}

// MCI's own word for a missing or busy output; DirectShow's player says only "internal
// error", so no output device at all counts as well.
bool isOutputError(MCIERROR error) {
    switch (LOWORD(error)) {
        case MCIERR_WAVE_OUTPUTSINUSE:
        case MCIERR_WAVE_SETOUTPUTINUSE:
        case MCIERR_WAVE_OUTPUTSUNSUITABLE:
        case MCIERR_WAVE_SETOUTPUTUNSUITABLE:
        case MCIERR_WAVE_OUTPUTUNSPECIFIED: return true;
        default: return waveOutGetNumDevs() == 0;
    }
}

bool startsWith(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// The device namespace ("\\.\", "\\?\GLOBALROOT", ...) and the reserved DOS device names,
// which name a device whatever folder and extension they come with.
bool namesADevice(std::wstring path) {
    std::replace(path.begin(), path.end(), L'/', L'\\');
    if (startsWith(path, L"\\\\.\\") || startsWith(path, L"\\??\\")) return true;
    if (startsWith(path, L"\\\\?\\")) {
        const std::wstring_view rest = std::wstring_view(path).substr(4);
        const bool drive =
            rest.size() >= 3 && std::iswalpha(rest[0]) && rest[1] == L':' && rest[2] == L'\\';
        const bool unc = rest.size() >= 4 && (rest[0] == L'U' || rest[0] == L'u') &&
                         (rest[1] == L'N' || rest[1] == L'n') &&
                         (rest[2] == L'C' || rest[2] == L'c') && rest[3] == L'\\';
        if (!drive && !unc) return true;
    }
    std::wstring stem = path.substr(path.find_last_of(L"\\:") + 1);
    stem = stem.substr(0, stem.find_first_of(L".:"));
    while (!stem.empty() && stem.back() == L' ') stem.pop_back();
    for (auto& c : stem) c = static_cast<wchar_t>(std::towupper(c));
    static constexpr std::array<std::wstring_view, 8> kNames = {
        L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$", L"CLOCK$", L"$MOUNTMGR"};
    if (std::find(kNames.begin(), kNames.end(), stem) != kNames.end()) return true;
    // COM1..COM9, LPT1..LPT9, and the superscript digits Windows also takes.
    if (stem.size() == 4 && (startsWith(stem, L"COM") || startsWith(stem, L"LPT"))) {
        const wchar_t d = stem[3];
        return (d >= L'1' && d <= L'9') || d == L'\u00B9' || d == L'\u00B2' || d == L'\u00B3';
    }
    return false;
}

}  // namespace

UniqueFile openRegularFile(const std::wstring& path) {
    if (path.empty() || namesADevice(path)) return nullptr;
    // Asked by name first: a FIFO or a socket has no attributes, and opening one could wait.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) {
        return nullptr;
    }
    UniqueFile file(validOrNull(CreateFileW(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
    if (!file || GetFileType(file.get()) != FILE_TYPE_DISK) return nullptr;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file.get(), &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return nullptr;
    }
    return file;
}

FileBytes::FileBytes(UniqueFile file) : file_(std::move(file)) {
    LARGE_INTEGER size{};
    if (file_ && GetFileSizeEx(file_.get(), &size))
        size_ = static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t FileBytes::read(std::uint64_t offset, std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (file_ && done < out.size()) {
        const std::uint64_t at = offset + done;
        OVERLAPPED place{};
        place.Offset = static_cast<DWORD>(at);
        place.OffsetHigh = static_cast<DWORD>(at >> 32);
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(out.size() - done, 1 << 20));
        DWORD got = 0;
        if (!ReadFile(file_.get(), out.data() + done, chunk, &got, &place) || got == 0) break;
        done += got;
    }
    return done;
}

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

void MciPlayer::setEvents(HWND window, std::function<void()> songEnded,
                          std::function<void()> problemChanged) {
    window_ = window;
    songEnded_ = std::move(songEnded);
    problemChanged_ = std::move(problemChanged);
}

bool MciPlayer::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == MM_MCINOTIFY) {
        // Wine's player names device 0 in its notifications; notifications of an earlier play
        // or device were dropped when that play was stopped, replaced or closed.
        const auto device = static_cast<MCIDEVICEID>(lParam);
        const bool ours = device_ && (device == device_.id() || device == 0);
        if (ours && awaitingEnd_ && wParam == MCI_NOTIFY_SUCCESSFUL) {
            awaitingEnd_ = false;
            endTold_ = true;
            if (songEnded_) songEnded_();
        } else if (ours && awaitingEnd_ && wParam == MCI_NOTIFY_FAILURE) {
            awaitingEnd_ = false;
            if (waveOutGetNumDevs() == 0) {
                closeDevice();
                setProblem(Problem::NoDevice);
            }
        }
        return true;
    }
    if (message == kProblemMessage) {
        if (!path_.empty() && problem_ != told_) {
            told_ = problem_;
            if (problemChanged_) problemChanged_();
        }
        return true;
    }
    return false;
}

void MciPlayer::dropQueuedNotifications() {
    if (!window_) return;
    MSG message;
    while (PeekMessageW(&message, window_, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE)) {
    }
}

void MciPlayer::closeDevice() {
    device_.close();
    started_ = false;
    awaitingEnd_ = false;
    endTold_ = false;
    dropQueuedNotifications();
}

void MciPlayer::setProblem(Problem problem) {
    if (problem == problem_) return;
    problem_ = problem;
    if (window_ && !path_.empty()) PostMessageW(window_, kProblemMessage, 0, 0);
}

bool MciPlayer::open(const std::string& path) {
    closeDevice();
    path_.clear();
    exactMs_.reset();
    paused_ = false;
    problem_ = told_ = Problem::CannotOpen;
    std::wstring wide = widen(path);
    {
        UniqueFile file = openRegularFile(wide);
        if (!file) return false;
        FileBytes bytes(std::move(file));
        exactMs_ = mp3LengthMs(bytes);
    }
    path_ = std::move(wide);
    const MCIERROR error = openDevice();
    // Without a sound output MCI opens nothing at all; a file with frames is still a song.
    if (error != 0 && !(exactMs_ && isOutputError(error))) {
        path_.clear();
        exactMs_.reset();
        return false;
    }
    problem_ = told_ = error == 0 ? Problem::None : Problem::NoDevice;
    return true;
}

MCIERROR MciPlayer::openDevice() {
    closeDevice();
    MCI_OPEN_PARMSW parameters{};
    parameters.lpstrDeviceType = L"mpegvideo";
    parameters.lpstrElementName = path_.c_str();
    const MCIERROR error =
        sendError(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, &parameters);
    if (error != 0) return error;
    MciDevice device(parameters.wDeviceID);
    MCI_SET_PARMS format{};
    format.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
    if (const MCIERROR e =
            sendError(device.id(), MCI_SET, MCI_WAIT | MCI_SET_TIME_FORMAT, &format)) {
        return e;
    }
    device_ = std::move(device);
    return 0;
}

// A file left without its device for want of an output gets it again here.
bool MciPlayer::ensureDevice() {
    if (device_) return true;
    const MCIERROR error = openDevice();
    if (error != 0) {
        setProblem(isOutputError(error) ? Problem::NoDevice : Problem::CannotOpen);
        return false;
    }
    setProblem(Problem::None);
    return true;
}

bool MciPlayer::play(long long fromMs) {
    paused_ = false;
    if (path_.empty() || !ensureDevice()) return false;
    return playFrom(fromMs);
}

bool MciPlayer::playFrom(long long fromMs) {
    DWORD_PTR mode = 0;
    const bool known = status(MCI_STATUS_MODE, mode);
    if (started_ && (endTold_ || (known && mode == MCI_MODE_STOP))) {
        // Stopped without a stop of ours: the file has played to its end. Wine's player then
        // keeps reporting "stopped" through every later play, so a fresh device plays instead
        // (from the start for -1, where the end position would end at once anyway).
        closeDevice();
        if (!ensureDevice()) return false;
    } else if (known && (mode == MCI_MODE_PLAY || mode == MCI_MODE_PAUSE)) {
        // Wine's player starts a watcher for each play and stops only the last one; a stop
        // first leaves one, and the play it replaces ends as aborted.
        MCI_GENERIC_PARMS parameters{};
        send(device_.id(), MCI_STOP, MCI_WAIT, &parameters);
    }
    // What is queued now belongs to the play this one replaces.
    dropQueuedNotifications();
    MCI_PLAY_PARMS parameters{};
    DWORD_PTR flags = 0;
    if (window_) {
        parameters.dwCallback = reinterpret_cast<DWORD_PTR>(window_);
        flags |= MCI_NOTIFY;
    }
    if (fromMs >= 0) {
        parameters.dwFrom = static_cast<DWORD>(fromMs);
        flags |= MCI_FROM;
    }
    const MCIERROR error = sendError(device_.id(), MCI_PLAY, flags, &parameters);
    started_ = error == 0;
    endTold_ = false;
    awaitingEnd_ = started_ && window_;
    if (error != 0 && isOutputError(error)) {
        closeDevice();
        setProblem(Problem::NoDevice);
    }
    return started_;
}

bool MciPlayer::pauseToggle() {
    const bool resume = paused_;
    paused_ = !paused_;
    if (!device_) return false;
    MCI_GENERIC_PARMS parameters{};
    const bool done = send(device_.id(), resume ? MCI_RESUME : MCI_PAUSE, MCI_WAIT, &parameters);
    // The play goes on after a resume and tells its end then; nothing queued before the
    // pause is told after it.
    if (!resume) dropQueuedNotifications();
    return done;
}

bool MciPlayer::stop() {
    if (!device_) return false;
    MCI_GENERIC_PARMS parameters{};
    if (!send(device_.id(), MCI_STOP, MCI_WAIT, &parameters)) return false;
    started_ = false;
    awaitingEnd_ = false;
    endTold_ = false;
    dropQueuedNotifications();
    MCI_SEEK_PARMS seek{};
    if (send(device_.id(), MCI_SEEK, MCI_WAIT | MCI_SEEK_TO_START, &seek)) return true;
    // A player that cannot seek: a fresh device stands at the start.
    closeDevice();
    return ensureDevice();
}

int MciPlayer::state() {
    DWORD_PTR mode = 0;
    if (!device_ || !status(MCI_STATUS_MODE, mode)) return Other;
    // Wine's player tells the end a moment before its graph stops.
    if (endTold_ && mode == MCI_MODE_PLAY) return Stopped;
    switch (mode) {
        case MCI_MODE_PLAY: return Playing;
        case MCI_MODE_STOP: return Stopped;
        case MCI_MODE_PAUSE: return Paused;
        default: return Other;
    }
}

int MciPlayer::lengthSeconds() {
    if (path_.empty()) return 0;
    if (exactMs_) return static_cast<int>(std::min<long long>(*exactMs_ / 1000, INT_MAX));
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
