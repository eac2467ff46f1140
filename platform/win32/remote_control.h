// The running program reached from another process: `Melodane.exe /next [FOLDER]` finds the
// window of the copy that plays FOLDER by its class and hands it the command in WM_COPYDATA;
// a second start of the same folder brings that window to the front instead. Window messages
// stay inside the user's desktop session: no network, no socket.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/win32/handles.h"

namespace melodane::win32 {

// The start's arguments: `[COMMAND] [FOLDER]`, a command as /word, -word or --word.
struct StartLine {
    enum class Action { Run, Command, UsageError };
    Action action = Action::Run;
    std::wstring folder;  // empty: the program's own
    std::string command;  // a word of app/remote.h, for Command
};
StartLine parseStartLine(const std::vector<std::wstring>& arguments);  // without argv[0]
// This process's arguments, split as the C runtime splits them, without the program's name.
std::vector<std::wstring> startArguments();

// The folder as the copies compare it: full, long names, no trailing separator, upper case
// (Windows names are the same in either case).
std::wstring comparableFolder(const std::wstring& folder);
// The folder a copy plays: the full path, without a trailing separator.
std::wstring fullFolder(const std::wstring& folder);

// What the window answers to a command message (its WM_COPYDATA result).
enum class CommandAnswer : LRESULT { NotMine = 0, Done = 1, Starting = 2, UnknownWord = 3 };
inline constexpr ULONG_PTR kCommandTag = 0x4D4C4443;  // "MLDC": a Melodane command

// The command a message carries for the copy of `ownFolder`: only a known word (or "raise")
// for the same folder, from a message of the right tag and shape; nothing else.
struct ReceivedCommand {
    bool sameFolder = false;
    std::string word;
};
std::optional<ReceivedCommand> receiveCommand(const COPYDATASTRUCT& data,
                                              const std::wstring& ownFolder);

// Hands `word` to the copy of `folder` and returns the exit code: 0 done, 3 no copy runs
// there, 2 a word the copy does not know. A copy still starting is waited for; with
// `waitForWindow`, also one whose window is not there yet.
int sendCommand(const std::wstring& folder, const std::string& word, bool waitForWindow);

// Held by the copy of a folder for its whole life; a second start of the folder finds it taken.
class FolderLock {
public:
    explicit FolderLock(const std::wstring& folder);
    bool first() const { return first_; }

private:
    UniqueFile mutex_;
    bool first_ = true;
};

}  // namespace melodane::win32
