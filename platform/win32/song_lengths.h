// A song file's length for the display's read-ahead, as the player takes it from the frames.
#pragma once

#include <string>

namespace melodane::win32 {

// Milliseconds; 0 for a file that is not a regular, readable MP3. A device or a pipe is never
// read.
long long songFileLengthMs(const std::string& path);

}  // namespace melodane::win32
