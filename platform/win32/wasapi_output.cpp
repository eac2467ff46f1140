#include "platform/win32/wasapi_output.h"

#include <audioclient.h>
#include <mmdeviceapi.h>
#include <mmreg.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/sound/device_frames.h"
#include "platform/sound/frame_converter.h"
#include "platform/win32/audio_guids.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/utf.h"

namespace melodane::win32 {

namespace {

constexpr GUID kSubtypeFloat = subtypeOf(WAVE_FORMAT_IEEE_FLOAT);
constexpr GUID kSubtypePcm = subtypeOf(WAVE_FORMAT_PCM);
constexpr PROPERTYKEY kFriendlyName = {guidOf("A45C254E-DF1C-4EFD-8020-67D146A850E0"), 14};

// 100 ms asked of the device: what the device holds plays out whatever the program's threads
// do meanwhile (under Wine 8.0 on a busy machine 40 ms ran dry now and then). A start, a hand-over
// and a continue do not wait for it: the first frames are at its front.
constexpr REFERENCE_TIME kBufferDuration = 1'000'000;
// A device that stops asking for sound this long is taken for lost (a sound server that went
// away under Wine 8.0 may simply stop signalling).
constexpr DWORD kStallMs = 1'000;
// How long before the device's buffer runs out of an ended open's sound that end is told, so
// that the next song's first frames, opened on the window thread, join its last ones.
constexpr unsigned kJoinMs = 50;
// How long a closed stream waits for the next open before its device is let go.
constexpr DWORD kReleaseMs = 200;

long long steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct CoTaskDeleter {
    void operator()(void* memory) const { CoTaskMemFree(memory); }
};

enum class SampleType { Float32, Int16, Int32, Unknown };

SampleType sampleTypeOf(const WAVEFORMATEX& format) {
    GUID subtype{};
    if (format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && format.cbSize >= 22) {
        subtype = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(format).SubFormat;
    } else if (format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT) {
        subtype = kSubtypeFloat;
    } else if (format.wFormatTag == WAVE_FORMAT_PCM) {
        subtype = kSubtypePcm;
    }
    if (IsEqualGUID(subtype, kSubtypeFloat) && format.wBitsPerSample == 32)
        return SampleType::Float32;
    if (IsEqualGUID(subtype, kSubtypePcm) && format.wBitsPerSample == 16) return SampleType::Int16;
    if (IsEqualGUID(subtype, kSubtypePcm) && format.wBitsPerSample == 32) return SampleType::Int32;
    return SampleType::Unknown;
}

// Tells the output's thread of every change of the endpoints; COM calls it on threads of its
// own, so it only sets an event.
class NotificationClient final : public IMMNotificationClient {
public:
    explicit NotificationClient(HANDLE changed) : changed_(changed) {}
    NotificationClient(const NotificationClient&) = delete;
    NotificationClient& operator=(const NotificationClient&) = delete;
    virtual ~NotificationClient() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIMMNotificationClient)) {
            *object = static_cast<IMMNotificationClient*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;  // NOLINT(cppcoreguidelines-owning-memory): COM's rule
        return left;
    }
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR /*id*/, DWORD /*state*/) override {
        return changed();
    }
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR /*id*/) override { return changed(); }
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR /*id*/) override { return changed(); }
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role,
                                                     LPCWSTR /*id*/) override {
        return flow == eRender && role == eConsole ? changed() : S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR /*id*/,
                                                     const PROPERTYKEY key) override {
        // Names change too; the rest of a device's properties do not concern us.
        return key.pid == kFriendlyName.pid && IsEqualGUID(key.fmtid, kFriendlyName.fmtid)
                   ? changed()
                   : S_OK;
    }

private:
    HRESULT changed() {
        SetEvent(changed_);
        return S_OK;
    }
    HANDLE changed_;
    std::atomic<ULONG> references_{1};
};

std::wstring idOf(IMMDevice& device) {
    CoTaskString id;
    if (FAILED(device.GetId(id.put()))) return {};
    return id.get();
}

std::string friendlyName(IMMDevice& device) {
    ComPtr<IPropertyStore> properties;
    if (FAILED(device.OpenPropertyStore(STGM_READ, properties.put()))) return {};
    PROPVARIANT value;
    PropVariantInit(&value);
    std::string name;
    if (SUCCEEDED(properties->GetValue(kFriendlyName, &value)) && value.vt == VT_LPWSTR &&
        value.pwszVal != nullptr) {
        name = narrow(value.pwszVal);
    }
    PropVariantClear(&value);
    return name;
}

