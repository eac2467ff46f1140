/*
 * Turns the start's arguments into a command and a folder, carries the command to the window of a
 * running copy, and decodes it at the other end. The sender joins folder and word with a line feed
 * into one WM_COPYDATA message, and the receiver splits it there again. Sender, receiver and lock
 * name all go through comparableFolder, so that differently written paths to one folder meet.
 */
#include "platform/win32/remote_control.h"

#include <shellapi.h>

#include "app/remote.h"
#include "platform/win32/control_ids.h"
#include "platform/win32/utf.h"

namespace melodane::win32 {

namespace {

constexpr DWORD kAnswerTimeoutMs = 5000;
// Looked at only after a full pass over the windows, so unanswered messages can stretch the real
// wait beyond it.
constexpr DWORD kStartWaitMs = 10000;
// Folder and word in UTF-16, a line feed between; a folder path is far shorter.
constexpr DWORD kMaxMessageBytes = 64 * 1024;

struct LocalDeleter {
    void operator()(wchar_t** memory) const { LocalFree(memory); }
};

std::optional<std::string> commandWord(const std::wstring& argument) {
    std::wstring word;
    // The longer prefix is tried first; otherwise --next would be cut to -next and not be
    // recognised.
    if (argument.rfind(L"--", 0) == 0) {
        word = argument.substr(2);
    } else if (!argument.empty() && (argument[0] == L'/' || argument[0] == L'-')) {
        word = argument.substr(1);
    } else {
        return std::nullopt;
    }
    const std::string utf8 = narrow(word);
    if (!remoteOperation(utf8)) return std::nullopt;
    return utf8;
}

}  // namespace

// Order is free: "/next D:\Songs" and "D:\Songs /next" give the same line. A second command or
// folder and an empty argument are usage errors; a lone slash or dash passes as a folder, because
// the option test needs a second character.
StartLine parseStartLine(const std::vector<std::wstring>& arguments) {
    StartLine line;
    for (const std::wstring& argument : arguments) {
        if (const auto word = commandWord(argument)) {
            if (!line.command.empty()) return {StartLine::Action::UsageError, {}, {}};
            line.command = *word;
        } else if ((argument.size() > 1 && (argument[0] == L'/' || argument[0] == L'-')) ||
                   argument.empty() || !line.folder.empty()) {
            return {StartLine::Action::UsageError, {}, {}};  // an unknown option, or two folders
        } else {
            line.folder = argument;
        }
    }
    if (!line.command.empty()) line.action = StartLine::Action::Command;
    return line;
}

std::vector<std::wstring> startArguments() {
    int count = 0;
    const std::unique_ptr<wchar_t*, LocalDeleter> split(
        CommandLineToArgvW(GetCommandLineW(), &count));
    std::vector<std::wstring> arguments;
    // Index 0 is the program's name. A failed split leaves the list empty, like a start without
    // arguments.
    for (int i = 1; split && i < count; ++i) arguments.emplace_back(split.get()[i]);
    return arguments;
}

std::wstring fullFolder(const std::wstring& folder) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        // The returned length excludes the terminator when the path fitted and includes it when
        // the buffer was too small. So 300 against a buffer of 260 means: grow to 300 and ask
        // again, after which 299 comes back.
        const DWORD length =
            GetFullPathNameW(folder.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return folder;
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    while (full.size() > 1 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
    return full;
}

std::wstring comparableFolder(const std::wstring& folder) {
    std::wstring path = fullFolder(folder);
    std::wstring longer(MAX_PATH, L'\0');
    // Zero means the long name could not be had, for instance because the folder does not exist;
    // the full path then stays in use.
    const DWORD length =
        GetLongPathNameW(path.c_str(), longer.data(), static_cast<DWORD>(longer.size()));
    if (length > longer.size()) {
        longer.resize(length);
        GetLongPathNameW(path.c_str(), longer.data(), length);
        // The needed size counted the terminator, which must not stay in the string or comparisons
        // would fail.
        longer.resize(length - 1);
    } else {
        longer.resize(length);
    }
    if (length != 0) path = fullFolder(longer);
    if (!path.empty()) CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
    return path;
}

// Three results: nothing for a message of the wrong shape, an empty word for an unknown command,
// otherwise the word with the folder verdict.
std::optional<ReceivedCommand> receiveCommand(const COPYDATASTRUCT& data,
                                              const std::wstring& ownFolder) {
    if (data.dwData != kCommandTag || data.lpData == nullptr || data.cbData == 0 ||
        data.cbData > kMaxMessageBytes || data.cbData % sizeof(wchar_t) != 0) {
        return std::nullopt;
    }
    const std::wstring text(static_cast<const wchar_t*>(data.lpData),
                            data.cbData / sizeof(wchar_t));
    const size_t split = text.find(L'\n');
    if (split == std::wstring::npos) return std::nullopt;
    ReceivedCommand command;
    command.word = narrow(std::wstring_view(text).substr(split + 1));
    if (command.word != "raise" && !remoteOperation(command.word)) {
        return ReceivedCommand{false, {}};  // the shape is right, the word is not
    }
    command.sameFolder = comparableFolder(text.substr(0, split)) == comparableFolder(ownFolder);
    return command;
}

int sendCommand(const std::wstring& folder, const std::string& word, bool waitForWindow) {
    std::wstring text = comparableFolder(folder) + L'\n' + widen(word);
    COPYDATASTRUCT data{};
    data.dwData = kCommandTag;
    data.cbData = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    data.lpData = text.data();
    const DWORD start = GetTickCount();
    for (;;) {
        // Decided anew in each pass: one copy answering Starting keeps the loop going even without
        // waitForWindow.
        bool wait = waitForWindow;
        for (HWND window = FindWindowExW(nullptr, nullptr, kMainWindowClass, nullptr);
             window != nullptr;
             window = FindWindowExW(nullptr, window, kMainWindowClass, nullptr)) {
            if (word == "raise") {
                // Only a process the user just started may hand the foreground on.
                DWORD process = 0;
                GetWindowThreadProcessId(window, &process);
                AllowSetForegroundWindow(process);
            }
            DWORD_PTR answer = 0;
            if (SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                    SMTO_ABORTIFHUNG | SMTO_BLOCK, kAnswerTimeoutMs,
                                    &answer) == 0) {
                continue;
            }
            switch (static_cast<CommandAnswer>(answer)) {
                case CommandAnswer::Done: return 0;
                case CommandAnswer::UnknownWord: return 2;
                case CommandAnswer::Starting: wait = true; break;
                case CommandAnswer::NotMine: break;
            }
        }
        // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFF00 to 0x100 gives
        // 512 ms.
        if (!wait || GetTickCount() - start > kStartWaitMs) return 3;
        Sleep(100);
    }
}

FolderLock::FolderLock(const std::wstring& folder) {
    // One name per folder: FNV-1a over its comparable form.
    unsigned long long hash = 14695981039346656037ULL;
    for (const wchar_t c : comparableFolder(folder)) {
        hash = (hash ^ static_cast<unsigned long long>(c)) * 1099511628211ULL;
    }
    std::wstring name = L"Local\\Melodane-";
    for (int shift = 60; shift >= 0; shift -= 4) name += L"0123456789abcdef"[(hash >> shift) & 15];
    // The mutex is created unowned and not waited on here; its existence is the mark.
    mutex_.reset(CreateMutexW(nullptr, FALSE, name.c_str()));
    // If no mutex could be made, the copy counts as the first.
    first_ = !mutex_ || GetLastError() != ERROR_ALREADY_EXISTS;
}

}  // namespace melodane::win32
