#include "platform/linux/song_lengths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/unique_fd.h"
#include "platform/lengths/mp3_length.h"

namespace melodane::linux_backend {

namespace {

class FdBytes final : public ByteSource {
public:
    FdBytes(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    std::uint64_t size() const override { return size_; }
    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> out) override {
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t got = ::pread(fd_, out.data() + done, out.size() - done,
                                        static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        return done;
    }

private:
    int fd_;
    std::uint64_t size_;
};

}  // namespace

long long songFileLengthMs(const std::string& path) {
    // O_NONBLOCK: a FIFO named like a song must not hold the reader forever.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return 0;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    FdBytes bytes(fd.get(), static_cast<std::uint64_t>(st.st_size));
    return mp3LengthMs(bytes).value_or(0);
}

}  // namespace melodane::linux_backend
