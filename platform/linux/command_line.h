// The Linux program's command line, `melodane [COMMAND] [FOLDER]`, and the check of FOLDER before
// the window: neither needs Qt.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace melodane::linux_backend {

struct CommandLine {
    // Command: hand `command` to the copy that runs, and end.
    enum class Action { Run, Command, Help, Version, UsageError };
    Action action = Action::Run;
    std::string folder;   // empty: none given
    std::string error;    // for UsageError
    std::string command;  // a word of app/remote.h, for Command
};

CommandLine parseCommandLine(const std::vector<std::string>& arguments);  // without argv[0]
std::string usageText();
std::string versionText();

// The folder as the program uses it: absolute, without a trailing "/" ("" for "/").
std::string absoluteFolder(const std::string& folder);

// Why the program cannot run on `folder` (as the user gave it, at `absolute`), in one line:
// not a folder, or one that cannot be examined (a name too long, a loop of symbolic links, no
// search permission). Nothing when it is a folder that can be searched.
std::optional<std::string> folderProblem(const std::string& given, const std::string& absolute);

}  // namespace melodane::linux_backend
