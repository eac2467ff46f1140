// The Linux program's command line on any arguments (NUL-separated in the input): it is parsed
// into one action, and a FOLDER that is not a folder, or cannot be examined, gives one line
// that says so instead of an exception. A loop of symbolic links and a name too long are in
// the seed corpus; the loop is made here.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/linux/command_line.h"

namespace {

void check(bool ok, const char* what, const std::string& argument) {
    if (!ok) {
        std::fprintf(stderr, "property broken: %s\nargument [%s]\n", what, argument.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::mkdir("/tmp/melodane-fuzz-loop", 0755);
    ::symlink("b", "/tmp/melodane-fuzz-loop/a");
    ::symlink("a", "/tmp/melodane-fuzz-loop/b");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace melodane::linux_backend;
    std::vector<std::string> arguments(1);
    for (std::size_t i = 0; i < size && arguments.size() <= 8; ++i) {
        if (data[i] == 0) {
            arguments.emplace_back();
        } else {
            arguments.back().push_back(static_cast<char>(data[i]));
        }
    }
    const CommandLine line = parseCommandLine(arguments);
    if (line.action == CommandLine::Action::UsageError) {
        check(!line.error.empty(), "a usage error says what is wrong", line.error);
        return 0;
    }
    if (line.action != CommandLine::Action::Run || line.folder.empty()) return 0;
    check(line.folder.find('\0') == std::string::npos, "no NUL in a FOLDER", line.folder);
    const std::string absolute = absoluteFolder(line.folder);
    check(absolute.empty() || absolute.front() == '/', "the folder is absolute", absolute);
    check(absolute.empty() || absolute.back() != '/', "no trailing slash", absolute);
    const auto problem = folderProblem(line.folder, absolute);
    struct stat st {};
    const bool folder =
        ::stat(absolute.empty() ? "/" : absolute.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (problem) {
        check(problem->find(line.folder) != std::string::npos, "the problem names FOLDER",
              *problem);
        check(problem->substr(problem->find(line.folder) + line.folder.size()).find('\n') ==
                  std::string::npos,
              "one line", *problem);
    } else {
        check(folder, "only a folder runs", line.folder);
    }
    return 0;
}
