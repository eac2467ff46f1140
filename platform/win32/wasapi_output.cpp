#include "platform/win32/wasapi_output.h"

#include <audioclient.h>
#include <mmdeviceapi.h>
#include <mmreg.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "platform/win32/com_ptr.h"
#include "platform/win32/utf.h"

namespace melodane::win32 {

namespace {

// The documented constants, defined here so that no GUID library decides what links.
constexpr CLSID kMMDeviceEnumerator = {
    0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};
constexpr IID kIMMDeviceEnumerator = {
    0xA95664D2, 0x9614, 0x4F35, {0xA7, 0x46, 0xDE, 0x8D, 0xB6, 0x36, 0x17, 0xE6}};
constexpr IID kIMMNotificationClient = {
    0x7991EEC9, 0x7E89, 0x4D85, {0x83, 0x90, 0x6C, 0x70, 0x3C, 0xEC, 0x60, 0xC0}};
constexpr IID kIAudioClient = {
    0x1CB9AD4C, 0xDBFA, 0x4C32, {0xB1, 0x78, 0xC2, 0xF5, 0x68, 0xA7, 0x03, 0xB2}};
constexpr IID kIAudioRenderClient = {
    0xF294ACFC, 0x3146, 0x4483, {0xA7, 0xBF, 0xAD, 0xDC, 0xA7, 0xC2, 0x60, 0xE2}};
constexpr IID kIAudioClock = {
    0xCD63314F, 0x3FBA, 0x4A1B, {0x81, 0x2C, 0xEF, 0x96, 0x35, 0x87, 0x28, 0xE7}};
constexpr GUID kSubtypeFloat = {
    0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr GUID kSubtypePcm = {
    0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
constexpr PROPERTYKEY kFriendlyName = {
    {0xA45C254E, 0xDF1C, 0x4EFD, {0x80, 0x20, 0x67, 0xD1, 0x46, 0xA8, 0x50, 0xE0}}, 14};

// 40 ms asked of the device: small enough for a quick start and hand-over, large enough that
// Wine's sound server path does not run dry.
constexpr REFERENCE_TIME kBufferDuration = 400'000;
constexpr DWORD kRetryMs = 500;
// A device that stops asking for sound this long is taken for lost (a sound server that went
// away under Wine may simply stop signalling).
constexpr DWORD kStallMs = 1'000;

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

std::wstring deviceId(IMMDevice& device) {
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

}  // namespace

struct WasapiOutput::Request {
    std::string device;
    unsigned rate = 0;
    unsigned channels = 0;
    Pull pull;
};

// Turns the stream's frames into the device's: its channel count, its sample type and, where
// the rates differ, its rate (linear interpolation; the engine normally decodes at the
// device's rate, so this serves a device changed under a song).
class Converter {
public:
    Converter(unsigned sourceRate, unsigned sourceChannels, unsigned deviceRate)
        : channels_(sourceChannels),
          step_(static_cast<double>(sourceRate) / deviceRate),
          previous_(sourceChannels, 0.0F),
          next_(sourceChannels, 0.0F) {}

    // Writes `frames` device frames at `out` (with `deviceChannels`), pulling source frames
    // through `pull`; returns how many of them came from the source, the rest being silence.
    template <typename Pull>
    std::size_t convert(std::span<float> out, unsigned deviceChannels, Pull&& pull) {
        const std::size_t frames = out.size() / deviceChannels;
        std::size_t sounded = 0;
        for (std::size_t frame = 0; frame < frames; ++frame) {
            if (!primed_) {
                primed_ = takeFrame(next_, pull);
                previous_ = next_;
            }
            if (!primed_ || dry_) {
                std::fill(out.begin() + static_cast<std::ptrdiff_t>(frame * deviceChannels),
                          out.end(), 0.0F);
                break;
            }
            float* to = out.data() + frame * deviceChannels;
            for (unsigned c = 0; c < deviceChannels; ++c) to[c] = sampleFor(c, deviceChannels);
            ++sounded;
            phase_ += step_;
            while (phase_ >= 1.0) {
                phase_ -= 1.0;
                previous_ = next_;
                if (!takeFrame(next_, pull)) {
                    dry_ = true;
                    break;
                }
            }
        }
        return sounded;
    }
    // Nothing more came from the source; pulled again on the next call.
    void retry() { dry_ = false; }
    double step() const { return step_; }

private:
    float sampleFor(unsigned channel, unsigned deviceChannels) const {
        auto at = [&](unsigned c) {
            const auto p = static_cast<float>(phase_);
            return previous_[c] + (next_[c] - previous_[c]) * p;
        };
        if (channels_ == deviceChannels) return at(channel);
        if (channels_ == 1) return channel < 2 ? at(0) : 0.0F;
        if (deviceChannels == 1) return (at(0) + at(1)) * 0.5F;
        return channel < channels_ && channel < 2 ? at(channel) : 0.0F;
    }
    template <typename Pull>
    bool takeFrame(std::vector<float>& frame, Pull&& pull) {
        if (taken_ == pulled_) {
            block_.resize(static_cast<std::size_t>(kBlockFrames) * channels_);
            pulled_ = pull(std::span<float>(block_));
            taken_ = 0;
            if (pulled_ == 0) return false;
        }
        std::copy_n(block_.begin() + static_cast<std::ptrdiff_t>(taken_ * channels_), channels_,
                    frame.begin());
        ++taken_;
        return true;
    }

    static constexpr unsigned kBlockFrames = 480;
    unsigned channels_;
    double step_;
    double phase_ = 0.0;
    bool primed_ = false;
    bool dry_ = false;
    std::vector<float> previous_;
    std::vector<float> next_;
    std::vector<float> block_;
    std::size_t pulled_ = 0;
    std::size_t taken_ = 0;
};

// One device's client, from its initialisation to its release; lives on the output's thread.
class WasapiOutput::Stream {
public:
    HANDLE bufferEvent() const { return bufferEvent_.get(); }
    const std::wstring& deviceId() const { return deviceId_; }
    bool followsDefault() const { return followsDefault_; }
    unsigned rate() const { return rate_; }

    // The device's client initialised and primed, not yet started; null when it cannot be.
    static std::unique_ptr<Stream> open(IMMDeviceEnumerator& enumerator, const Request& request,
                                        const std::wstring& wantedId) {
        auto stream = std::unique_ptr<Stream>(new Stream());  // NOLINT: private constructor
        ComPtr<IMMDevice> device;
        if (!wantedId.empty() && SUCCEEDED(enumerator.GetDevice(wantedId.c_str(), device.put()))) {
            DWORD state = 0;
            if (FAILED(device->GetState(&state)) || state != DEVICE_STATE_ACTIVE) device.reset();
        }
        if (!device) {
            stream->followsDefault_ = true;
            if (FAILED(enumerator.GetDefaultAudioEndpoint(eRender, eConsole, device.put())))
                return nullptr;
        }
        stream->deviceId_ = win32::deviceId(*device);
        if (FAILED(device->Activate(kIAudioClient, CLSCTX_ALL, nullptr,
                                    stream->client_.putVoid()))) {
            return nullptr;
        }
        WAVEFORMATEX* mix = nullptr;
        if (FAILED(stream->client_->GetMixFormat(&mix)) || mix == nullptr) return nullptr;
        const std::unique_ptr<WAVEFORMATEX, CoTaskDeleter> mixFormat(mix);
        stream->type_ = sampleTypeOf(*mix);
        stream->rate_ = mix->nSamplesPerSec;
        stream->channels_ = mix->nChannels;
        if (stream->type_ == SampleType::Unknown || stream->channels_ == 0) return nullptr;
        stream->bufferEvent_.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        if (!stream->bufferEvent_ ||
            FAILED(stream->client_->Initialize(AUDCLNT_SHAREMODE_SHARED,
                                               AUDCLNT_STREAMFLAGS_EVENTCALLBACK, kBufferDuration,
                                               0, mix, nullptr)) ||
            FAILED(stream->client_->SetEventHandle(stream->bufferEvent_.get())) ||
            FAILED(stream->client_->GetBufferSize(&stream->bufferFrames_)) ||
            FAILED(stream->client_->GetService(kIAudioRenderClient, stream->render_.putVoid()))) {
            return nullptr;
        }
        // Without a clock the padding tells what was played.
        (void)stream->client_->GetService(kIAudioClock, stream->clock_.putVoid());
        if (stream->clock_ && FAILED(stream->clock_->GetFrequency(&stream->clockFrequency_)))
            stream->clock_.reset();
        stream->converter_ =
            std::make_unique<Converter>(request.rate, request.channels, stream->rate_);
        return stream;
    }

    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream() {
        if (started_) client_->Stop();
    }

    // Fills what the device has room for; false once the device is gone.
    template <typename Pull>
    bool feed(Pull&& pull) {
        UINT32 padding = 0;
        if (FAILED(client_->GetCurrentPadding(&padding))) return false;
        const UINT32 room = bufferFrames_ - std::min(padding, bufferFrames_);
        if (room == 0) return true;
        BYTE* data = nullptr;
        if (FAILED(render_->GetBuffer(room, &data))) return false;
        scratch_.resize(static_cast<std::size_t>(room) * channels_);
        converter_->retry();
        const std::size_t sounded = converter_->convert(std::span<float>(scratch_), channels_, pull);
        sourceFramesGiven_ += sounded;
        writeSamples(data);
        written_ += room;
        if (sounded > 0) lastSoundEnd_ = written_ - (room - sounded);
        return SUCCEEDED(render_->ReleaseBuffer(room, sounded == 0 ? AUDCLNT_BUFFERFLAGS_SILENT
                                                                   : 0));
    }

    bool start() {
        started_ = SUCCEEDED(client_->Start());
        return started_;
    }

    // Device frames played so far.
    std::uint64_t devicePlayed() {
        if (clock_) {
            UINT64 position = 0;
            if (SUCCEEDED(clock_->GetPosition(&position, nullptr))) {
                return std::min<std::uint64_t>(
                    written_, static_cast<std::uint64_t>(static_cast<double>(position) * rate_ /
                                                         static_cast<double>(clockFrequency_)));
            }
        }
        UINT32 padding = 0;
        if (FAILED(client_->GetCurrentPadding(&padding))) return 0;
        return written_ - std::min<std::uint64_t>(padding, written_);
    }

    // Source frames played: the device's count in the source's rate, up to what was given.
    std::uint64_t sourcePlayed(std::uint64_t devicePlayed) const {
        const auto played =
            static_cast<std::uint64_t>(static_cast<double>(devicePlayed) * converter_->step());
        return std::min(played, sourceFramesGiven_);
    }
    std::uint64_t sourceGiven() const { return sourceFramesGiven_; }

private:
    Stream() = default;

    void writeSamples(BYTE* data) const {
        switch (type_) {
            case SampleType::Float32:
                std::copy(scratch_.begin(), scratch_.end(), reinterpret_cast<float*>(data));
                break;
            case SampleType::Int16: {
                auto* to = reinterpret_cast<std::int16_t*>(data);
                for (const float s : scratch_) {
                    to++[0] = static_cast<std::int16_t>(
                        std::lround(std::clamp(s, -1.0F, 1.0F) * 32767.0F));
                }
                break;
            }
            case SampleType::Int32: {
                auto* to = reinterpret_cast<std::int32_t*>(data);
                for (const float s : scratch_) {
                    to++[0] = static_cast<std::int32_t>(
                        std::llround(std::clamp(s, -1.0F, 1.0F) * 2147483392.0));
                }
                break;
            }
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
    bool started_ = false;
    SampleType type_ = SampleType::Unknown;
    unsigned rate_ = 0;
    unsigned channels_ = 0;
    UINT32 bufferFrames_ = 0;
    std::unique_ptr<Converter> converter_;
    std::vector<float> scratch_;
    std::uint64_t written_ = 0;
    std::uint64_t lastSoundEnd_ = 0;
    std::uint64_t sourceFramesGiven_ = 0;
};

WasapiOutput::WasapiOutput()
    : wake_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      devices_(CreateEventW(nullptr, FALSE, TRUE, nullptr)) {
    thread_ = std::thread([this] { run(); });
}

WasapiOutput::~WasapiOutput() {
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
    }
    SetEvent(wake_.get());
    if (thread_.joinable()) thread_.join();
}

void WasapiOutput::setStatusChanged(std::function<void()> changed) {
    const std::lock_guard lock(mutex_);
    statusChanged_ = std::move(changed);
}

std::vector<std::string> WasapiOutput::devices() const {
    const std::lock_guard lock(mutex_);
    return deviceNames_;
}

void WasapiOutput::start(const std::string& device, unsigned rate, unsigned channels, Pull pull) {
    auto request = std::make_unique<Request>();
    request->device = device;
    request->rate = rate;
    request->channels = channels;
    request->pull = std::move(pull);
    {
        const std::lock_guard pulling(pullMutex_);
        const std::lock_guard lock(mutex_);
        request_ = std::move(request);
        ++generation_;
        played_ = 0;
    }
    status_ = Status::Starting;
    SetEvent(wake_.get());
}

void WasapiOutput::stop() {
    {
        const std::lock_guard pulling(pullMutex_);
        const std::lock_guard lock(mutex_);
        request_.reset();
        ++generation_;
    }
    status_ = Status::Stopped;
    SetEvent(wake_.get());
}

void WasapiOutput::setStatus(Status status) {
    std::function<void()> changed;
    {
        // A stream that was asked to end meanwhile no longer speaks for the output.
        const std::lock_guard lock(mutex_);
        if (generation_ != currentGeneration_ || status_.exchange(status) == status) return;
        changed = statusChanged_;
    }
    if (changed) changed();
}

void WasapiOutput::publishPlayed(std::uint64_t frames) {
    const std::lock_guard lock(mutex_);
    if (generation_ == currentGeneration_) played_ = frames;
}

std::size_t WasapiOutput::pull(std::span<float> out) {
    const std::lock_guard pulling(pullMutex_);
    {
        const std::lock_guard lock(mutex_);
        if (generation_ != currentGeneration_ || !current_) return 0;
    }
    return current_->pull(out);
}

void WasapiOutput::run() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    const ComApartment apartment;
    ComPtr<IMMDeviceEnumerator> enumerator;
    ComPtr<IMMNotificationClient> notifications;
    if (apartment && SUCCEEDED(CoCreateInstance(kMMDeviceEnumerator, nullptr, CLSCTX_ALL,
                                                kIMMDeviceEnumerator, enumerator.putVoid()))) {
        // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): COM counts its references
        *notifications.put() = new NotificationClient(devices_.get());
        if (FAILED(enumerator->RegisterEndpointNotificationCallback(notifications.get())))
            notifications.reset();
    }
    enumerator_ = enumerator.get();
    for (;;) {
        const std::array<HANDLE, 3> handles = {wake_.get(), devices_.get(),
                                               stream_ ? stream_->bufferEvent() : nullptr};
        DWORD timeout = INFINITE;  // stopped: nothing wakes this thread
        if (stream_) {
            timeout = kStallMs;
        } else if (current_) {
            timeout = kRetryMs;
        }
        const DWORD woke =
            WaitForMultipleObjects(stream_ ? 3 : 2, handles.data(), FALSE, timeout);
        if (woke == WAIT_OBJECT_0) {
            {
                const std::lock_guard lock(mutex_);
                if (quit_) break;
            }
            takeRequest();
        } else if (woke == WAIT_OBJECT_0 + 1) {
            refreshDevices();
            if (stream_ && !onRightDevice()) reopen();
        } else if (woke == WAIT_OBJECT_0 + 2) {
            if (!feed()) reopen();
        } else if (woke == WAIT_TIMEOUT) {
            if (stream_) {
                reopen();  // the device stopped asking for sound
            } else if (current_) {
                openStream();
            }
        } else {
            Sleep(kRetryMs);  // a handle failed: not to spin
        }
    }
    stream_.reset();
    current_.reset();
    if (notifications) enumerator->UnregisterEndpointNotificationCallback(notifications.get());
    enumerator_ = nullptr;
}

void WasapiOutput::takeRequest() {
    std::unique_ptr<Request> request;
    {
        const std::lock_guard lock(mutex_);
        if (generation_ == currentGeneration_) return;
        currentGeneration_ = generation_;
        request = std::move(request_);
    }
    stream_.reset();
    current_ = std::move(request);
    playedBefore_ = 0;
    if (current_) openStream();
}

void WasapiOutput::openStream() {
    if (enumerator_ == nullptr || !current_) {
        setStatus(Status::NoDevice);
        return;
    }
    std::wstring wanted;
    for (const auto& device : deviceList_) {
        if (device.name == current_->device) wanted = device.id;
    }
    stream_ = Stream::open(*enumerator_, *current_, wanted);
    if (stream_ && feed() && stream_->start()) {
        setStatus(Status::Playing);
    } else {
        stream_.reset();
        setStatus(Status::NoDevice);
    }
}

bool WasapiOutput::feed() {
    if (!stream_->feed([this](std::span<float> out) { return pull(out); })) return false;
    publishPlayed(playedBefore_ + stream_->sourcePlayed(stream_->devicePlayed()));
    return true;
}

void WasapiOutput::reopen() {
    // What the old device had but did not play is lost; counted as played, the stream still
    // ends where it should.
    playedBefore_ += stream_->sourceGiven();
    publishPlayed(playedBefore_);
    stream_.reset();
    openStream();
}

bool WasapiOutput::onRightDevice() const {
    const auto same = [&](const DeviceEntry& device) { return device.id == stream_->deviceId(); };
    if (stream_->followsDefault()) {
        if (defaultId_ != stream_->deviceId()) return false;
        // The device asked for by name has come (back).
        return std::none_of(deviceList_.begin(), deviceList_.end(),
                            [&](const DeviceEntry& device) {
                                return !current_->device.empty() &&
                                       device.name == current_->device;
                            });
    }
    return std::any_of(deviceList_.begin(), deviceList_.end(), same);
}

void WasapiOutput::refreshDevices() {
    deviceList_.clear();
    defaultId_.clear();
    std::vector<std::string> names;
    if (enumerator_ != nullptr) {
        ComPtr<IMMDeviceCollection> collection;
        UINT count = 0;
        if (SUCCEEDED(enumerator_->EnumAudioEndpoints(eRender, DEVICE_STATE_ACTIVE,
                                                      collection.put())) &&
            SUCCEEDED(collection->GetCount(&count))) {
            for (UINT i = 0; i < count; ++i) {
                ComPtr<IMMDevice> device;
                if (FAILED(collection->Item(i, device.put()))) continue;
                DeviceEntry entry{win32::deviceId(*device), friendlyName(*device)};
                if (entry.name.empty()) continue;
                names.push_back(entry.name);
                deviceList_.push_back(std::move(entry));
            }
        }
        ComPtr<IMMDevice> fallback;
        if (SUCCEEDED(enumerator_->GetDefaultAudioEndpoint(eRender, eConsole, fallback.put()))) {
            defaultId_ = win32::deviceId(*fallback);
            ComPtr<IAudioClient> client;
            WAVEFORMATEX* mix = nullptr;
            if (SUCCEEDED(fallback->Activate(kIAudioClient, CLSCTX_ALL, nullptr,
                                             client.putVoid())) &&
                SUCCEEDED(client->GetMixFormat(&mix)) && mix != nullptr) {
                preferredRate_ = mix->nSamplesPerSec;
                CoTaskMemFree(mix);
            }
        }
    }
    const std::lock_guard lock(mutex_);
    deviceNames_ = std::move(names);
}

}  // namespace melodane::win32
