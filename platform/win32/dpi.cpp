#include "platform/win32/dpi.h"

namespace melodane::win32 {

namespace {

template <typename Function>
Function lookUp(HMODULE module, const char* name) {
    if (!module) return nullptr;
    // Through the generic function pointer type, which converts to any other without a warning.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI

class WindowDc {
public:
    explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    ~WindowDc() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

LONG scaledHeight(LONG height, UINT to, UINT from) {
    return MulDiv(height, static_cast<int>(to), static_cast<int>(from));
}

}  // namespace

Dpi::Dpi(Functions functions) {
    if (functions == Functions::Windows7) return;
    // user32 is loaded with the program; shcore only where the system has it.
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    getDpiForWindow_ = lookUp<GetDpiForWindowFunction>(user32, "GetDpiForWindow");
    adjustWindowRectExForDpi_ =
        lookUp<AdjustWindowRectExForDpiFunction>(user32, "AdjustWindowRectExForDpi");
    systemParametersInfoForDpi_ =
        lookUp<SystemParametersInfoForDpiFunction>(user32, "SystemParametersInfoForDpi");
    if (!getDpiForWindow_) {
        // From the system folder only: the program's own folder holds whatever the user put there.
        shcore_.reset(LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
        getDpiForMonitor_ = lookUp<GetDpiForMonitorFunction>(shcore_.get(), "GetDpiForMonitor");
    }
}

UINT Dpi::forWindow(HWND window) const {
    if (getDpiForWindow_) {
        if (const UINT dpi = getDpiForWindow_(window)) return dpi;
    }
    if (getDpiForMonitor_) {
        UINT x = 0, y = 0;
        const HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
        if (SUCCEEDED(getDpiForMonitor_(monitor, kEffectiveDpi, &x, &y)) && y != 0) return y;
    }
    return systemDpi(window);
}

UINT Dpi::systemDpi(HWND window) const {
    const WindowDc dc(window);
    const int dpi = dc.get() ? GetDeviceCaps(dc.get(), LOGPIXELSY) : 0;
    return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

bool Dpi::adjustWindowRect(RECT& rect, DWORD style, DWORD exStyle, UINT dpi) const {
    if (adjustWindowRectExForDpi_) {
        return adjustWindowRectExForDpi_(&rect, style, FALSE, exStyle, dpi) != FALSE;
    }
    // Without the function the system draws the frame at its own DPI whatever the monitor's.
    return AdjustWindowRectEx(&rect, style, FALSE, exStyle) != FALSE;
}

bool Dpi::nonClientMetrics(NONCLIENTMETRICSW& metrics, UINT dpi) const {
    metrics = {};
    metrics.cbSize = sizeof(metrics);
    if (systemParametersInfoForDpi_) {
        return systemParametersInfoForDpi_(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0,
                                           dpi) != FALSE;
    }
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
        return false;
    }
    // The fonts come at the system's DPI; a window on a monitor of another DPI scales them.
    const UINT system = systemDpi(nullptr);
    if (dpi != system) {
        for (LOGFONTW* font :
             {&metrics.lfCaptionFont, &metrics.lfSmCaptionFont, &metrics.lfMenuFont,
              &metrics.lfStatusFont, &metrics.lfMessageFont}) {
            font->lfHeight = scaledHeight(font->lfHeight, dpi, system);
        }
    }
    return true;
}

}  // namespace melodane::win32
