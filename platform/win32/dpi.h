// The DPI functions of Windows 8.1 and 10, found at run time so that the program still starts
// on Windows 7, and what an older system offers in their place.
#pragma once

#include <windows.h>

#include "platform/win32/handles.h"

namespace melodane::win32 {

class Dpi {
public:
    // Windows7 acts as if the system had none of the newer functions, so that the fallbacks
    // can be tried on any system.
    enum class Functions { Newest, Windows7 };
    explicit Dpi(Functions functions = Functions::Newest);

    // The DPI the window is drawn at: its monitor's where the program is per-monitor aware,
    // the system's otherwise.
    UINT forWindow(HWND window) const;
    // The outer rectangle around a client rectangle at this DPI.
    bool adjustWindowRect(RECT& rect, DWORD style, DWORD exStyle, UINT dpi) const;
    // The system's fonts and metrics as a window at this DPI draws them.
    bool nonClientMetrics(NONCLIENTMETRICSW& metrics, UINT dpi) const;

private:
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    using AdjustWindowRectExForDpiFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    using SystemParametersInfoForDpiFunction = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);

    UINT systemDpi(HWND window) const;

    UniqueModule shcore_;
    GetDpiForWindowFunction getDpiForWindow_ = nullptr;    // Windows 10 1607
    GetDpiForMonitorFunction getDpiForMonitor_ = nullptr;  // Windows 8.1, shcore.dll
    AdjustWindowRectExForDpiFunction adjustWindowRectExForDpi_ = nullptr;      // Windows 10 1607
    SystemParametersInfoForDpiFunction systemParametersInfoForDpi_ = nullptr;  // Windows 10 1607
};

}  // namespace melodane::win32
