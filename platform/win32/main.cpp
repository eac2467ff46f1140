// Melodane for Windows: one window, the songs of its own folder.
#include <windows.h>

#include <commctrl.h>

#include "platform/win32/main_window.h"
#include "platform/win32/services.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int showCommand) {
    // The songs and the settings file are found beside the program, whatever started it.
    SetCurrentDirectoryW(melodane::win32::moduleFolder().c_str());
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&controls);

    melodane::win32::MainWindow window;
    if (!window.create(showCommand)) {
        MessageBoxW(nullptr, L"无法创建主窗口。", L"Melodane", MB_OK | MB_ICONERROR);
        return 1;
    }
    return melodane::win32::runMessageLoop();
}