// FAILED(hr), keeping hr for the log.
bool failedAs(HRESULT hr, HRESULT& failure) {
    if (SUCCEEDED(hr)) return false;
    failure = hr;
    return true;
}

// "" for a success: the failure was another (a mix format the output cannot write).
std::string hresultText(HRESULT hr) {
    if (SUCCEEDED(hr)) return {};
    std::array<char, 24> text{};
    std::snprintf(text.data(), text.size(), "HRESULT 0x%08lX",
                  static_cast<unsigned long>(static_cast<ULONG>(hr)));
    return text.data();
}

}  // namespace

// One device's client, from its initialisation to its release; lives on the output's thread.
// begin() readies it for one open's frames; a later open on the same device begins again
// without initialising a new client, which keeps the hand-over between songs short.
class WasapiOutput::Stream {
public:
    // `failure`: the call's HRESULT when it gives none.
    static std::unique_ptr<Stream> open(IMMDeviceEnumerator& enumerator,
                                        const std::wstring& wantedId, HRESULT& failure) {
        auto stream = std::unique_ptr<Stream>(new Stream());  // NOLINT: private constructor
        ComPtr<IMMDevice> device;
        if (!wantedId.empty() && SUCCEEDED(enumerator.GetDevice(wantedId.c_str(), device.put()))) {
            DWORD state = 0;
            if (FAILED(device->GetState(&state)) || state != DEVICE_STATE_ACTIVE) device.reset();
        }
        if (!device) {
            stream->followsDefault_ = true;
            if (failedAs(enumerator.GetDefaultAudioEndpoint(eRender, eConsole, device.put()),
                         failure))
                return nullptr;
        }
        stream->deviceId_ = idOf(*device);
        stream->bufferEvent_.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        if (!stream->bufferEvent_ || !stream->acquire(*device, failure)) return nullptr;
        stream->frames_ = sound::DeviceFrames(stream->rate_);
        return stream;
    }

    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream() {
        if (running_) client_->Stop();
    }

    HANDLE bufferEvent() const { return bufferEvent_.get(); }
    const std::wstring& deviceId() const { return deviceId_; }
    bool followsDefault() const { return followsDefault_; }
    // The HRESULT of the last call that failed in begin(), feed(), start() or stop().
    HRESULT failure() const { return failure_; }

    // Ready for the frames of one open (`held`: to start paused). A device whose earlier open
    // ended by itself and was told so goes on, and the new frames follow what it still holds at
    // once (its last frames, or the silence after them); one that still holds sound of an open
    // cut short, or was stopped, drops what it holds.
    bool begin(sound::SampleFormat format, bool held) {
        const bool goOn = !held && running_ && converter_ && (endTold_ || drained());
        if (used_ && !goOn) {
            if (running_ && failedAs(client_->Stop(), failure_)) return false;
            running_ = false;
            if (failedAs(client_->Reset(), failure_)) return false;
            frames_ = sound::DeviceFrames(rate_);
            frames_.restart(reading());
        }
        used_ = true;
        endTold_ = false;
        converter_ = std::make_unique<sound::FrameConverter>(format, rate_);
        frames_.begin();
        return true;
    }

    // Fills what the device has room for; false once the device is gone. After the listener's
    // end nothing is queued behind its last frame while the device still holds sound of it, so
    // that the next open's first frame follows that last one without a break; once it has all
    // gone, only a short tail of silence is kept queued, so that a later open is heard soon.
    template <typename Pull>
    bool feed(Pull&& pull) {
        UINT32 padding = 0;
        if (failedAs(client_->GetCurrentPadding(&padding), failure_)) return false;
        padding_ = padding;
        UINT32 room = bufferFrames_ - std::min(padding, bufferFrames_);
        if (!feedPending(room)) return false;
        if (converter_->dry()) {
            const UINT32 tail = rate_ / 100;
            room = soundQueued() > 0 || padding_ >= tail ? 0 : std::min(room, tail - padding_);
        }
        if (room == 0) return true;
        BYTE* data = nullptr;
        if (failedAs(render_->GetBuffer(room, &data), failure_)) return false;
        const bool wasDry = converter_->dry();
        scratch_.resize(static_cast<std::size_t>(room) * channels_);
        const std::size_t sounded =
            converter_->convert(std::span<float>(scratch_), channels_, pull);
        writeSamples(data);
        // The fill that ends the sound gives the device its last frames and no silence after
        // them: the next open's frames go right behind.
        const auto given = static_cast<UINT32>(!wasDry && converter_->dry() ? sounded : room);
        remember(given);
        frames_.wrote(given, sounded, !wasDry);
        padding_ += given;
        if (!wasDry && converter_->dry() && running_) frames_.ended(reading(), steadyMs());
        return !failedAs(
            render_->ReleaseBuffer(given, sounded == 0 ? AUDCLNT_BUFFERFLAGS_SILENT : 0), failure_);
    }

