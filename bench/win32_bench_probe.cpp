// Start-up of a Windows program under Wine, watched from outside. "Ready" is the moment the
// program holds the Down key (the last hot key it takes) after its status line showed "就绪！"
// and it went back to its message loop. Runs the program and the yardstick in turn from the
// current folder.
//   win32_bench_probe RUNS SECONDS PROGRAM YARDSTICK [YARDSTICK2]
// prints "program MS", "yardstick MS" (and "yardstick2 MS") for every run, or "... timeout" /
// "... not-ready" with the status line last read.
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/win32/api_pointers.h"
#include "platform/win32/control_ids.h"
#include "platform/win32/handles.h"

namespace {

using melodane::Name;
using melodane::win32::controlId;
using melodane::win32::pointerFrom;
using melodane::win32::UniqueFile;

constexpr int kProbeId = 0x7001;
constexpr wchar_t kReady[] = L"就绪！";

double nowMs() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Registered and released back to back. Called only once the program has registered its keys,
// since holding Down for that instant would make the program's own registration fail.
bool heldElsewhere() {
    if (RegisterHotKey(nullptr, kProbeId, 0, VK_DOWN)) {
        UnregisterHotKey(nullptr, kProbeId);
        return false;
    }
    return true;
}

struct Found {
    DWORD process;
    HWND window;
};

// The process's top-level window that has a status line.
HWND windowOf(DWORD process) {
    Found found{process, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto& f = *pointerFrom<Found*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner != f.process || !GetDlgItem(window, controlId(Name::statusLabel))) {
                return TRUE;
            }
            f.window = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found.window;
}

// Read from the system's copy of the text: no message to a program that is busy.
std::wstring statusOf(HWND window) {
    wchar_t text[512] = {};
    if (window) GetWindowTextW(GetDlgItem(window, controlId(Name::statusLabel)), text, 512);
    return text;
}

std::string utf8(const std::wstring& text) {
    std::string out(text.size() * 3 + 1, '\0');
    out.resize(static_cast<size_t>(
        std::max(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                     out.data(), static_cast<int>(out.size()), nullptr, nullptr),
                 0)));
    return out;
}

struct Outcome {
    double ms = -1;  // -1: not ready
    const char* why = "timeout";
    std::wstring status;
    double rssMiB = -1;  // resident one second after ready, as the Linux figure is taken
};

Outcome startUp(const std::wstring& exe, double seconds) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    std::wstring commandLine = L"\"" + exe + L"\"";
    const double start = nowMs();
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &info)) {
        return {-1, "not-started", {}};
    }
    const UniqueFile process(info.hProcess);
    const UniqueFile thread(info.hThread);
    Outcome outcome;
    HWND window = nullptr;
    while (nowMs() - start < seconds * 1000) {
        if (!window) window = windowOf(info.dwProcessId);
        outcome.status = statusOf(window);
        if (outcome.status.starts_with(kReady)) {
            // Answered once the program is back in its message loop: its creation has run to
            // its end, hot keys and all, so the key can be tried without racing it.
            const double left = seconds * 1000 - (nowMs() - start);
            DWORD_PTR result = 0;
            if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL,
                                     static_cast<UINT>(std::max(left, 1.0)), &result)) {
                outcome.why = "hung";
                outcome.status = statusOf(window);
                break;
            }
            if (heldElsewhere()) {
                outcome.ms = nowMs() - start;
                Sleep(1000);
                PROCESS_MEMORY_COUNTERS memory{};
                memory.cb = sizeof(memory);
                if (GetProcessMemoryInfo(process.get(), &memory, sizeof(memory))) {
                    outcome.rssMiB = static_cast<double>(memory.WorkingSetSize) / (1024.0 * 1024.0);
                }
            } else {
                outcome.why = "not-ready";
                outcome.status = statusOf(window);
            }
            break;
        }
        if (WaitForSingleObject(process.get(), 1) == WAIT_OBJECT_0) {
            outcome.why = "exited";
            break;
        }
    }
    TerminateProcess(process.get(), 0);
    WaitForSingleObject(process.get(), 10000);
    // The key comes free once the server has seen the window go.
    for (int i = 0; i < 5000 && heldElsewhere(); ++i) Sleep(1);
    return outcome;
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
    std::vector<std::pair<const char*, std::wstring>> watched = {{"program", program},
                                                                 {"yardstick", fullPath(argv[4])}};
    if (argc > 5) watched.emplace_back("yardstick2", fullPath(argv[5]));
    for (int r = 0; r < runs; ++r) {
        for (const auto& [label, exe] : watched) {
            const Outcome outcome = startUp(exe, seconds);
            if (outcome.ms < 0) {
                std::printf("%s %s %s\n", label, outcome.why, utf8(outcome.status).c_str());
            } else {
                std::printf("%s %.1f\n", label, outcome.ms);
                if (outcome.rssMiB >= 0) std::printf("%s-rss %.1f\n", label, outcome.rssMiB);
            }
            std::fflush(stdout);
        }
    }
    return 0;
}
