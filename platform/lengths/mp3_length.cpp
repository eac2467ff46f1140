#include "platform/lengths/mp3_length.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace melodane {
namespace {

// Every MPEG sample rate divides this, so sample counts of mixed rates add up exactly.
constexpr std::uint64_t kTicksPerSecond = 14'112'000;
constexpr std::size_t kBlockSize = std::size_t{128} * 1024;
// Bytes looked at from one offset: a frame header, or the Xing/LAME fields of a first frame.
constexpr std::size_t kMaxPeek = 256;

enum Version { kMpeg1 = 0, kMpeg2 = 1, kMpeg25 = 2 };

struct Frame {
    int version = kMpeg1;
    int layer = 3;
    int sampleRate = 0;
    bool mono = false;
    std::uint32_t length = 0;
    std::uint32_t samples = 0;

    bool sameStream(const Frame& o) const {
        return version == o.version && layer == o.layer && sampleRate == o.sampleRate;
    }
    std::uint64_t ticks() const { return samples * (kTicksPerSecond / sampleRate); }
};

// kbit/s by [MPEG-1 or not][layer - 1][index]; index 0 (free format) and 15 are not usable.
constexpr int kBitrates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}}};
constexpr int kSampleRates[3][3] = {
    {44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

std::uint32_t frameLength(int version, int layer, int kbps, int rate, bool padding) {
    const std::uint32_t bps = static_cast<std::uint32_t>(kbps) * 1000;
    const auto r = static_cast<std::uint32_t>(rate);
    const std::uint32_t pad = padding ? 1 : 0;
    if (layer == 1) return (12 * bps / r + pad) * 4;
    if (layer == 3 && version != kMpeg1) return 72 * bps / r + pad;
    return 144 * bps / r + pad;
}

std::optional<Frame> parseFrame(const std::uint8_t* h) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return std::nullopt;
    const int versionBits = (h[1] >> 3) & 3;
    const int layerBits = (h[1] >> 1) & 3;
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 3;
    if (versionBits == 1 || layerBits == 0 || rateIndex == 3 || (h[3] & 3) == 2) {
        return std::nullopt;
    }
    Frame f;
    f.version = versionBits == 3 ? kMpeg1 : versionBits == 2 ? kMpeg2 : kMpeg25;
    f.layer = 4 - layerBits;
    const int kbps = kBitrates[f.version == kMpeg1 ? 0 : 1][f.layer - 1][bitrateIndex];
    if (kbps == 0) return std::nullopt;
    f.sampleRate = kSampleRates[f.version][rateIndex];
    f.mono = (h[3] >> 6) == 3;
    f.length = frameLength(f.version, f.layer, kbps, f.sampleRate, (h[2] & 2) != 0);
    f.samples = f.layer == 1 ? 384 : (f.layer == 3 && f.version != kMpeg1) ? 576 : 1152;
    return f;
}

// The shortest frame this stream can have: a bound on how many frames fit in a byte count.
std::uint32_t shortestFrame(const Frame& f) {
    return frameLength(f.version, f.layer, kBitrates[f.version == kMpeg1 ? 0 : 1][f.layer - 1][1],
                       f.sampleRate, false);
}

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

// A window of the file, refilled in large blocks so that a walk never reads per frame.
class Reader {
public:
    explicit Reader(platform::ByteSource& s)
        : source_(s),
          size_(s.size()),
          buffer_(static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, size_))) {}

    std::uint64_t size() const { return size_; }

    // n bytes at offset, or null when the file holds fewer.
    const std::uint8_t* at(std::uint64_t offset, std::size_t n) {
        if (offset >= start_ && offset - start_ + n <= filled_) {
            return bytes() + (offset - start_);
        }
        if (offset > size_ || n > size_ - offset) return nullptr;
        start_ = offset;
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, size_ - offset));
        filled_ = 0;
        while (filled_ < want) {
            // A read that fails ends the file there.
            const std::size_t got =
                source_.read(offset + filled_, std::span(buffer_.data() + filled_, want - filled_))
                    .value_or(0);
            if (got == 0) break;
            filled_ += std::min(got, want - filled_);
        }
        if (filled_ < want) size_ = offset + filled_;  // it ends sooner than it said
        return n <= filled_ ? bytes() : nullptr;
    }