    // The listener ended and its last frames are about to leave the device's buffer: telling
    // the end now lets the next open's frames join them before the device runs dry.
    bool nearlyDrained() const {
        return running_ && converter_ && converter_->dry() &&
               soundQueued() <= std::uint64_t{rate_} / 1000 * kJoinMs;
    }
    // The end was told to the listener: a next open follows on whatever is still queued.
    void toldEnd() { endTold_ = true; }

    bool start() {
        if (running_) return true;
        running_ = !failedAs(client_->Start(), failure_);
        if (running_ && converter_ && converter_->dry()) frames_.ended(reading(), steadyMs());
        return running_;
    }
    bool stop() {
        if (running_ && failedAs(client_->Stop(), failure_)) return false;
        running_ = false;
        frames_.held();
        return true;
    }
    bool running() const { return running_; }

    // The listener's frames played: the device's count in the listener's rate, all of them
    // once the device has played past the last.
    std::uint64_t played() {
        return frames_.openPlayed(reading(), converter_->dry(), converter_->pulled(),
                                  converter_->step());
    }
    // The listener ended and every frame it gave has been played.
    bool drained() { return frames_.drained(reading(), converter_->dry(), steadyMs()); }
    // After the listener's end, how long until its last frame is played; INFINITE before it
    // and once drained. The device's next event may come up to a period after that moment,
    // and the hand-over to the next song waits for the drain.
    DWORD msToDrain() {
        if (!converter_) return INFINITE;
        const long long ms = frames_.msToDrain(reading(), converter_->dry(), steadyMs());
        return ms < 0 ? INFINITE : static_cast<DWORD>(ms);
    }

    // Held without a client: Wine 8.0's client keeps two threads of its own waking some 500
    // times a second while it is stopped, until it is released. What the device had been given
    // and had not played is kept, to be given first to the client that continue gets.
    bool suspended() const { return !client_; }
    void suspend() {
        if (!client_) return;
        if (running_) client_->Stop();
        running_ = false;
        frames_.held();
        const std::uint64_t read = reading();
        const std::uint64_t played = frames_.playedAt(read);
        const std::uint64_t given = frames_.given();
        const std::uint64_t unplayed =
            std::min<std::uint64_t>(given > played ? given - played : 0, historyFrames());
        pending_.clear();
        for (std::uint64_t f = given - unplayed; f < given; ++f) {
            const auto at = static_cast<std::size_t>(f % historyFrames()) * channels_;
            pending_.insert(pending_.end(), history_.begin() + static_cast<std::ptrdiff_t>(at),
                            history_.begin() + static_cast<std::ptrdiff_t>(at + channels_));
        }
        pendingAt_ = 0;
        frozenReading_ = read;
        render_.reset();
        clock_.reset();
        client_.reset();
    }
    // A client again, on the same device in the same format; false when it cannot be had.
    bool resume(IMMDeviceEnumerator& enumerator) {
        if (client_) return true;
        ComPtr<IMMDevice> device;
        if (failedAs(enumerator.GetDevice(deviceId_.c_str(), device.put()), failure_)) return false;
        const SampleType type = type_;
        const unsigned rate = rate_;
        const unsigned channels = channels_;
        if (!acquire(*device, failure_) || type_ != type || rate_ != rate ||
            channels_ != channels) {
            client_.reset();
            return false;
        }
        // The new client's clock counts from 0: on from where the old one stood.
        clockBase_ = clock_ ? frozenReading_ : 0;
        return true;
    }

private:
    Stream() = default;

