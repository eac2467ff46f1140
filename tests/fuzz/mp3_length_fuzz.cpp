// Any bytes: no crash, no undefined behaviour, and never more length than the bytes can hold.
// A frame holds at most about a millisecond per byte (8 kbit/s), so a length above the size in
// bytes, with a little slack for frame sizes rounded down, is a fault.
//   make test-fuzz (or make fuzz, longer) builds and runs it with the other harnesses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "platform/lengths/mp3_length.h"

namespace {

// Says it is longer than it is, as a file that shrank after its size was taken.
class ShrunkSource final : public melodane::platform::SpanSource {
public:
    ShrunkSource(std::span<const std::uint8_t> bytes, std::uint64_t claimed)
        : SpanSource(bytes), claimed_(claimed) {}
    std::uint64_t size() const override { return claimed_; }

private:
    std::uint64_t claimed_;
};

bool withinBound(const std::optional<long long>& ms, std::size_t size) {
    return !ms || (*ms >= 0 && *ms <= static_cast<long long>(size) * 101 / 100 + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (!withinBound(melodane::mp3LengthMs(bytes), size)) std::abort();
    ShrunkSource shrunk(bytes, size + (size ? data[0] * 16u : 0u));
    if (!withinBound(melodane::mp3LengthMs(shrunk), size)) std::abort();
    return 0;
}
