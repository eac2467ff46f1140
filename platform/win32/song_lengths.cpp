#include "platform/win32/song_lengths.h"

#include <windows.h>

#include <algorithm>

#include "platform/win32/handles.h"
#include "platform/win32/utf.h"
#include "platform/lengths/mp3_length.h"

namespace melodane::win32 {

namespace {

// Reads by offset: no file pointer is moved, and another reader of the file is not disturbed.
class HandleBytes final : public ByteSource {
public:
    HandleBytes(HANDLE file, std::uint64_t size) : file_(file), size_(size) {}
    std::uint64_t size() const override { return size_; }
    std::size_t read(std::uint64_t offset, std::span<std::uint8_t> out) override {
        std::size_t done = 0;
        while (done < out.size()) {
            const std::uint64_t at = offset + done;
            OVERLAPPED place{};
            place.Offset = static_cast<DWORD>(at);
            place.OffsetHigh = static_cast<DWORD>(at >> 32);
            const auto chunk =
                static_cast<DWORD>(std::min<std::size_t>(out.size() - done, 1 << 20));
            DWORD got = 0;
            if (!ReadFile(file_, out.data() + done, chunk, &got, &place) || got == 0) break;
            done += got;
        }
        return done;
    }

private:
    HANDLE file_;
    std::uint64_t size_;
};

}  // namespace

long long songFileLengthMs(const std::string& path) {
    const std::wstring wide = widen(path);
    // Asked by name first: a pipe has no attributes, and opening one could wait.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        return 0;
    }
    const UniqueFile file(validOrNull(CreateFileW(
        wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
    LARGE_INTEGER size{};
    if (!file || GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileSizeEx(file.get(), &size)) {
        return 0;
    }
    HandleBytes bytes(file.get(), static_cast<std::uint64_t>(size.QuadPart));
    return mp3LengthMs(bytes).value_or(0);
}

}  // namespace melodane::win32
