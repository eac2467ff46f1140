/*
 * Opens a settings file for reading, replaces it whole, and converts its text between UTF-8 and
 * the system's ANSI code page. A replacement starts in `create`, which makes a new file beside the
 * target; the caller fills it with `write`, and `commit` moves it over the target. A pending file
 * destroyed before a successful `commit` deletes its temporary file, and `removeLeftovers` clears
 * those that a killed process left behind. `systemError` words the calling thread's last error, so
 * it has to be asked before another system call changes that value.
 */
#include "platform/win32/win32_settings_store.h"

#include "platform/ini/ini_text.h"
#include "platform/win32/handles.h"
#include "platform/win32/utf.h"
#include "platform/win32/win32_file_system.h"

namespace melodane::win32 {

// ---------------------------------------------------------------- ANSI code page

std::optional<std::string> AnsiCodePage::toUtf8(std::string_view bytes) const {
    // MultiByteToWideChar fails for a size of 0, so without this an empty value would count as
    // undecodable.
    if (bytes.empty()) return std::string();
    const int size = static_cast<int>(bytes.size());
    // The first call only measures. MB_ERR_INVALID_CHARS makes it fail on bytes the code page does
    // not define, so they give nullopt instead of substitute characters.
    const int length =
        MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length <= 0) return std::nullopt;
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), length);
    return narrow(wide);
}

std::optional<std::string> AnsiCodePage::fromUtf8(std::string_view utf8) const {
    if (utf8.empty()) return std::string();
    const std::wstring wide = widen(utf8);
    const int size = static_cast<int>(wide.size());
    const bool unicode = GetACP() == CP_UTF8;
    // A character the code page lacks would be written as "?" and read as another name.
    BOOL usedDefault = FALSE;
    // For UTF-8 the system refuses both WC_NO_BEST_FIT_CHARS and a pointer for the used-default
    // flag; there, invalid UTF-16 fails the call itself. Other code pages need both: without the
    // flag, code page 1252 would store "ā" as a plain "a" and report no loss.
    const DWORD flags = unicode ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL* defaulted = unicode ? nullptr : &usedDefault;
    const int length =
        WideCharToMultiByte(CP_ACP, flags, wide.data(), size, nullptr, 0, nullptr, defaulted);
    if (length <= 0 || usedDefault) return std::nullopt;
    std::string bytes(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, flags, wide.data(), size, bytes.data(), length, nullptr, defaulted);
    if (usedDefault) return std::nullopt;
    return bytes;
}

bool isProfileKey(const std::string& key) {
    const std::string_view trimmed = platform::trimmedKey(key);
    return ini::isStorableKey(trimmed) && AnsiCodePage().fromUtf8(trimmed).has_value();
}

// ---------------------------------------------------------------- files

namespace {

// Owns the temporary file, both the open handle and the name on the disk, until `commit` succeeds.
class PendingFile final : public ini::PendingFile {
public:
    PendingFile(UniqueFile file, std::wstring temp, std::wstring target)
        : file_(std::move(file)), temp_(std::move(temp)), target_(std::move(target)) {}
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile() override {
        if (committed_) return;
        // The handle was opened without sharing, so the file cannot be deleted before it is
        // closed.
        file_.reset();
        DeleteFileW(temp_.c_str());
    }

    bool write(std::string_view bytes) override {
        while (!bytes.empty()) {
            // At most 1 MiB per call: 2.5 MiB go out as 1, 1 and 0.5. A call that succeeds but
            // writes nothing counts as a failure, or the loop would never end.
            const auto chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
            DWORD written = 0;
            if (!WriteFile(file_.get(), bytes.data(), chunk, &written, nullptr) || written == 0) {
                return false;  // a full disk among others
            }
            bytes.remove_prefix(written);
        }
        return true;
    }

