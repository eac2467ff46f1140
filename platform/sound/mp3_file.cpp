#include "platform/sound/mp3_file.h"

#include <mpg123.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/lengths/mp3_length.h"

namespace melodane::sound {

namespace {

// Junk before the first frame that the length walker skips must not stop the decoder either
// (libmpg123 gives up after 64 KB by itself); a bound all the same, so that a large file that
// is no MP3 is not read through at open.
constexpr long kResyncLimit = 4L << 20;

std::filesystem::path pathOf(const std::string& utf8) {
    return {std::u8string(utf8.begin(), utf8.end())};
}

// What tells one version of a file from another; empty when the file is not there.
std::string versionKey(const std::string& path, std::uintmax_t& size) {
    std::error_code error;
    const auto p = pathOf(path);
    size = std::filesystem::file_size(p, error);
    if (error) return {};
    const auto written = std::filesystem::last_write_time(p, error);
    if (error) return {};
    return path + '\n' + std::to_string(size) + '\n' +
           std::to_string(written.time_since_epoch().count());
}

// The file as libmpg123 reads it, through the standard library so that one code reads UTF-8
// paths on every system.
struct Reader {
    std::ifstream in;
};

mpg123_ssize_t readCallback(void* handle, void* buffer, size_t bytes) {
    auto& in = static_cast<Reader*>(handle)->in;
    in.read(static_cast<char*>(buffer), static_cast<std::streamsize>(bytes));
    const std::streamsize got = in.gcount();
    if (in.bad()) return -1;
    if (in.eof()) in.clear();  // a later seek must still work
    return static_cast<mpg123_ssize_t>(got);
}

off_t seekCallback(void* handle, off_t offset, int whence) {
    auto& in = static_cast<Reader*>(handle)->in;
    in.clear();
    const auto dir = whence == SEEK_SET   ? std::ios::beg
                     : whence == SEEK_CUR ? std::ios::cur
                                          : std::ios::end;
    in.seekg(offset, dir);
    if (!in) return -1;
    return static_cast<off_t>(in.tellg());
}

struct HandleDeleter {
    void operator()(mpg123_handle* h) const {
        mpg123_close(h);
        mpg123_delete(h);
    }
};
using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

// The file's bytes for the length walk, on a stream of its own beside the decoder's.
class StreamBytes final : public platform::ByteSource {
public:
    StreamBytes(std::ifstream& in, std::uint64_t size, const std::atomic<bool>& cancel)
        : in_(in), size_(size), cancel_(cancel) {}
    std::uint64_t size() const override { return size_; }
    std::optional<std::size_t> read(std::uint64_t offset, std::span<char> out) override {
        if (cancel_.load(std::memory_order_relaxed)) return 0;
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(out.data(), static_cast<std::streamsize>(out.size()));
        return static_cast<std::size_t>(in_.gcount());
    }

private:
    std::ifstream& in_;
    std::uint64_t size_;
    const std::atomic<bool>& cancel_;
};

class Mp3File final : public SoundFile {
public:
    Mp3File(std::unique_ptr<Reader> reader, Handle handle, std::string path, std::uintmax_t size,
            std::string key, SampleFormat format, long long estimateMs, Mp3Files::Lengths& lengths)
        : reader_(std::move(reader)),
          handle_(std::move(handle)),
          path_(std::move(path)),
          size_(size),
          key_(std::move(key)),
          format_(format),
          estimateMs_(estimateMs),
          lengths_(lengths) {}

    SampleFormat format() const override { return format_; }
    long long estimatedLengthMs() const override { return estimateMs_; }

    Read read(std::span<std::int16_t> out) override {
        const auto frameBytes = static_cast<size_t>(format_.channels) * sizeof(std::int16_t);
        const size_t want = out.size() / static_cast<size_t>(format_.channels) * frameBytes;
        size_t done = 0;
        int empty = 0;
        while (done < want) {
            size_t got = 0;
            // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): samples as bytes
            auto* bytes = reinterpret_cast<unsigned char*>(out.data()) + done;
            const int result = mpg123_read(handle_.get(), bytes, want - done, &got);
            done += got;
            if (result == MPG123_DONE) return {done / frameBytes, endStatus()};
            if (result != MPG123_OK && result != MPG123_NEW_FORMAT) {
                return {done / frameBytes, Status::Failed};
            }
            if (got == 0 && ++empty > 8) return {done / frameBytes, Status::Failed};
        }
        return {done / frameBytes, Status::More};
    }

    void seekFrame(std::uint64_t frame) override {
        if (mpg123_seek(handle_.get(), static_cast<off_t>(frame), SEEK_SET) < 0) {
            mpg123_seek(handle_.get(), 0, SEEK_END);
        }
    }

