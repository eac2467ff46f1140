// The settings file on Windows: the shared store of platform/ini, so that both programs read
// and write one dialect alike. The file is replaced whole through a new file beside it, never
// rewritten in place, so that a kill or a power loss leaves the old file or the new one.
#pragma once

#include <windows.h>

#include <string>

#include "platform/ini/ini_file_store.h"
#include "platform/settings_store.h"

namespace melodane::win32 {

// The system's ANSI code page, without best-fit characters: a name it lacks is not stored.
class AnsiCodePage final : public ini::LegacyCodePage {
public:
    std::optional<std::string> toUtf8(std::string_view bytes) const override;
    std::optional<std::string> fromUtf8(std::string_view utf8) const override;
};

class Win32SettingsFiles final : public ini::FileAccess {
public:
    Opened open(const std::string& path, std::unique_ptr<platform::ByteSource>& source) override;
    std::unique_ptr<ini::PendingFile> create(const std::string& path) override;
    // A writer that still runs holds its new file open, and it is not removed.
    void removeLeftovers(const std::string& path) override;
    void clearSystemError() override;
    std::string systemError() const override;
};

// A file that is ASCII so far takes the ANSI code page, as the profile functions write it, so
// that other readers of the file keep working.
class Win32SettingsStore final : public ini::OwningFileStore<Win32SettingsFiles, AnsiCodePage> {
public:
    Win32SettingsStore();
};

// True when a file in the ANSI code page holds `key`, trimmed, as itself and reads it back as
// the key.
bool isProfileKey(const std::string& key);

}  // namespace melodane::win32