    bool commit() override {
        // The data must be on the disk before the rename, or a power loss could leave the target's
        // name on an incomplete file. The handle is then closed because, unshared, it would block
        // the rename.
        if (!FlushFileBuffers(file_.get())) return false;
        file_.reset();
        // One rename swaps the file. ReplaceFileW would keep more of the old file, but under
        // Wine 8.0 a kill inside it left no file at all; the new file has the old one's attributes.
        if (!MoveFileExW(temp_.c_str(), target_.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            // `committed_` is still false, so the destructor removes the temporary file; the
            // target keeps its old content.
            return false;
        }
        committed_ = true;
        return true;
    }

private:
    UniqueFile file_;
    std::wstring temp_;
    std::wstring target_;
    bool committed_ = false;
};

constexpr DWORD kNotAFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE;

// Without the separator, which the callers add back: "C:\a.ini" gives "C:" and then "C:\", and a
// bare "a.ini" gives ".", the current directory.
std::wstring folderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

std::wstring nameOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

// `source` is set only when the result is Yes. Missing means that the file or its folder does not
// exist; any other obstacle is Failed, so that an unreadable file is not taken for an absent one.
ini::FileAccess::Opened Win32SettingsFiles::open(const std::string& path,
                                                 std::unique_ptr<platform::ByteSource>& source) {
    const std::wstring wide = widen(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Opened::Missing
                                                                              : Opened::Failed;
    }
    if (attributes & kNotAFile) return Opened::Failed;
    UniqueFile file(validOrNull(CreateFileW(
        wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr)));
    if (!file) return Opened::Failed;
    // A pipe or a device under that name is no settings file.
    LARGE_INTEGER size{};
    if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileSizeEx(file.get(), &size)) {
        return Opened::Failed;
    }
    // The source takes over the handle. It goes on reporting the size measured here, even if the
    // file changes later.
    source =
        std::make_unique<HandleSource>(std::move(file), static_cast<std::uint64_t>(size.QuadPart));
    return Opened::Yes;
}

std::unique_ptr<ini::PendingFile> Win32SettingsFiles::create(const std::string& path) {
    const std::wstring target = widen(path);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool existed = attributes != INVALID_FILE_ATTRIBUTES;
    // A missing folder reports ERROR_PATH_NOT_FOUND and ends here too: no folder is created.
    if (!existed && GetLastError() != ERROR_FILE_NOT_FOUND) return nullptr;
    // A read-only file is one the user could not write in place: it stays as it is.
    if (existed && (attributes & (kNotAFile | FILE_ATTRIBUTE_READONLY))) {
        SetLastError(ERROR_ACCESS_DENIED);  // for the log
        return nullptr;
    }
    // The rename puts the new file itself in the old one's place, so a hidden settings file would
    // turn visible if these were not carried over.
    const DWORD kept =
        existed
            ? attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE)
            : 0;
    const std::wstring folder = folderOf(target);
    const std::string name = narrow(nameOf(target));
    // CREATE_NEW fails on a name already taken, so no existing file is overwritten. Only that
    // failure moves on to the next number; any other, such as a denied folder, would meet each
    // attempt alike.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::wstring temp =
            folder + L"\\" + widen(ini::leftoverName(name, GetCurrentProcessId(), attempt));
        // Not shared: a running writer's new file cannot be removed as a leftover.
        UniqueFile file(validOrNull(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                kept ? kept : FILE_ATTRIBUTE_NORMAL, nullptr)));
        if (file) return std::make_unique<PendingFile>(std::move(file), temp, target);
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return nullptr;
    }
    return nullptr;
}

// A successful call need not reset the last error, so an old one could otherwise be reported as
// the reason of a later failure.
void Win32SettingsFiles::clearSystemError() { SetLastError(ERROR_SUCCESS); }

std::string Win32SettingsFiles::systemError() const {
    // A missing file is what the read before a first write meets: no reason of a failure.
    const DWORD error = GetLastError();
    if (error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND) return {};
    return systemErrorText(error);
}

void Win32SettingsFiles::removeLeftovers(const std::string& path) {
    const std::wstring wide = widen(path);
    const std::wstring folder = folderOf(wide);
    const std::string name = narrow(nameOf(wide));
    WIN32_FIND_DATAW found{};
    const UniqueFind search(
        validOrNull(FindFirstFileW((folder + L"\\" + nameOf(wide) + L".tmp*").c_str(), &found)));
    if (!search) return;
    // FindFirstFileW has already delivered the first match, hence the test at the end. The
    // wildcard only narrows the search; `isLeftoverName` decides what is deleted, and a file that
    // cannot be deleted is passed over.
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (!ini::isLeftoverName(narrow(found.cFileName), name)) continue;
        DeleteFileW((folder + L"\\" + found.cFileName).c_str());
    } while (FindNextFileW(search.get(), &found));
}

// With UTF-8 as the system's code page, the ANSI text is UTF-8 already and needs no legacy
// conversion; any other, such as 1252, selects Legacy.
Win32SettingsStore::Win32SettingsStore()
    : OwningFileStore(GetACP() == CP_UTF8 ? ini::Encoding::Utf8 : ini::Encoding::Legacy) {}

}  // namespace melodane::win32
