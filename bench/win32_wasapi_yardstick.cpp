// The yardstick for hot key → first sample under Wine: the least a WASAPI program can do. It
// holds Right as a hot key, as Melodane does; on each press it opens the default device in
// shared mode, event driven, and plays the decoded start of the song (a 16-bit PCM WAV made
// from the same MP3) at the device's own rate and channel count, then lets the device go.
//   win32_wasapi_yardstick.exe SONG.wav
// It prints "ready" once the key is held, and runs until its window is closed or WM_QUIT.
#include <windows.h>

#include <audioclient.h>
#include <mmdeviceapi.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/win32/audio_guids.h"

namespace {

using melodane::win32::kIAudioClient;
using melodane::win32::kIAudioRenderClient;
using melodane::win32::kIMMDeviceEnumerator;
using melodane::win32::kMMDeviceEnumerator;

template <typename T>
void release(T*& p) {
    if (p != nullptr) p->Release();
    p = nullptr;
}

// The WAV's samples (mono or stereo, 16 bits), at its own rate: the device is asked for the
// float mix format, and each device frame takes the nearest song frame.
struct Song {
    std::vector<std::int16_t> samples;
    unsigned rate = 44100, channels = 1;
};

bool readSong(const wchar_t* path, Song& song) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() < 44) return false;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        std::uint32_t size = 0;
        std::memcpy(&size, &bytes[at + 4], 4);
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0) {
            std::uint16_t channels = 0;
            std::uint32_t rate = 0;
            std::memcpy(&channels, &bytes[at + 10], 2);
            std::memcpy(&rate, &bytes[at + 12], 4);
            song.channels = channels;
            song.rate = rate;
        } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
            const std::size_t n = std::min<std::size_t>(size, bytes.size() - at - 8) / 2;
            song.samples.resize(n);
            std::memcpy(song.samples.data(), &bytes[at + 8], n * 2);
            return song.channels > 0;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

// One press: the device opened, the song played to its end (or 3 s at most), the device let go.
void play(const Song& song) {
    IMMDeviceEnumerator* enumerator = nullptr;
    IMMDevice* device = nullptr;
    IAudioClient* client = nullptr;
    IAudioRenderClient* render = nullptr;
    WAVEFORMATEX* mix = nullptr;
    HANDLE ready = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    UINT32 bufferFrames = 0;
    if (SUCCEEDED(CoCreateInstance(kMMDeviceEnumerator, nullptr, CLSCTX_ALL, kIMMDeviceEnumerator,
                                   reinterpret_cast<void**>(&enumerator))) &&
        SUCCEEDED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &device)) &&
        SUCCEEDED(device->Activate(kIAudioClient, CLSCTX_ALL, nullptr,
                                   reinterpret_cast<void**>(&client))) &&
        SUCCEEDED(client->GetMixFormat(&mix)) &&
        SUCCEEDED(client->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK,
                                     400'000, 0, mix, nullptr)) &&
        SUCCEEDED(client->SetEventHandle(ready)) &&
        SUCCEEDED(client->GetBufferSize(&bufferFrames)) &&
        SUCCEEDED(client->GetService(kIAudioRenderClient, reinterpret_cast<void**>(&render)))) {
        const unsigned rate = mix->nSamplesPerSec;
        const unsigned channels = mix->nChannels;
        const std::size_t songFrames = song.samples.size() / song.channels;
        const std::size_t deviceFrames =
            std::min<std::size_t>(songFrames * rate / song.rate, std::size_t{rate} * 3);
        std::size_t written = 0;
        bool started = false;
        while (written < deviceFrames) {
            UINT32 padding = 0;
            if (FAILED(client->GetCurrentPadding(&padding))) break;
            const UINT32 room = static_cast<UINT32>(
                std::min<std::size_t>(bufferFrames - padding, deviceFrames - written));
            BYTE* data = nullptr;
            if (room > 0 && SUCCEEDED(render->GetBuffer(room, &data))) {
                auto* out = reinterpret_cast<float*>(data);
                for (UINT32 f = 0; f < room; ++f) {
                    const std::size_t from = (written + f) * song.rate / rate;
                    for (unsigned c = 0; c < channels; ++c) {
                        const unsigned sc = c < song.channels ? c : 0;
                        out[f * channels + c] =
                            static_cast<float>(song.samples[from * song.channels + sc]) / 32768.0F;
                    }
                }
                render->ReleaseBuffer(room, 0);
                written += room;
            }
            if (!started) started = SUCCEEDED(client->Start());
            WaitForSingleObject(ready, 1000);
        }
        Sleep(static_cast<DWORD>(bufferFrames * 1000ULL / rate));
        client->Stop();
    }
    CoTaskMemFree(mix);
    release(render);
    release(client);
    release(device);
    release(enumerator);
    CloseHandle(ready);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Song song;
    if (argc != 2 || !readSong(argv[1], song)) {
        std::fputs("usage: win32_wasapi_yardstick SONG.wav (16-bit PCM)\n", stderr);
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    HWND window = CreateWindowExW(0, L"STATIC", L"yardstick", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr || !RegisterHotKey(window, 1, 0, VK_RIGHT)) {
        std::fputs("cannot hold Right\n", stderr);
        return 1;
    }
    ShowWindow(window, SW_SHOWNOACTIVATE);
    std::puts("ready");
    std::fflush(stdout);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_HOTKEY) play(song);
        DispatchMessageW(&message);
    }
    UnregisterHotKey(window, 1);
    CoUninitialize();
    return 0;
}
