/*
 * Decodes one MP3 through libmpg123 into float samples and feeds what each read brings both to
 * libebur128 and to a scan for silence in short blocks. The input comes from an ifstream through
 * two callbacks. Positions are counted in frames, one sample per channel, and turned into
 * milliseconds at the end. The order of the set-up matters: formats and reader before the open,
 * the promised length before the decode. A failure before the first decoded frame returns the
 * result as constructed.
 */
#include "platform/loudness/song_analyser.h"

#include <ebur128.h>
#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

namespace melodane::loudness {

namespace {

// As the player's decoder: junk before the first frame is skipped up to this far.
constexpr long kResyncLimit = 4L << 20;
// Silence is judged in blocks this long, so that one stray sample does not end it.
constexpr long kSilenceBlockMs = 10;
// A file whose header counts more than this beyond what decodes has ended early.
constexpr long long kEarlyEndMs = 500;

std::filesystem::path pathOf(const std::string& utf8) {
    return {std::u8string(utf8.begin(), utf8.end())};
}

struct Reader {
    std::ifstream in;
};

mpg123_ssize_t readCallback(void* handle, void* buffer, size_t bytes) {
    auto& in = static_cast<Reader*>(handle)->in;
    in.read(static_cast<char*>(buffer), static_cast<std::streamsize>(bytes));
    const std::streamsize got = in.gcount();
    if (in.bad()) return -1;
    // A read that runs into the end sets eofbit and failbit, which would make later reads fail;
    // the short count alone tells mpg123 where the file ends.
    if (in.eof()) in.clear();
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

struct MeterDeleter {
    void operator()(ebur128_state* s) const { ebur128_destroy(&s); }
};
using Meter = std::unique_ptr<ebur128_state, MeterDeleter>;

bool libraryReady() {
    static const bool ready = mpg123_init() == MPG123_OK;
    return ready;
}

long long msOf(std::uint64_t frames, long rate) {
    // Multiplies first to keep the fraction of a second: 66150 frames at 44100 Hz give 1500 ms,
    // where dividing first would give 1000. The rate must be above 0.
    return static_cast<long long>(frames * 1000 / static_cast<std::uint64_t>(rate));
}

}  // namespace

platform::SongAnalysis analyseSongFile(const std::string& path, const std::atomic<bool>& cancel) {
    platform::SongAnalysis result;
    if (!libraryReady()) return result;
    std::error_code error;
    if (!std::filesystem::is_regular_file(pathOf(path), error)) return result;
    const auto size = std::filesystem::file_size(pathOf(path), error);
    if (error) return result;
    // Declared before the handle and so destroyed after it: mpg123 holds a pointer to it until it
    // is closed.
    Reader reader;
    reader.in.open(pathOf(path), std::ios::binary);
    if (!reader.in) return result;

    int code = MPG123_OK;
    Handle handle(mpg123_new(nullptr, &code));
    if (!handle) return result;
    mpg123_handle* h = handle.get();
    // Gapless drops the encoder's padding where the file states it, so that it counts neither as
    // length nor as silence.
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    mpg123_param(h, MPG123_RESYNC_LIMIT, kResyncLimit, 0.0);
    mpg123_format_none(h);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i) {
        mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    }
    if (mpg123_replace_reader_handle(h, &readCallback, &seekCallback, nullptr) != MPG123_OK ||
        mpg123_open_handle(h, &reader) != MPG123_OK) {
        return result;
    }
    mpg123_set_filesize(h, static_cast<off_t>(size));
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(h, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
        (channels != 1 && channels != 2)) {
        return result;
    }
    // Pinned to the format just found, since the meter, the silence block and the buffer are each
    // sized for it once.
    mpg123_format_none(h);
    mpg123_format(h, rate, channels, MPG123_ENC_FLOAT_32);
    // The header's own count, read before the decode moves it to what was found.
    const off_t promised = mpg123_length(h);
    // From here on a stream that loses its sync says so, once: where it breaks is a finding.
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_NO_RESYNC, 0.0);

