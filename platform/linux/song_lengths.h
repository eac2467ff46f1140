// A song file's length for the display's read-ahead, as the player takes it from the frames.
#pragma once

#include <string>

namespace melodane::linux_backend {

// Milliseconds; 0 for a file that is not a regular, readable MP3. Never blocks on a FIFO or a
// device.
long long songFileLengthMs(const std::string& path);

}  // namespace melodane::linux_backend
