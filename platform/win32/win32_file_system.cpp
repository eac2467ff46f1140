#include "platform/win32/win32_file_system.h"

#include <algorithm>
#include <vector>

#include "platform/win32/handles.h"
#include "platform/win32/utf.h"
#include "text/wildcard.h"

namespace melodane::win32 {

std::wstring moduleFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);  // cut short: a long path
    }
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {};
    path.resize(slash);
    return path;
}

Win32FileSystem::Win32FileSystem(const std::wstring& runDirectory)
    : runDirectory_(narrow(runDirectory)) {}

bool Win32FileSystem::fileExists(const std::string& path) const {
    return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool matchesPattern(std::wstring_view name, std::wstring_view pattern) {
    // Folded by the system's rule for all of Unicode, as the file search compares names.
    std::wstring n(name);
    std::wstring p(pattern);
    if (!n.empty()) CharUpperBuffW(n.data(), static_cast<DWORD>(n.size()));
    if (!p.empty()) CharUpperBuffW(p.data(), static_cast<DWORD>(p.size()));
    return matchesWildcard(n, p, LetterCase::Exact);
}

std::optional<std::size_t> HandleSource::read(std::uint64_t offset, std::span<char> out) {
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(offset);
    place.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const auto ask = static_cast<DWORD>(std::min<std::size_t>(out.size(), 1u << 30));
    DWORD got = 0;
    if (ReadFile(file_.get(), out.data(), ask, &got, &place)) return got;
    // Reading from the end on is no failure, only the end.
    return GetLastError() == ERROR_HANDLE_EOF ? std::optional<std::size_t>(0) : std::nullopt;
}

namespace {

// A file on the disk, or a link to one. Wine's search gives a FIFO, a socket and a link to a
// device of the Unix side the attributes of a file; asked by name they have none, or are a
// device. What is left is opened for no access, which waits for no writer, and asked its type,
// as the song lengths and the settings store ask it.
bool isDiskFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        return false;
    }
    const UniqueFile file(validOrNull(
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
    return file && GetFileType(file.get()) == FILE_TYPE_DISK;
}

class Search final : public platform::FileSearch {
public:
    Search(const std::wstring& folder, const std::wstring& pattern)
        : folder_(folder), pattern_(pattern) {
        handle_.reset(validOrNull(FindFirstFileW((folder + pattern).c_str(), &data_)));
        pending_ = handle_ != nullptr;
    }

    std::string next() override {
        while (pending_) {
            const WIN32_FIND_DATAW found = data_;
            pending_ = FindNextFileW(handle_.get(), &data_) != 0;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            // The search also matches short names: "b.mp3x" is found as "B~1.MP3".
            if (!matchesPattern(found.cFileName, pattern_)) continue;
            if (!isDiskFile(folder_ + found.cFileName)) continue;
            return narrow(found.cFileName);
        }
        return {};
    }

private:
    std::wstring folder_;
    std::wstring pattern_;
    WIN32_FIND_DATAW data_{};
    UniqueFind handle_;
    bool pending_ = false;
};

}  // namespace

std::unique_ptr<platform::FileSearch> Win32FileSystem::find(const std::string& folder,
                                                            const std::string& pattern) const {
    return std::make_unique<Search>(widen(folder), widen(pattern));
}

bool Win32FileSystem::writeFile(const std::string& path, const std::string& bytes) {
    UniqueFile file(validOrNull(CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)));
    if (!file) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const auto chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20));
        DWORD written = 0;
        if (!WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr) || written == 0) {
            return false;
        }
        done += written;
    }
    return true;
}

}  // namespace melodane::win32
