// The file system through the Win32 API.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/byte_source.h"
#include "platform/file_system.h"
#include "platform/win32/handles.h"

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

// An open file read by offset, as the song lengths and the settings file read it.
class HandleSource final : public platform::ByteSource {
public:
    HandleSource(UniqueFile file, std::uint64_t size) : file_(std::move(file)), size_(size) {}
    std::uint64_t size() const override { return size_; }
    std::optional<std::size_t> read(std::uint64_t offset, std::span<char> out) override;

private:
    UniqueFile file_;
    std::uint64_t size_;
};

}  // namespace melodane::win32
