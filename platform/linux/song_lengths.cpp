#include "platform/linux/song_lengths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/lengths/mp3_length.h"
#include "platform/linux/linux_file_system.h"
#include "platform/linux/unique_fd.h"

namespace melodane::linux_backend {

long long songFileLengthMs(const std::string& path) {
    // O_NONBLOCK: a FIFO named like a song must not hold the reader forever.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return 0;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    FdSource bytes(std::move(fd), static_cast<std::uint64_t>(st.st_size));
    return mp3LengthMs(bytes).value_or(0);
}

}  // namespace melodane::linux_backend