    Meter meter(ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate),
                             EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK));
    if (!meter) return result;
    // A mono song sounds from both speakers: as loud as the same sound on two channels.
    if (channels == 1) ebur128_set_channel(meter.get(), 0, EBUR128_DUAL_MONO);

    // 441 frames at 44100 Hz; at 22050 Hz the half frame is dropped, which gives 220.
    const auto block = static_cast<std::uint64_t>(rate * kSilenceBlockMs / 1000);
    const float threshold = static_cast<float>(std::pow(10.0, kSilenceDbfs / 20.0));
    std::uint64_t frames = 0;
    std::optional<std::uint64_t> firstSound;  // the first block above the threshold
    std::uint64_t soundEnd = 0;               // the end of the last one
    float blockPeak = 0.0F;
    std::uint64_t blockStart = 0;
    std::optional<std::uint64_t> damagedAt;

    std::vector<float> buffer(static_cast<std::size_t>(4608 * channels));
    // Reads in a row without samples; the ninth ends the loop, so that a stream that never reports
    // its end cannot hold it.
    int empty = 0;
    for (;;) {
        if (cancel.load(std::memory_order_relaxed)) return {};
        size_t got = 0;
        const int status =
            mpg123_read(h,
                        reinterpret_cast<unsigned char*>(
                            buffer.data()),  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast):
                                             // samples as bytes
                        buffer.size() * sizeof(float), &got);
        const std::size_t n = got / sizeof(float) / static_cast<std::size_t>(channels);
        // Samples are taken before the status is looked at, because a read that reports the end or
        // an error can still bring some.
        if (n > 0) {
            empty = 0;
            ebur128_add_frames_float(meter.get(), buffer.data(), n);
            for (std::size_t f = 0; f < n; ++f) {
                for (int c = 0; c < channels; ++c) {
                    blockPeak = std::max(blockPeak,
                                         std::fabs(buffer[f * static_cast<std::size_t>(channels) +
                                                          static_cast<std::size_t>(c)]));
                }
                // Blocks run on across reads, as blockStart and blockPeak outlive the buffer's
                // contents. If the block from frame 882 to 1323 is the first loud one at 44100 Hz,
                // the song has 20 ms of leading silence.
                if (frames + f + 1 - blockStart == block) {
                    if (blockPeak > threshold) {
                        if (!firstSound) firstSound = blockStart;
                        soundEnd = frames + f + 1;
                    }
                    blockStart = frames + f + 1;
                    blockPeak = 0.0F;
                }
            }
            frames += n;
        }
        if (status == MPG123_DONE) break;
        if (status == MPG123_OK || status == MPG123_NEW_FORMAT) {
            if (n == 0 && ++empty > 8) break;
            continue;
        }
        // A decoder error or a lost sync: noted where it happened, then read on past it.
        if (!damagedAt) damagedAt = frames;
        // With the flag gone the next reads may search for a frame to go on from, so the rest of
        // the song still counts towards length and loudness.
        mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_NO_RESYNC, 0.0);
        if (++empty > 8) break;
    }
    // A last block shorter than the others has not been judged in the loop.
    if (blockPeak > threshold) {
        if (!firstSound) firstSound = blockStart;
        soundEnd = frames;
    }
    if (frames == 0) return result;

    result.playable = true;
    result.lengthMs = msOf(frames, rate);
    // A file cut short decodes less than its header promises.
    if (!damagedAt && promised > 0 &&
        msOf(static_cast<std::uint64_t>(promised), rate) - result.lengthMs > kEarlyEndMs) {
        // With 200000 ms promised and 199400 decoded, the missing 600 ms put the damage at the end
        // of what decoded. A song longer than promised gives a negative difference and passes.
        damagedAt = frames;
    }
    if (damagedAt) result.damagedAtMs = msOf(*damagedAt, rate);
    if (!firstSound) {
        result.leadingSilenceMs = result.lengthMs;
        result.trailingSilenceMs = result.lengthMs;
        return result;
    }
    result.leadingSilenceMs = msOf(*firstSound, rate);
    result.trailingSilenceMs = msOf(frames - soundEnd, rate);
    double loudness = 0.0;
    // A song too short or too quiet for the meter's gate gives minus infinity, which must not be
    // kept as a loudness.
    if (ebur128_loudness_global(meter.get(), &loudness) == EBUR128_SUCCESS &&
        std::isfinite(loudness)) {
        result.loudnessLufs = loudness;
    }
    double peak = 0.0;
    for (int c = 0; c < channels; ++c) {
        double channelPeak = 0.0;
        if (ebur128_true_peak(meter.get(), static_cast<unsigned>(c), &channelPeak) ==
            EBUR128_SUCCESS) {
            peak = std::max(peak, channelPeak);
        }
    }
    // The peak is linear and can pass full scale: 1.122 gives about +1 dB. Zero has no finite
    // logarithm, so the field stays unset.
    if (peak > 0.0) result.truePeakDb = 20.0 * std::log10(peak);
    return result;
}

}  // namespace melodane::loudness
