// What the Linux test programs share: temporary folders, raw file access, and running Qt's
// event loop for a while.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace melodane::linux_backend::testing {

// The committed MP3 fixtures.
std::string fixture(const std::string& name);

// Folders made under the system's temporary folder, removed with this object.
class TempFolders {
public:
    TempFolders() = default;
    TempFolders(const TempFolders&) = delete;
    TempFolders& operator=(const TempFolders&) = delete;
    ~TempFolders();
    // A new empty folder, without a trailing "/".
    std::string make();

private:
    std::vector<std::filesystem::path> made_;
};

void writeRaw(const std::string& path, const std::string& bytes);
std::optional<std::string> readRaw(const std::string& path);

// Runs Qt's event loop for `milliseconds`.
void runEventLoop(int milliseconds);
// Runs it until `done` holds, for at most `milliseconds`; whether it held.
bool runEventLoopUntil(const std::function<bool()>& done, int milliseconds);

// Sets an environment variable for the life of this object (nullptr: unset).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv();

private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace melodane::linux_backend::testing