private:
    const std::uint8_t* bytes() const {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): bytes are bytes
        return reinterpret_cast<const std::uint8_t*>(buffer_.data());
    }

    platform::ByteSource& source_;
    std::uint64_t size_;
    std::vector<char> buffer_;
    std::uint64_t start_ = 0;
    std::size_t filled_ = 0;
};

// The whole size of an ID3v2 tag starting here (header, body, footer), or 0.
std::uint64_t id3v2Size(Reader& r, std::uint64_t offset) {
    const std::uint8_t* p = r.at(offset, 10);
    if (!p || std::memcmp(p, "ID3", 3) != 0 || p[3] == 0xFF || p[4] == 0xFF) return 0;
    if ((p[6] | p[7] | p[8] | p[9]) & 0x80) return 0;
    // The size counts the bytes as stored, after unsynchronisation, so it is not undone here.
    const std::uint64_t body =
        std::uint64_t{p[6]} << 21 | std::uint64_t{p[7]} << 14 | std::uint64_t{p[8]} << 7 | p[9];
    const bool footer = p[3] >= 4 && (p[5] & 0x10);
    return 10 + body + (footer ? 10 : 0);
}

// Where the audio ends once the tags at the end of the file are taken off.
std::uint64_t audioEnd(Reader& r, std::uint64_t begin) {
    std::uint64_t end = r.size();
    for (bool found = true; found;) {
        found = false;
        if (end - begin >= 128) {
            if (const std::uint8_t* p = r.at(end - 128, 3); p && std::memcmp(p, "TAG", 3) == 0) {
                end -= 128;
                found = true;
                continue;
            }
        }
        if (end - begin >= 32) {
            const std::uint8_t* p = r.at(end - 32, 32);
            if (p && std::memcmp(p, "APETAGEX", 8) == 0) {
                const std::uint64_t whole = le32(p + 12) + ((p[23] & 0x80) ? 32 : 0);
                if (whole >= 32 && whole <= end - begin) {
                    end -= whole;
                    found = true;
                    continue;
                }
            }
        }
        if (end - begin >= 20) {
            const std::uint8_t* p = r.at(end - 10, 10);
            if (p && std::memcmp(p, "3DI", 3) == 0 && !((p[6] | p[7] | p[8] | p[9]) & 0x80)) {
                const std::uint64_t whole =
                    20 + (std::uint64_t{p[6]} << 21 | std::uint64_t{p[7]} << 14 |
                          std::uint64_t{p[8]} << 7 | p[9]);
                if (whole <= end - begin) {
                    end -= whole;
                    found = true;
                }
            }
        }
    }
    return end;
}

struct Walker {
    Reader& r;
    std::uint64_t end;

    std::optional<Frame> frameAt(std::uint64_t offset) {
        if (offset > end || end - offset < 4) return std::nullopt;
        const std::uint8_t* p = r.at(offset, 4);
        return p ? parseFrame(p) : std::nullopt;
    }

    // The next offset from here where a frame starts that a frame of the same stream follows
    // (or that ends the audio exactly): a lone sync pattern in junk is not taken for a frame.
    std::optional<std::uint64_t> resync(std::uint64_t offset) {
        while (offset + 4 <= std::min(end, r.size())) {
            if (const std::uint64_t tag = id3v2Size(r, offset); tag != 0) {
                offset += tag;
                continue;
            }
            if (const auto f = frameAt(offset); f && f->length <= end - offset) {
                const std::uint64_t next = offset + f->length;
                if (next == end) return offset;
                if (const auto g = frameAt(next); g && g->sameStream(*f)) return offset;
            }
            ++offset;
        }
        return std::nullopt;
    }
};

struct InfoHeader {
    std::uint32_t frames = 0;
    std::uint32_t bytes = 0;
    std::uint32_t delay = 0;  // LAME's encoder delay and padding, in samples
    std::uint32_t padding = 0;
};

