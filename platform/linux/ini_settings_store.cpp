#include "platform/linux/ini_settings_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/ini/ini_text.h"
#include "platform/linux/posix_file_system.h"
#include "platform/linux/unique_fd.h"

namespace melodane::linux_backend {

namespace {

enum class ReadResult { Read, Missing, Failed };

ReadResult readWholeFile(const std::string& path, std::string& bytes) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) return errno == ENOENT ? ReadResult::Missing : ReadResult::Failed;
    std::string text;
    char chunk[8192];
    ssize_t n = 0;
    while ((n = ::read(fd.get(), chunk, sizeof chunk)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(chunk, static_cast<size_t>(n));
    }
    if (n < 0) return ReadResult::Failed;
    bytes = std::move(text);
    return ReadResult::Read;
}

bool holdsLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

std::string IniSettingsStore::read(const std::string& file, const std::string& section,
                                   const std::string& key, const std::string& fallback) {
    if (file.empty() || section.empty() || key.empty()) return {};
    if (!ini::isStorableKey(key)) return fallback;
    std::string text;
    if (readWholeFile(file, text) != ReadResult::Read) return fallback;
    return ini::lookup(text, section, key).value_or(fallback);
}

bool IniSettingsStore::write(const std::string& file, const std::string& section,
                             const std::string& key, const std::string& value) {
    if (file.empty() || section.empty() || holdsLineBreak(section) || holdsLineBreak(value)) {
        return false;
    }
    if (!ini::isStorableKey(key)) return false;
    std::string text;
    // A file that exists but cannot be read is left alone rather than replaced by one entry.
    if (readWholeFile(file, text) == ReadResult::Failed) return false;
    return replaceFileAtomically(file, ini::withValue(text, section, key, value));
}

}  // namespace melodane::linux_backend