    // The device's client, its buffer and its clock, in the device's mix format.
    bool acquire(IMMDevice& device, HRESULT& failure) {
        if (failedAs(device.Activate(kIAudioClient, CLSCTX_ALL, nullptr, client_.putVoid()),
                     failure)) {
            return false;
        }
        WAVEFORMATEX* mix = nullptr;
        if (failedAs(client_->GetMixFormat(&mix), failure) || mix == nullptr) return false;
        const std::unique_ptr<WAVEFORMATEX, CoTaskDeleter> mixFormat(mix);
        type_ = sampleTypeOf(*mix);
        rate_ = mix->nSamplesPerSec;
        channels_ = mix->nChannels;
        if (type_ == SampleType::Unknown || channels_ == 0 || rate_ == 0) return false;
        if (failedAs(
                client_->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK,
                                    kBufferDuration, 0, mix, nullptr),
                failure) ||
            failedAs(client_->SetEventHandle(bufferEvent_.get()), failure) ||
            failedAs(client_->GetBufferSize(&bufferFrames_), failure) ||
            failedAs(client_->GetService(kIAudioRenderClient, render_.putVoid()), failure)) {
            return false;
        }
        // Without a clock the padding tells what was played.
        (void)client_->GetService(kIAudioClock, clock_.putVoid());
        if (clock_ && (FAILED(clock_->GetFrequency(&clockFrequency_)) || clockFrequency_ == 0)) {
            clock_.reset();
        }
        clockBase_ = 0;
        // Sized once, by the first client: a later one's buffer may differ, the ring must not.
        if (history_.empty()) history_.resize(static_cast<std::size_t>(bufferFrames_) * channels_);
        return true;
    }
    // The frames kept of what was given: as many as the first client's buffer holds.
    std::uint64_t historyFrames() const {
        return history_.empty() ? std::max<std::uint64_t>(bufferFrames_, 1)
                                : history_.size() / std::max(channels_, 1U);
    }
    // What a suspended client had not played, given to this one before anything new; `room`
    // is what is left of the buffer afterwards.
    bool feedPending(UINT32& room) {
        if (pendingAt_ >= pending_.size() || room == 0) return true;
        const auto left = static_cast<UINT32>((pending_.size() - pendingAt_) / channels_);
        const UINT32 frames = std::min(room, left);
        BYTE* data = nullptr;
        if (failedAs(render_->GetBuffer(frames, &data), failure_)) return false;
        scratch_.assign(pending_.begin() + static_cast<std::ptrdiff_t>(pendingAt_),
                        pending_.begin() + static_cast<std::ptrdiff_t>(
                                               pendingAt_ + std::size_t{frames} * channels_));
        writeSamples(data);
        if (failedAs(render_->ReleaseBuffer(frames, 0), failure_)) return false;
        pendingAt_ += static_cast<std::size_t>(frames) * channels_;
        if (pendingAt_ >= pending_.size()) {
            pending_.clear();
            pendingAt_ = 0;
        }
        padding_ += frames;
        room -= frames;
        return true;
    }
    // Copies what `feed` gave the device into the history, frame by frame.
    void remember(std::size_t frames) {
        const std::uint64_t size = historyFrames();
        const std::uint64_t first = frames_.given();
        for (std::size_t f = 0; f < frames; ++f) {
            const auto at = static_cast<std::size_t>((first + f) % size) * channels_;
            std::copy_n(scratch_.begin() + static_cast<std::ptrdiff_t>(f * channels_), channels_,
                        history_.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }

    // Frames of the listener's sound still in the device's buffer, by the last padding seen.
    std::uint64_t soundQueued() const { return frames_.soundQueued(padding_); }

    // The device's own count of frames played: its clock's, or what it was given less what
    // it still holds.
    std::uint64_t reading() {
        if (!client_) return frozenReading_;
        UINT64 position = 0;
        if (clock_ && SUCCEEDED(clock_->GetPosition(&position, nullptr))) {
            return clockBase_ + static_cast<std::uint64_t>(static_cast<double>(position) * rate_ /
                                                           static_cast<double>(clockFrequency_));
        }
        UINT32 padding = 0;
        if (FAILED(client_->GetCurrentPadding(&padding))) return 0;
        return frames_.given() - std::min<std::uint64_t>(padding, frames_.given());
    }

    void writeSamples(BYTE* data) const {
        switch (type_) {
            case SampleType::Float32:
                std::memcpy(data, scratch_.data(), scratch_.size() * sizeof(float));
                break;
            case SampleType::Int16:
                for (std::size_t i = 0; i < scratch_.size(); ++i) {
                    const auto value = static_cast<std::int16_t>(std::lround(
                        std::clamp(scratch_[i], -1.0F, 32767.0F / 32768.0F) * 32768.0F));
                    std::memcpy(data + i * sizeof(value), &value, sizeof(value));
                }
                break;
            case SampleType::Int32:
                for (std::size_t i = 0; i < scratch_.size(); ++i) {
                    const auto value = static_cast<std::int32_t>(std::llround(
                        static_cast<double>(std::clamp(scratch_[i], -1.0F, 1.0F)) * 2147483392.0));
                    std::memcpy(data + i * sizeof(value), &value, sizeof(value));
                }
                break;
            case SampleType::Unknown: break;
        }
    }

    ComPtr<IAudioClient> client_;
    ComPtr<IAudioRenderClient> render_;
    ComPtr<IAudioClock> clock_;
    UINT64 clockFrequency_ = 1;
    UniqueFile bufferEvent_;
    std::wstring deviceId_;
    bool followsDefault_ = false;
    bool used_ = false;
    bool running_ = false;
    bool endTold_ = false;
    UINT32 padding_ = 0;  // the device's padding at the last feed, with what that feed wrote
    HRESULT failure_ = S_OK;
    SampleType type_ = SampleType::Unknown;
    unsigned rate_ = 0;
    unsigned channels_ = 0;
    UINT32 bufferFrames_ = 0;
    std::unique_ptr<sound::FrameConverter> converter_;
    std::vector<float> scratch_;
    std::vector<float> history_;  // the last frames given, as written; a ring
    std::vector<float> pending_;  // given before a suspend and not played: the next client's first
    std::size_t pendingAt_ = 0;   // of pending_, the samples given to it so far
    std::uint64_t frozenReading_ = 0;
    std::uint64_t clockBase_ = 0;
    sound::DeviceFrames frames_{0};
};

WasapiOutput::WasapiOutput()
    : wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      changed_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    thread_ = std::thread([this] { run(); });
}

