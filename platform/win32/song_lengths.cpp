/*
 * Measures an MP3 by reading it through a file handle, after two checks that turn away whatever is
 * not a regular disk file. Each failure on the way gives 0.
 */
#include "platform/win32/song_lengths.h"

#include <windows.h>

#include <utility>

#include "platform/lengths/mp3_length.h"
#include "platform/win32/handles.h"
#include "platform/win32/utf.h"
#include "platform/win32/win32_file_system.h"

namespace melodane::win32 {

long long songFileLengthMs(const std::string& path) {
    const std::wstring wide = widen(path);
    // Asked by name first: a pipe has no attributes, and opening one could wait.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    // A missing file ends here too, as its attributes cannot be read.
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        return 0;
    }
    UniqueFile file(validOrNull(CreateFileW(
        wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
    LARGE_INTEGER size{};
    // The opened handle is checked as well, since the name alone does not prove a disk file; the
    // last test also fills `size`.
    if (!file || GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileSizeEx(file.get(), &size)) {
        return 0;
    }
    HandleSource bytes(std::move(file), static_cast<std::uint64_t>(size.QuadPart));
    return mp3LengthMs(bytes).value_or(0);
}

}  // namespace melodane::win32
