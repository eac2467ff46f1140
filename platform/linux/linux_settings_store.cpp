#include "platform/linux/linux_settings_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/linux/directory_reader.h"
#include "platform/linux/linux_file_system.h"
#include "platform/linux/unique_fd.h"

namespace melodane::linux_backend {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- GBK

void GbkCodePage::Closer::operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }

namespace {

void* openConverter(const char* to, const char* from) {
    const iconv_t cd = iconv_open(to, from);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open's own failure value
    return cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd;
}

}  // namespace

GbkCodePage::GbkCodePage()
    : fromGbk_(openConverter("UTF-8", "GBK")), toGbk_(openConverter("GBK", "UTF-8")) {}

std::optional<std::string> GbkCodePage::convert(void* cd, std::string_view in) {
    if (!cd) return std::nullopt;
    const auto converter = static_cast<iconv_t>(cd);
    iconv(converter, nullptr, nullptr, nullptr, nullptr);  // a fresh start
    std::string out(in.size() * 2 + 8, '\0');
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    std::size_t done = 0;
    for (;;) {
        char* outPtr = out.data() + done;
        std::size_t outLeft = out.size() - done;
        const std::size_t result = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
        done = out.size() - outLeft;
        if (result != static_cast<std::size_t>(-1)) break;
        if (errno != E2BIG) return std::nullopt;  // not text of the code page, or cut short
        out.resize(out.size() * 2);
    }
    if (inLeft != 0) return std::nullopt;
    out.resize(done);
    return out;
}

std::optional<std::string> GbkCodePage::toUtf8(std::string_view bytes) const {
    return convert(fromGbk_.get(), bytes);
}

std::optional<std::string> GbkCodePage::fromUtf8(std::string_view utf8) const {
    return convert(toGbk_.get(), utf8);
}

// ---------------------------------------------------------------- files

namespace {

// The shared store's side of the one replacement the Linux backend makes.
class PendingFile final : public ini::PendingFile {
public:
    explicit PendingFile(FileReplacement file) : file_(std::move(file)) {}
    bool write(std::string_view bytes) override { return file_.write(bytes); }
    bool commit() override { return file_.commit(); }

private:
    FileReplacement file_;
};

}  // namespace

ini::FileAccess::Opened LinuxSettingsFiles::open(const std::string& path,
                                                 std::unique_ptr<platform::ByteSource>& source) {
    // O_NONBLOCK: a FIFO of that name opens at once instead of waiting for a writer.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) return errno == ENOENT ? Opened::Missing : Opened::Failed;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return Opened::Failed;
    source = std::make_unique<FdSource>(std::move(fd), static_cast<std::uint64_t>(st.st_size));
    return Opened::Yes;
}

std::unique_ptr<ini::PendingFile> LinuxSettingsFiles::create(const std::string& path) {
    const auto where = writeTarget(path);
    if (!where) return nullptr;
    const fs::path& target = *where;
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    if (!existed && errno != ENOENT) return nullptr;
    if (existed) {
        if (!S_ISREG(old.st_mode)) return nullptr;
        // The rename would ignore the file's mode: a file the user could not write in place
        // stays as it is (no write bit counts as read-only for root too).
        if ((old.st_mode & 0222) == 0) {
            errno = EACCES;  // for the log, as access() says it to all but root
            return nullptr;
        }
        if (::access(target.c_str(), W_OK) != 0) return nullptr;
    }
    auto file = FileReplacement::begin(target);
    if (!file) return nullptr;
    return std::make_unique<PendingFile>(std::move(*file));
}

void LinuxSettingsFiles::removeLeftovers(const std::string& path) {
    const auto where = writeTarget(path);
    if (!where) return;
    const fs::path& target = *where;
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    const std::string name = target.filename().string();
    const auto self = static_cast<unsigned long>(::getpid());
    DirectoryReader dir(folder.string());
    while (const dirent* entry = dir.next()) {
        unsigned long pid = 0;
        if (!ini::isLeftoverName(entry->d_name, name, &pid) || pid == self) continue;
        // A writer that still runs is in the middle of its write.
        const bool running = pid <= static_cast<unsigned long>(INT32_MAX) &&
                             (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
        if (!running && dir.isRegularFile(*entry, false)) {
            ::unlink((folder / entry->d_name).c_str());
        }
    }
}

}  // namespace melodane::linux_backend
