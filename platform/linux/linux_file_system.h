// Files on Linux: the run directory from /proc/self/exe, lazy directory searches, and whole-file
// replaces that never leave a half-written file behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/byte_source.h"
#include "platform/file_system.h"
#include "platform/linux/unique_fd.h"

namespace melodane::linux_backend {

// The folder of the running executable, without a trailing "/" ("" for the root folder, so
// that appending "/" + name still gives the right path).
std::string executableFolder();

// Shell-style match of a bare name: "*" any run, "?" one byte, ASCII letters without regard to
// case.
bool matchesPattern(std::string_view name, std::string_view pattern);

// Where a write to `path` lands: `path` itself, or the target of a symbolic link there where
// that target lies in the same folder. Nothing for a link to a place in another folder: a
// planted link must not make the program write elsewhere (it is read through all the same).
std::optional<std::filesystem::path> writeTarget(const std::string& path);

// A new file beside `target` that takes its place in one step when committed: readers see the
// old file or the new one, never a part. Dropped uncommitted, it is removed. It has the old
// file's permissions, or the umask's where there was none. Its name is ini::leftoverName's, so
// that what a kill leaves behind is found again.
class FileReplacement {
public:
    // Nothing when no new file could be made beside `target`.
    static std::optional<FileReplacement> begin(const std::filesystem::path& target);
    FileReplacement(FileReplacement&& other) noexcept;
    FileReplacement& operator=(FileReplacement&&) = delete;
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement();

    // False when not every byte was written (a full disk among others).
    bool write(std::string_view bytes);
    // The new bytes reach the disk, then replace the old file; false when that failed, and the
    // old file is left.
    bool commit();

private:
    FileReplacement(UniqueFd fd, std::string temp, std::filesystem::path target);
    UniqueFd fd_;
    std::string temp_;  // empty once committed or moved from
    std::filesystem::path target_;
};

// Writes `bytes` through a FileReplacement at writeTarget(path): a symbolic link is followed
// only within its folder.
bool replaceFileAtomically(const std::string& path, std::string_view bytes);

// An open file read by offset, as the song lengths and the settings file read it.
class FdSource final : public platform::ByteSource {
public:
    FdSource(UniqueFd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}
    std::uint64_t size() const override { return size_; }
    std::optional<std::size_t> read(std::uint64_t offset, std::span<char> out) override;

private:
    UniqueFd fd_;
    std::uint64_t size_;
};

class LinuxFileSystem final : public platform::FileSystem {
public:
    explicit LinuxFileSystem(std::string runDirectory) : runDirectory_(std::move(runDirectory)) {}

    std::string runDirectory() const override { return runDirectory_; }
    std::string separator() const override { return "/"; }
    bool fileExists(const std::string& path) const override;
    std::unique_ptr<platform::FileSearch> find(const std::string& folder,
                                               const std::string& pattern) const override;
    bool writeFile(const std::string& path, const std::string& bytes) override;

private:
    std::string runDirectory_;
};

}  // namespace melodane::linux_backend
