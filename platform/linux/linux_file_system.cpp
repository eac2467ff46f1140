#include "platform/linux/linux_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "platform/linux/directory_reader.h"
#include "platform/linux/unique_fd.h"

namespace melodane::linux_backend {

namespace fs = std::filesystem;

namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

class DirectorySearch final : public platform::FileSearch {
public:
    DirectorySearch(const std::string& folder, std::string pattern)
        : pattern_(std::move(pattern)), dir_(folder) {}

    std::string next() override {
        // An unreadable folder, or a read error, ends the search.
        while (const dirent* entry = dir_.next()) {
            if (!matchesPattern(entry->d_name, pattern_)) continue;
            // Follows symbolic links, as the file search of a desktop would.
            if (dir_.isRegularFile(*entry, true)) return entry->d_name;
        }
        return {};
    }

private:
    std::string pattern_;
    DirectoryReader dir_;
};

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

std::string executableFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return fs::current_path(ec).string();
    std::string folder = exe.parent_path().string();
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder;
}

bool matchesPattern(std::string_view name, std::string_view pattern) {
    // Iterative wildcard match with one back-tracking point: linear enough for file names.
    size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || lowerAscii(pattern[p]) == lowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::optional<fs::path> writeTarget(const std::string& path) {
    std::error_code ec;
    const fs::path given = path;
    if (!fs::is_symlink(given, ec)) return given;
    // Link by link: a link to a file yet to be made would otherwise count as that file.
    fs::path resolved = given;
    for (int hops = 0; hops < 40 && fs::is_symlink(resolved, ec); ++hops) {
        const fs::path next = fs::read_symlink(resolved, ec);
        if (ec) return std::nullopt;
        resolved = next.is_absolute() ? next : resolved.parent_path() / next;
    }
    if (ec || fs::is_symlink(resolved, ec)) return std::nullopt;  // a loop
    resolved = fs::weakly_canonical(resolved, ec);
    if (ec) return std::nullopt;
    const fs::path parent = given.parent_path().empty() ? fs::path(".") : given.parent_path();
    const fs::path folder = fs::weakly_canonical(parent, ec);
    if (ec || resolved.parent_path() != folder) return std::nullopt;
    return resolved;
}

bool replaceFileAtomically(const std::string& path, std::string_view bytes) {
    const auto where = writeTarget(path);
    if (!where) return false;
    const fs::path& target = *where;
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;

    // O_EXCL on a name of our own, so that the umask gives a new file its usual mode.
    std::string temp;
    UniqueFd fd;
    for (int attempt = 0; attempt < 100 && fd.get() < 0; ++attempt) {
        temp =
            target.string() + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        fd = UniqueFd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd.get() < 0 && errno != EEXIST) return false;
    }
    if (fd.get() < 0) return false;
    const auto discard = [&] {
        fd.close();
        ::unlink(temp.c_str());
        return false;
    };
    if (existed && ::fchmod(fd.get(), old.st_mode & 07777) != 0) return discard();
    if (!writeAll(fd.get(), bytes) || ::fsync(fd.get()) != 0 || !fd.close()) return discard();
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself lasts only once the folder is on disk too.
    UniqueFd dir(::open(target.parent_path().empty() ? "." : target.parent_path().c_str(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
    return true;
}

bool LinuxFileSystem::fileExists(const std::string& path) const {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::unique_ptr<platform::FileSearch> LinuxFileSystem::find(const std::string& folder,
                                                            const std::string& pattern) const {
    return std::make_unique<DirectorySearch>(folder, pattern);
}

bool LinuxFileSystem::writeFile(const std::string& path, const std::string& bytes) {
    return replaceFileAtomically(path, bytes);
}

}  // namespace melodane::linux_backend
