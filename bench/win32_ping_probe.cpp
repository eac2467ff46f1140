// Whether a window keeps answering, under Wine, from outside its process:
//   win32_ping_probe.exe TITLE SECONDS
// waits up to 60 s for a top-level window titled TITLE, prints "pinging", then sends it
// WM_NULL with SendMessageTimeoutW every 10 ms for SECONDS, each once the last was answered,
// and prints "ping MAX MEDIAN COUNT" (ms), or "unanswered" when one took 10 s.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <vector>

namespace {

double nowMs() {
    LARGE_INTEGER frequency, counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fputs("usage: win32_ping_probe TITLE SECONDS\n", stderr);
        return 2;
    }
    HWND window = nullptr;
    for (int i = 0; i < 6000 && window == nullptr; ++i) {
        window = FindWindowW(nullptr, argv[1]);
        if (window == nullptr) Sleep(10);
    }
    if (window == nullptr) {
        std::puts("no-window");
        return 1;
    }
    std::puts("pinging");
    std::fflush(stdout);
    std::vector<double> times;
    const double end = nowMs() + 1000.0 * _wtof(argv[2]);
    while (nowMs() < end) {
        const double sent = nowMs();
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result)) {
            std::puts("unanswered");
            return 1;
        }
        const double took = nowMs() - sent;
        times.push_back(took);
        if (took < 10) Sleep(static_cast<DWORD>(10 - took));
    }
    if (times.empty()) return 1;
    std::sort(times.begin(), times.end());
    std::printf("ping %.2f %.2f %zu\n", times.back(), times[times.size() / 2], times.size());
    return 0;
}