WasapiOutput::~WasapiOutput() {
    close();
    post({Command::Quit, 0, {}, {}, false});
    if (thread_.joinable()) thread_.join();
}

std::vector<std::string> WasapiOutput::devices() {
    const std::lock_guard lock(mutex_);
    return deviceNames_;
}

std::vector<std::string> WasapiOutput::deviceIds() {
    const std::lock_guard lock(mutex_);
    return deviceIds_;
}

bool WasapiOutput::open(const std::string& device, sound::SampleFormat format, Listener& listener,
                        bool paused) {
    close();
    {
        std::unique_lock lock(mutex_);
        devicesSeen_.wait_until(lock, created_ + std::chrono::milliseconds(250),
                                [&] { return devicesKnown_; });
        if (devicesKnown_ && deviceNames_.empty()) {
            failure_ = "no sound device";
            return false;
        }
    }
    std::uint64_t generation = 0;
    {
        const std::lock_guard lock(callbackMutex_);
        generation = ++generation_;
        listener_ = &listener;
    }
    post({Command::Open, generation, device, format, paused});
    return true;
}

void WasapiOutput::prepare(const std::string& device) {
    post({Command::Prepare, 0, device, {}, false});
}

void WasapiOutput::pause(bool paused) {
    post({paused ? Command::Pause : Command::Resume, generation_.load(), {}, {}, false});
}

void WasapiOutput::close() {
    std::uint64_t generation = 0;
    {
        const std::lock_guard lock(callbackMutex_);
        if (listener_ == nullptr) return;
        listener_ = nullptr;
        generation = ++generation_;
        played_ = 0;
    }
    post({Command::Close, generation, {}, {}, false});
}

void WasapiOutput::post(Command command) {
    {
        const std::lock_guard lock(mutex_);
        commands_.push_back(std::move(command));
    }
    SetEvent(wake_.get());
}

template <typename Call>
bool WasapiOutput::withListener(std::uint64_t generation, Call&& call) {
    const std::lock_guard lock(callbackMutex_);
    if (listener_ == nullptr || generation != generation_.load()) return false;
    call(*listener_);
    return true;
}

void WasapiOutput::publishPlayed(std::uint64_t frames) {
    const std::lock_guard lock(callbackMutex_);
    if (streamGeneration_ == generation_.load()) played_ = std::max(played_.load(), frames);
}

