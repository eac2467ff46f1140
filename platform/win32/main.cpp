// Melodane for Windows: one window, the songs of its own folder.
#include <windows.h>

#include <commctrl.h>

#include "app/app.h"
#include "platform/win32/win32_backend.h"
#include "platform/win32/win32_file_system.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int showCommand) {
    using namespace melodane;
    using namespace melodane::win32;
    // The songs and the settings file are found beside the program, whatever started it.
    SetCurrentDirectoryW(moduleFolder().c_str());
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&controls);

    Win32Backend backend;
    App app(backend.platform());
    return backend.run(app, showCommand);
}
