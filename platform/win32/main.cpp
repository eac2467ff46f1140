// Melodane for Windows: one window, the songs of its own folder or of the FOLDER it is given
// (also a folder dropped on its icon). `Melodane.exe /next [FOLDER]` and the other commands go
// to the copy that runs there; the exit code says how it went (0 done, 3 none runs, 2 a bad
// command line, 1 a FOLDER that is no folder).
#include <windows.h>

#include <commctrl.h>

#include "app/app.h"
#include "platform/win32/remote_control.h"
#include "platform/win32/utf.h"
#include "platform/win32/win32_backend.h"
#include "platform/win32/win32_file_system.h"
#include "window/texts.h"

namespace {

bool isFolder(const std::wstring& folder) {
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// "不是文件夹：" + the folder: one line on the standard error where the command has one (a
// console, a script), else in a box, as a start shows it.
void sayNotAFolder(const std::wstring& folder) {
    const std::wstring message =
        melodane::win32::widen(std::string(melodane::text::kNotAFolder)) + folder;
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error != nullptr && error != INVALID_HANDLE_VALUE) {
        const std::string line = melodane::win32::narrow(message) + "\r\n";
        DWORD written = 0;
        if (WriteFile(error, line.data(), static_cast<DWORD>(line.size()), &written, nullptr))
            return;
    }
    MessageBoxW(nullptr, message.c_str(), L"Melodane", MB_OK | MB_ICONERROR);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int showCommand) {
    using namespace melodane;
    using namespace melodane::win32;
    const StartLine line = parseStartLine(startArguments());
    if (line.action == StartLine::Action::UsageError) return 2;
    const std::wstring folder = line.folder.empty() ? moduleFolder() : fullFolder(line.folder);
    if (line.action == StartLine::Action::Command) {
        // No copy can run for a folder that is none: that is what to say, not that none runs.
        if (!line.folder.empty() && !isFolder(folder)) {
            sayNotAFolder(folder);
            return 1;
        }
        return sendCommand(folder, line.command, false);
    }
    if (!isFolder(folder)) {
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
