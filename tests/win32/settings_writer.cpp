// The Windows settings store driven from outside:
//   settings_writer loop FILE   writes x.mp3 in FILE over and over, until it is killed
//   settings_writer read FILE   reads and writes FILE once and prints what came of it
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/win32/settings_store.h"
#include "platform/win32/utf.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) return 2;
    const std::wstring mode = argv[1];
    const std::string file = melodane::win32::narrow(argv[2]);
    melodane::win32::ProfileSettings settings;
    if (mode == L"loop") {
        for (int i = 0;; ++i) settings.write(file, "MP3", "x.mp3", i % 2 == 0 ? "1" : "0");
    }
    if (mode == L"read") {
        settings.removeLeftovers(file);
        const auto entries = settings.readSection(file, "MP3");
        const std::string value = settings.read(file, "MP3", "a.mp3", "fallback");
        const bool written = settings.write(file, "MP3", "a.mp3", "1");
        std::printf("entries=%zu value=%s written=%d\n", entries.size(), value.c_str(),
                    written ? 1 : 0);
        return 0;
    }
    return 2;
}
