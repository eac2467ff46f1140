// The file system through the Win32 API.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace melodane::win32 {

// The folder of this program's executable, in UTF-16, without a trailing separator.
std::wstring moduleFolder();

class Win32FileSystem final : public platform::FileSystem {
public:
    // The songs' folder: the program's own, unless the start named another.
    explicit Win32FileSystem(const std::wstring& runDirectory = moduleFolder());
    std::string runDirectory() const override { return runDirectory_; }
    std::string separator() const override { return "\\"; }
    bool fileExists(const std::string& path) const override;
    std::unique_ptr<platform::FileSearch> find(const std::string& folder,
                                               const std::string& pattern) const override;
    bool writeFile(const std::string& path, const std::string& bytes) override;

private:
    std::string runDirectory_;
};

// True when `name` matches the wildcard `pattern` (* and ?), letters compared without regard to
// case: what the file search means, without the matches through short 8.3 names.
bool matchesPattern(std::wstring_view name, std::wstring_view pattern);

}  // namespace melodane::win32
