// Files on Linux: the run directory from /proc/self/exe, lazy directory searches, and whole-file
// replaces that never leave a half-written file behind.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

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

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and renames it over
// `path`, so that readers see the old file or the new one, never a part. A symbolic link is
// followed only within its folder (writeTarget), and an existing file keeps its permissions.
bool replaceFileAtomically(const std::string& path, std::string_view bytes);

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