void WasapiOutput::run() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    const ComApartment apartment;
    ComPtr<IMMDeviceEnumerator> enumerator;
    ComPtr<IMMNotificationClient> notifications;
    if (apartment && SUCCEEDED(CoCreateInstance(kMMDeviceEnumerator, nullptr, CLSCTX_ALL,
                                                kIMMDeviceEnumerator, enumerator.putVoid()))) {
        // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): COM counts its references
        *notifications.put() = new NotificationClient(changed_.get());
        if (FAILED(enumerator->RegisterEndpointNotificationCallback(notifications.get())))
            notifications.reset();
    }
    enumerator_ = enumerator.get();
    refreshDevices();
    bool quit = false;
    while (!quit) {
        const bool listening = stream_ && stream_->running();
        const std::array<HANDLE, 3> handles = {wake_.get(), changed_.get(),
                                               listening ? stream_->bufferEvent() : nullptr};
        // Stopped or paused, nothing wakes this thread but a command or a device change.
        DWORD timeout = INFINITE;
        const DWORD now = GetTickCount();
        if (listening) {
            const DWORD since = now - lastEvent_;
            timeout = since < kStallMs ? kStallMs - since : 0;
            timeout = std::min(timeout, stream_->msToDrain());
        }
        if (releasing_) {
            const DWORD since = now - closedAt_;
            timeout = std::min<DWORD>(timeout, since < kReleaseMs ? kReleaseMs - since : 0);
        }
        const DWORD woke =
            WaitForMultipleObjects(listening ? 3 : 2, handles.data(), FALSE, timeout);
        if (woke == WAIT_OBJECT_0) {
            std::deque<Command> commands;
            {
                const std::lock_guard lock(mutex_);
                commands.swap(commands_);
            }
            for (const Command& command : commands) {
                if (command.kind == Command::Quit) quit = true;
                apply(command);
            }
        } else if (woke == WAIT_OBJECT_0 + 1) {
            refreshDevices();
        } else if (woke == WAIT_OBJECT_0 + 2) {
            lastEvent_ = GetTickCount();
            feed();
        } else if (woke == WAIT_TIMEOUT) {
            if (releasing_ && GetTickCount() - closedAt_ >= kReleaseMs) {
                // Closed, and no open came: the device goes, and nothing of ours runs.
                releasing_ = false;
                stream_.reset();
            } else if (listening && GetTickCount() - lastEvent_ >= kStallMs) {
                // A sound server gone, say.
                lose("the device stopped asking for sound");
            } else if (listening) {
                feed();  // the last frame is due: its drain is told without waiting for an event
            }
        } else {
            Sleep(kStallMs);  // a handle failed: not to spin
        }
    }
    stream_.reset();
    if (notifications) enumerator->UnregisterEndpointNotificationCallback(notifications.get());
    enumerator_ = nullptr;
}

void WasapiOutput::apply(const Command& command) {
    switch (command.kind) {
        case Command::Open: openStream(command); break;
        case Command::Prepare:
            // Only while no open holds the client: one that plays is never replaced.
            if (stream_ && !releasing_) break;
            (void)streamFor(command.device);
            if (stream_) {
                releasing_ = true;
                closedAt_ = GetTickCount();
            }
            break;
        case Command::Pause:
        case Command::Resume: {
            if (command.generation != streamGeneration_ || !stream_) break;
            paused_ = command.kind == Command::Pause;
            // A client that has played is let go while held (one never started has no threads
            // running yet); continue gets a new one and gives it first what the old one held.
            bool ok = true;
            if (paused_) {
                if (stream_->running()) {
                    stream_->suspend();
                } else {
                    ok = stream_->stop();
                }
            } else if (stream_->suspended()) {
                ok = enumerator_ != nullptr && stream_->resume(*enumerator_);
                if (ok) {
                    feed();
                    ok = stream_ && stream_->start();
                }
            } else {
                ok = stream_->start();
            }
            if (!stream_) break;  // the feed lost it
            if (!ok) {
                lose(hresultText(stream_->failure()));
            } else {
                lastEvent_ = GetTickCount();
            }
            break;
        }
        case Command::Close:
            // Kept a moment for an open that follows at once (the next song): it need not
            // wait for a new client. Its pulls come to nothing meanwhile.
            if (stream_ && !releasing_) {
                releasing_ = true;
                closedAt_ = GetTickCount();
            }
            break;
        case Command::Quit: break;
    }
}

