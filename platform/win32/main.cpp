// Melodane for Windows: one window, the songs of its own folder or of the FOLDER it is given
// (also a folder dropped on its icon). `Melodane.exe /next [FOLDER]` and the other commands go
// to the copy that runs there; the exit code says how it went (0 done, 3 none runs, 2 a bad
// command line).
#include <windows.h>

#include <commctrl.h>

#include "app/app.h"
#include "platform/win32/remote_control.h"
#include "platform/win32/utf.h"
#include "platform/win32/win32_backend.h"
#include "platform/win32/win32_file_system.h"
#include "window/texts.h"

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int showCommand) {
    using namespace melodane;
    using namespace melodane::win32;
    const StartLine line = parseStartLine(startArguments());
    if (line.action == StartLine::Action::UsageError) return 2;
    const std::wstring folder = line.folder.empty() ? moduleFolder() : fullFolder(line.folder);
    if (line.action == StartLine::Action::Command) {
        return sendCommand(folder, line.command, false);
    }
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        MessageBoxW(nullptr, widen(std::string(text::kNotAFolder)).append(folder).c_str(),
                    L"Melodane", MB_OK | MB_ICONERROR);
        return 1;
    }
    // A second start of the folder (a double click too many) shows the first one's window.
    const FolderLock lock(folder);
    if (!lock.first()) {
        sendCommand(folder, "raise", true);
        return 0;
    }
    // The songs and the settings file are found in the folder, whatever started the program.
    SetCurrentDirectoryW((folder + L'\\').c_str());
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&controls);

    Win32Backend backend(folder);
    App app(backend.platform());
    return backend.run(app, showCommand);
}