// The Xing/Info or VBRI header of a first frame; frames is 0 unless a byte count comes with it.
std::optional<InfoHeader> infoHeader(Reader& r, std::uint64_t offset, const Frame& f) {
    const std::uint8_t* p = r.at(offset, std::min<std::size_t>(f.length, kMaxPeek));
    if (!p || f.layer != 3) return std::nullopt;
    const std::size_t len = std::min<std::size_t>(f.length, kMaxPeek);
    const std::size_t xing = 4 + (f.version == kMpeg1 ? (f.mono ? 17 : 32) : (f.mono ? 9 : 17));
    if (xing + 8 <= len &&
        (std::memcmp(p + xing, "Xing", 4) == 0 || std::memcmp(p + xing, "Info", 4) == 0)) {
        const std::uint32_t flags = be32(p + xing + 4);
        InfoHeader h;
        std::size_t field = xing + 8;
        if (flags & 1) {
            if (field + 4 <= len) h.frames = be32(p + field);
            field += 4;
        }
        if (flags & 2) {
            if (field + 4 <= len) h.bytes = be32(p + field);
            field += 4;
        }
        if (flags & 4) field += 100;     // the seek table
        if (flags & 8) field += 4;       // the quality
        if (!(flags & 2)) h.frames = 0;  // a count that cannot be checked against the file
        const std::size_t lame = field;
        if (lame + 24 <= len &&
            (std::memcmp(p + lame, "LAME", 4) == 0 || std::memcmp(p + lame, "Lavf", 4) == 0 ||
             std::memcmp(p + lame, "Lavc", 4) == 0)) {
            const std::uint8_t* d = p + lame + 21;
            h.delay = std::uint32_t{d[0]} << 4 | d[1] >> 4;
            h.padding = (std::uint32_t{d[1]} & 0x0F) << 8 | d[2];
        }
        return h;
    }
    constexpr std::size_t vbri = 4 + 32;
    if (vbri + 18 <= len && std::memcmp(p + vbri, "VBRI", 4) == 0) {
        return InfoHeader{be32(p + vbri + 14), be32(p + vbri + 10), 0, 0};
    }
    return std::nullopt;
}

long long toMs(std::uint64_t ticks) {
    constexpr std::uint64_t perMs = kTicksPerSecond / 1000;
    return static_cast<long long>((ticks + perMs / 2) / perMs);
}

}  // namespace

std::optional<long long> mp3LengthMs(platform::ByteSource& source) {
    Reader r(source);
    std::uint64_t begin = 0;
    while (const std::uint64_t tag = id3v2Size(r, begin)) {
        if (tag > r.size() - begin) return std::nullopt;
        begin += tag;
    }
    Walker w{r, audioEnd(r, begin)};
    const auto start = w.resync(begin);
    if (!start) return std::nullopt;
    std::uint64_t offset = *start;
    const Frame first = *w.frameAt(offset);
    Frame stream = first;

    const auto info = infoHeader(r, offset, stream);
    if (info && info->frames > 0) {
        // The header speaks for the file only if its stream ends where the audio does: after
        // two files joined, or a cut, its counts describe something else.
        const std::uint64_t declaredEnd = offset + info->bytes;
        const bool fits = std::uint64_t{info->frames} * shortestFrame(stream) <= info->bytes;
        if (fits && declaredEnd <= w.end && w.end - declaredEnd <= stream.length) {
            const std::uint64_t samples = std::uint64_t{info->frames} * stream.samples;
            const std::uint64_t trim = std::uint64_t{info->delay} + info->padding;
            const std::uint64_t played = trim < samples ? samples - trim : samples;
            return toMs(played * (kTicksPerSecond / stream.sampleRate));
        }
    }

    std::uint64_t ticks = 0;
    std::uint64_t frames = 0;
    if (info) offset += stream.length;  // the header frame itself plays no sound
    while (offset < w.end) {
        const auto f = w.frameAt(offset);
        if (f && f->sameStream(stream)) {
            if (f->length > w.end - offset) break;  // cut short: a decoder drops it
            ticks += f->ticks();
            ++frames;
            offset += f->length;
            continue;
        }
        const auto next = w.resync(offset);  // a tag may start right here
        if (!next) break;
        offset = *next;
        stream = *w.frameAt(offset);
    }
    if (!info) return toMs(ticks);
    // A gapless decoder still takes the delay off the start; the padding comes off the end only
    // once the header's frames are all there, else only the part it counts with the start.
    constexpr std::uint32_t kDecoderDelay = 529;
    const std::uint64_t trim = info->delay + (frames >= info->frames || info->frames == 0
                                                  ? info->padding
                                                  : std::min(info->padding, kDecoderDelay));
    const std::uint64_t trimTicks = trim * (kTicksPerSecond / first.sampleRate);
    return toMs(trimTicks < ticks ? ticks - trimTicks : ticks);
}

std::optional<long long> mp3LengthMs(std::span<const std::uint8_t> bytes) {
    platform::SpanSource source(bytes);
    return mp3LengthMs(source);
}

}  // namespace melodane
