// Start-up of a Windows program under Wine, watched from outside: "ready" is the moment the
// Down key can no longer be registered here, because the program holds it (the last hot key
// it takes). Runs the program and the yardstick in turn from the current folder.
//   win32_bench_probe RUNS SECONDS PROGRAM YARDSTICK
// prints "program MS" and "yardstick MS" (or "... timeout") for every run.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr int kProbeId = 0x7001;

double nowMs() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Registered and released back to back: held for as short a time as the server allows.
bool heldElsewhere() {
    if (RegisterHotKey(nullptr, kProbeId, 0, VK_DOWN)) {
        UnregisterHotKey(nullptr, kProbeId);
        return false;
    }
    return true;
}

double startUp(const std::wstring& exe, double seconds) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    std::wstring commandLine = L"\"" + exe + L"\"";
    const double start = nowMs();
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        return -1;
    }
    double ready = -1;
    while (nowMs() - start < seconds * 1000) {
        if (heldElsewhere()) {
            ready = nowMs() - start;
            break;
        }
        if (WaitForSingleObject(process.hProcess, 1) == WAIT_OBJECT_0) break;
    }
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // The key comes free once the server has seen the window go.
    for (int i = 0; i < 5000 && heldElsewhere(); ++i) Sleep(1);
    return ready;
}

std::wstring fullPath(const wchar_t* name) {
    wchar_t buffer[MAX_PATH] = {};
    GetFullPathNameW(name, MAX_PATH, buffer, nullptr);
    return buffer;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 5) return 2;
    const int runs = _wtoi(argv[1]);
    const double seconds = _wtof(argv[2]);
    const std::wstring program = fullPath(argv[3]);
    const std::wstring yardstick = fullPath(argv[4]);
    for (int r = 0; r < runs; ++r) {
        for (const auto& [label, exe] : {std::pair{"program", program}, {"yardstick", yardstick}}) {
            const double ms = startUp(exe, seconds);
            if (ms < 0) {
                std::printf("%s timeout\n", label);
            } else {
                std::printf("%s %.1f\n", label, ms);
            }
            std::fflush(stdout);
        }
    }
    return 0;
}
