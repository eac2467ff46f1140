/*
 * Puts the backend's controls on a real window that tests can drive, and supplies the folders and
 * files they work on. The constructor creates the window; its messages arrive at windowProc, which
 * offers them to the test's hook, then to the list, then to the timer, and leaves the rest to the
 * system. Posted messages and timer ticks reach it while a loop runs on the thread that made the
 * window, which is what runFor is for.
 */
#include "tests/win32/test_host.h"

#include <chrono>
#include <fstream>
#include <iterator>

#include "platform/win32/api_pointers.h"
#include "platform/win32/control_ids.h"
#include "platform/win32/steady_timer.h"
#include "platform/win32/utf.h"
#include "platform/win32/win32_file_system.h"
#include "platform/win32/win32_hot_keys.h"

namespace melodane::win32::test {

namespace {

constexpr wchar_t kHostClass[] = L"MelodaneTestHost";

}  // namespace

ControlHost::ControlHost(Dpi::Functions dpiFunctions) : controls_(dpiFunctions) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &ControlHost::windowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kHostClass;
    // A second host in the same process registers the class again, which fails and changes
    // nothing. What counts is whether the window came to be, and ok_ records that.
    RegisterClassExW(&windowClass);
    const auto& layout = mainWindowLayout();
    window_.reset(CreateWindowExW(0, kHostClass, L"", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                                  layout.left, layout.top, layout.width, layout.height, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), this));
    ok_ = window_ && controls_.create(window_.get());
}

LRESULT CALLBACK ControlHost::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self =
            static_cast<ControlHost*>(pointerFrom<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        // Stored this early, the pointer is there for the messages sent while CreateWindowExW is
        // still running. A message before WM_NCCREATE finds null and goes to DefWindowProcW.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = pointerFrom<ControlHost*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && self->hook_ && self->hook_(message, wParam, lParam)) return 0;
    if (self && message == WM_NOTIFY && self->controls_.answerListTexts(lParam)) return 0;
    if (self && message == WM_NOTIFY) {
        if (const auto found = self->controls_.findListItem(lParam)) return *found;
    }
    if (self && message == WM_TIMER && wParam == kTimerId) {
        if (self->controls_.timer().onTimerMessage()) ++self->ticks_;
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

int ControlHost::runFor(int milliseconds) {
    using Clock = std::chrono::steady_clock;
    const int before = ticks_;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        // Rounding down would turn the last 0.4 ms into 0 and end the run early; rounded up, they
        // are a wait of 1 ms.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        // MWMO_INPUTAVAILABLE also ends the wait for input that is in the queue but was seen by an
        // earlier peek.
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left), QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
    }
    return ticks_ - before;
}

TempFolders::~TempFolders() {
    for (const auto& folder : made_) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

std::string TempFolders::make() {
    const std::wstring stem = L"melodane-test-" + std::to_wstring(GetCurrentProcessId()) + L"-";
    // create_directories gives false for a folder that exists already, such as one made by another
    // TempFolders of this process, and the next number is tried.
    for (int n = static_cast<int>(made_.size()) + 1;; ++n) {
        const auto folder = std::filesystem::temp_directory_path() / (stem + std::to_wstring(n));
        if (std::filesystem::create_directories(folder)) {
            made_.push_back(folder);
            return narrow(folder.wstring());
        }
    }
}

std::filesystem::path pathOf(const std::string& utf8) { return std::filesystem::path(widen(utf8)); }

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(pathOf(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::optional<std::string> readBytes(const std::string& path) {
    std::ifstream in(pathOf(path), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string fixture(const std::string& name) {
    return narrow(moduleFolder()) + "\\fixtures\\" + name;
}

}  // namespace melodane::win32::test
