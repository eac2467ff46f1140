// A slow device in the read path, preloaded into a program (Linux, or the Wine process):
//   LD_PRELOAD=libslow_reads.so MELODANE_SLOW_DIR=/folder MELODANE_SLOW_RATE=20000000 PROGRAM
// Every read, pread and readv of a regular file under MELODANE_SLOW_DIR returns only once the
// bytes it got would have come off a device of MELODANE_SLOW_RATE bytes a second. The device is
// one for the whole process, shared in slices of 64 KiB taken in turn, so a thread that reads
// a megabyte at once holds up another thread's small read by one slice, as a disk's queue
// would, not by the whole megabyte.
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kSlice = std::size_t{64} * 1024;

struct Device {
    std::string folder;
    double bytesPerSecond = 0;
    std::mutex lock;
    Clock::time_point freeAt{};

    Device() {
        const char* dir = std::getenv("MELODANE_SLOW_DIR");
        const char* rate = std::getenv("MELODANE_SLOW_RATE");
        if (dir != nullptr && *dir != '\0') {
            folder = dir;
            if (folder.back() != '/') folder += '/';
        }
        bytesPerSecond = rate != nullptr ? std::atof(rate) : 20e6;
    }

    bool slows(int fd) const {
        if (folder.empty() || bytesPerSecond <= 0) return false;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
        char target[4096];
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
        return n > 0 && static_cast<std::size_t>(n) >= folder.size() &&
               std::memcmp(target, folder.data(), folder.size()) == 0;
    }

    // Each slice books the device's next free moment; the caller sleeps until its last
    // slice would have come off it.
    void take(std::size_t bytes) {
        while (bytes > 0) {
            const std::size_t slice = std::min(bytes, kSlice);
            bytes -= slice;
            Clock::time_point done;
            {
                const std::lock_guard<std::mutex> hold(lock);
                const auto cost = std::chrono::duration_cast<Clock::duration>(
                    std::chrono::duration<double>(static_cast<double>(slice) / bytesPerSecond));
                freeAt = std::max(freeAt, Clock::now()) + cost;
                done = freeAt;
            }
            std::this_thread::sleep_until(done);
        }
    }
};

Device& device() {
    static Device d;
    return d;
}

template <typename F>
F next(const char* name) {
    // dlsym hands back an object pointer; the libc symbol behind it is a function.
    void* symbol = dlsym(RTLD_NEXT, name);
    F f = nullptr;
    static_assert(sizeof f == sizeof symbol);
    std::memcpy(&f, &symbol, sizeof f);
    return f;
}

ssize_t slowed(int fd, ssize_t got) {
    if (got > 0 && device().slows(fd)) device().take(static_cast<std::size_t>(got));
    return got;
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buffer, size_t size) {
    static const auto real = next<ssize_t (*)(int, void*, size_t)>("read");
    return slowed(fd, real(fd, buffer, size));
}

ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
    static const auto real = next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    return slowed(fd, real(fd, buffer, size, offset));
}

ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) {
    static const auto real = next<ssize_t (*)(int, void*, size_t, off_t)>("pread64");
    return slowed(fd, real(fd, buffer, size, offset));
}

ssize_t readv(int fd, const iovec* parts, int count) {
    static const auto real = next<ssize_t (*)(int, const iovec*, int)>("readv");
    return slowed(fd, real(fd, parts, count));
}

ssize_t preadv(int fd, const iovec* parts, int count, off_t offset) {
    static const auto real = next<ssize_t (*)(int, const iovec*, int, off_t)>("preadv");
    return slowed(fd, real(fd, parts, count, offset));
}

ssize_t preadv64(int fd, const iovec* parts, int count, off_t offset) {
    static const auto real = next<ssize_t (*)(int, const iovec*, int, off_t)>("preadv64");
    return slowed(fd, real(fd, parts, count, offset));
}

}  // extern "C"