void WasapiOutput::openStream(const Command& command) {
    releasing_ = false;
    streamGeneration_ = command.generation;
    paused_ = false;
    drained_ = false;
    const HRESULT opened = streamFor(command.device);
    if (!stream_) {
        lose(hresultText(opened));
        return;
    }
    if (!stream_->begin(command.format, command.paused)) {
        lose(hresultText(stream_->failure()));
        return;
    }
    feed();
    paused_ = command.paused;  // an open to hold starts the device only on pause(false)
    if (!paused_) {
        if (!stream_ || !stream_->start()) {
            lose(stream_ ? hresultText(stream_->failure()) : std::string());
            return;
        }
        lastEvent_ = GetTickCount();
    }
}

HRESULT WasapiOutput::streamFor(const std::string& device) {
    std::wstring wanted;
    for (const auto& entry : deviceList_) {
        if (!device.empty() && entry.name == device) wanted = entry.id;
    }
    const bool reusable =
        stream_ && !stream_->suspended() &&
        (wanted.empty() ? stream_->followsDefault() && stream_->deviceId() == defaultId_
                        : stream_->deviceId() == wanted);
    if (!reusable) stream_.reset();
    HRESULT failure = enumerator_ != nullptr ? S_OK : REGDB_E_CLASSNOTREG;
    if (!stream_ && enumerator_ != nullptr) stream_ = Stream::open(*enumerator_, wanted, failure);
    return failure;
}

void WasapiOutput::feed() {
    if (!stream_) return;
    const std::uint64_t generation = streamGeneration_;
    const bool ok = stream_->feed([&](std::span<std::int16_t> out) {
        std::size_t given = 0;
        withListener(generation, [&](Listener& listener) { given = listener.pull(out); });
        return given;
    });
    if (!ok) {
        lose(hresultText(stream_->failure()));
        return;
    }
    publishPlayed(stream_->played());
    if (!drained_ && (stream_->drained() || stream_->nearlyDrained())) {
        drained_ = true;
        stream_->toldEnd();
        withListener(generation, [](Listener& listener) { listener.drained(); });
    }
}

std::string WasapiOutput::failureReason() const {
    const std::lock_guard lock(mutex_);
    return failure_;
}

void WasapiOutput::lose(std::string reason) {
    {
        const std::lock_guard lock(mutex_);
        failure_ = std::move(reason);
    }
    stream_.reset();
    releasing_ = false;
    withListener(streamGeneration_, [](Listener& listener) { listener.lost(); });
    // Once per open: nothing more comes of it.
    streamGeneration_ = 0;
}

void WasapiOutput::refreshDevices() {
    const std::wstring oldDefault = defaultId_;
    deviceList_.clear();
    defaultId_.clear();
    std::vector<std::string> names;
    std::vector<std::string> ids;
    if (enumerator_ != nullptr) {
        ComPtr<IMMDeviceCollection> collection;
        UINT count = 0;
        if (SUCCEEDED(
                enumerator_->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE, collection.put())) &&
            SUCCEEDED(collection->GetCount(&count))) {
            for (UINT i = 0; i < count; ++i) {
                ComPtr<IMMDevice> device;
                if (FAILED(collection->Item(i, device.put()))) continue;
                DeviceEntry entry{idOf(*device), friendlyName(*device)};
                if (entry.name.empty()) continue;
                names.push_back(entry.name);
                ids.push_back(narrow(entry.id));
                deviceList_.push_back(std::move(entry));
            }
        }
        ComPtr<IMMDevice> fallback;
        if (SUCCEEDED(enumerator_->GetDefaultAudioEndpoint(eRender, eConsole, fallback.put())))
            defaultId_ = idOf(*fallback);
    }
    {
        const std::lock_guard lock(mutex_);
        deviceNames_ = std::move(names);
        deviceIds_ = std::move(ids);
        devicesKnown_ = true;
    }
    devicesSeen_.notify_all();
    if (!stream_) return;
    if (stream_->followsDefault()) {
        if (defaultId_.empty()) {
            lose("no default device");
        } else if (defaultId_ != stream_->deviceId() && defaultId_ != oldDefault) {
            withListener(streamGeneration_, [](Listener& listener) { listener.defaultChanged(); });
        }
    } else if (std::none_of(deviceList_.begin(), deviceList_.end(),
                            [&](const DeviceEntry& d) { return d.id == stream_->deviceId(); })) {
        lose("the device was removed");
    }
}

}  // namespace melodane::win32