    std::optional<long long> exactLengthMs(const std::atomic<bool>& cancel) override {
        if (!key_.empty()) {
            if (const auto known = lengths_.find(key_)) return known;
        }
        std::ifstream in(pathOf(path_), std::ios::binary);
        if (!in) return std::nullopt;
        StreamBytes bytes(in, size_, cancel);
        auto ms = mp3LengthMs(bytes);
        if (cancel.load()) return std::nullopt;
        if (ms && !key_.empty()) lengths_.add(key_, *ms);
        return ms;
    }

private:
    // A file that is shorter now than it was at open, or gone, has failed; one that is whole
    // has simply ended.
    Status endStatus() const {
        std::error_code error;
        const auto now = std::filesystem::file_size(pathOf(path_), error);
        return error || now < size_ ? Status::Failed : Status::End;
    }

    std::unique_ptr<Reader> reader_;  // outlives the handle, which reads it
    Handle handle_;
    std::string path_;
    std::uintmax_t size_;
    std::string key_;
    SampleFormat format_;
    long long estimateMs_;
    Mp3Files::Lengths& lengths_;
};

}  // namespace

std::optional<long long> Mp3Files::Lengths::find(const std::string& key) {
    const std::lock_guard lock(mutex_);
    const auto it = known_.find(key);
    if (it == known_.end()) return std::nullopt;
    return it->second;
}

void Mp3Files::Lengths::add(const std::string& key, long long ms) {
    const std::lock_guard lock(mutex_);
    known_.emplace(key, ms);
}

Mp3Files::Mp3Files() : ready_(mpg123_init() == MPG123_OK) {}

Mp3Files::~Mp3Files() = default;

std::unique_ptr<SoundFile> Mp3Files::open(const std::string& path) {
    failureReason_.clear();
    auto file = decoded(path);
    if (!file && failureReason_.empty()) failureReason_ = "no MP3 sound in it";
    return file;
}

std::unique_ptr<SoundFile> Mp3Files::decoded(const std::string& path) {
    if (!ready_) {
        failureReason_ = "libmpg123 did not start";
        return nullptr;
    }
    if (path.empty()) return nullptr;
    std::error_code error;
    // Only a regular file: a FIFO without a writer would hold the window.
    if (!std::filesystem::is_regular_file(pathOf(path), error)) {
        failureReason_ = error ? error.message() : "not a regular file";
        return nullptr;
    }
    std::uintmax_t size = 0;
    std::string key = versionKey(path, size);

    auto reader = std::make_unique<Reader>();
    reader->in.open(pathOf(path), std::ios::binary);
    if (!reader->in) {
        failureReason_ = "cannot be read";
        return nullptr;
    }

    int result = MPG123_OK;
    Handle handle(mpg123_new(nullptr, &result));
    if (!handle) {
        failureReason_ = std::string("libmpg123: ") + mpg123_plain_strerror(result);
        return nullptr;
    }
    mpg123_handle* h = handle.get();
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    mpg123_param(h, MPG123_RESYNC_LIMIT, kResyncLimit, 0.0);
    // 16-bit output at whatever rate the file has; the output converts.
    mpg123_format_none(h);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) {
        mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    }
    if (mpg123_replace_reader_handle(h, &readCallback, &seekCallback, nullptr) != MPG123_OK) {
        return nullptr;
    }
    if (mpg123_open_handle(h, reader.get()) != MPG123_OK) {
        failureReason_ = std::string("libmpg123: ") + mpg123_strerror(h);
        return nullptr;
    }
    mpg123_set_filesize(h, static_cast<off_t>(size));
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(h, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
        (channels != 1 && channels != 2)) {
        failureReason_ = std::string("libmpg123: ") + mpg123_strerror(h);
        return nullptr;
    }
    // A later frame at another rate is resampled to this one rather than changing the format.
    mpg123_format_none(h);
    mpg123_format(h, rate, channels, MPG123_ENC_SIGNED_16);

    // Something that parses as frame headers may still not decode.
    std::array<unsigned char, 4608> probe{};
    size_t done = 0;
    result = MPG123_NEW_FORMAT;
    for (int attempt = 0; attempt < 4 && done == 0 && result == MPG123_NEW_FORMAT; ++attempt) {
        result = mpg123_read(h, probe.data(), probe.size(), &done);
    }
    if (done == 0) {
        failureReason_ = std::string("libmpg123: ") + mpg123_plain_strerror(result);
        return nullptr;
    }
    if (mpg123_seek(h, 0, SEEK_SET) < 0) return nullptr;

    // The header's count, or the bit rate's guess over the file's size.
    const off_t samples = mpg123_length(h);
    long long estimateMs = samples > 0 ? static_cast<long long>(samples) * 1000 / rate : 0;
    if (!key.empty()) {
        if (const auto known = lengths_.find(key)) estimateMs = *known;
    }
    return std::make_unique<Mp3File>(std::move(reader), std::move(handle), path, size,
                                     std::move(key), SampleFormat{rate, channels}, estimateMs,
                                     lengths_);
}

}  // namespace melodane::sound
