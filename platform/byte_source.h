// A file's bytes as the readers of platform/ (the song lengths, the settings file) take them:
// each backend reads its own files through it, the tests read memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace melodane::platform {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The size when it was opened; the bytes may still end sooner.
    virtual std::uint64_t size() const = 0;
    // Up to out.size() bytes from `offset`, perhaps fewer; 0 only where the bytes end, nothing
    // when reading failed. A read moves nothing that another read depends on.
    virtual std::optional<std::size_t> read(std::uint64_t offset, std::span<char> out) = 0;
};

// Bytes in memory.
class SpanSource : public ByteSource {
public:
    explicit SpanSource(std::string_view bytes) : bytes_(bytes) {}
    explicit SpanSource(std::span<const std::uint8_t> bytes)
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): bytes are bytes
        : bytes_(reinterpret_cast<const char*>(bytes.data()), bytes.size()) {}
    std::uint64_t size() const override { return bytes_.size(); }
    std::optional<std::size_t> read(std::uint64_t offset, std::span<char> out) override {
        if (offset >= bytes_.size()) return 0;
        const auto n = std::min<std::size_t>(out.size(), bytes_.size() - offset);
        std::copy_n(bytes_.data() + offset, n, out.data());
        return n;
    }

private:
    std::string_view bytes_;
};

}  // namespace melodane::platform
