#include "platform/linux/linux_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "platform/ini/ini_file_store.h"
#include "platform/linux/directory_reader.h"
#include "platform/linux/unique_fd.h"
#include "text/wildcard.h"

namespace melodane::linux_backend {

namespace fs = std::filesystem;

namespace {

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
    return matchesWildcard(name, pattern, LetterCase::IgnoreAscii);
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

std::optional<FileReplacement> FileReplacement::begin(const fs::path& target) {
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    // O_EXCL on a name of our own, so that the umask gives a new file its usual mode.
    const fs::path folder = target.parent_path();
    const std::string name = target.filename().string();
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::string temp =
            (folder / ini::leftoverName(name, static_cast<unsigned long>(::getpid()), attempt))
                .string();
        UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!fd.valid()) {
            if (errno == EEXIST) continue;
            return std::nullopt;
        }
        FileReplacement made(std::move(fd), std::move(temp), target);
        if (existed && ::fchmod(made.fd_.get(), old.st_mode & 07777) != 0) return std::nullopt;
        return made;
    }
    return std::nullopt;
}

FileReplacement::FileReplacement(UniqueFd fd, std::string temp, fs::path target)
    : fd_(std::move(fd)), temp_(std::move(temp)), target_(std::move(target)) {}

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : fd_(std::move(other.fd_)),
      temp_(std::exchange(other.temp_, {})),
      target_(std::move(other.target_)) {}

FileReplacement::~FileReplacement() {
    if (temp_.empty()) return;
    fd_.close();
    ::unlink(temp_.c_str());
}

bool FileReplacement::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool FileReplacement::commit() {
    if (::fsync(fd_.get()) != 0 || !fd_.close()) return false;
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return false;
    temp_.clear();
    // The rename itself lasts only once the folder is on disk too.
    const UniqueFd dir(::open(target_.parent_path().empty() ? "." : target_.parent_path().c_str(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) ::fsync(dir.get());
    return true;
}

bool replaceFileAtomically(const std::string& path, std::string_view bytes) {
    const auto where = writeTarget(path);
    if (!where) return false;
    auto file = FileReplacement::begin(*where);
    return file && file->write(bytes) && file->commit();
}

std::optional<std::size_t> FdSource::read(std::uint64_t offset, std::span<char> out) {
    for (;;) {
        const ssize_t got = ::pread(fd_.get(), out.data(), out.size(), static_cast<off_t>(offset));
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) return std::nullopt;
    }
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
