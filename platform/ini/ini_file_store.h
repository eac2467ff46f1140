// The settings store that every backend shares: the dialect and the encoding rule of
// platform/ini on a file that the backend opens and replaces in its own way.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ini/ini_encoding.h"
#include "platform/ini/ini_text.h"
#include "platform/settings_store.h"

namespace melodane::ini {

// A new file that takes the place of an old one only when committed; dropped otherwise.
class PendingFile : public ByteSink {
public:
    // The new bytes reach the disk, then replace the old file in one step (a reader sees the
    // old file or the new one); false when that failed, and the old file is left.
    virtual bool commit() = 0;
};

// How a backend reaches the file.
class FileAccess {
public:
    virtual ~FileAccess() = default;
    enum class Opened { Yes, Missing, Failed };
    // A regular file only, opened without ever waiting (a FIFO or a device is Failed).
    virtual Opened open(const std::string& path, std::unique_ptr<platform::ByteSource>& source) = 0;
    // A new file for `path` beside it (at a link's target); nothing when the file could not be
    // written in place (read-only, not a regular file) or the folder takes no new file.
    virtual std::unique_ptr<PendingFile> create(const std::string& path) = 0;
    // Removes the new files of writes that were cut short beside `path`.
    virtual void removeLeftovers(const std::string& path) = 0;
    // Around a write, for the log: forgets the system's last error, then says it ("" for none).
    virtual void clearSystemError() {}
    virtual std::string systemError() const { return {}; }
};

class IniFileStore final : public platform::SettingsStore {
public:
    // `asciiWritesAs`: the encoding a file takes while it holds only ASCII (Utf8 or Legacy).
    IniFileStore(FileAccess& files, const LegacyCodePage& legacy, Encoding asciiWritesAs)
        : files_(files), legacy_(legacy), asciiWritesAs_(asciiWritesAs) {}

    using SettingsStore::write;
    std::string read(const std::string& file, const std::string& section, const std::string& key,
                     const std::string& fallback) override;
    std::vector<platform::SettingsEntry> readSection(const std::string& file,
                                                     const std::string& section) override;
    bool write(const std::string& file, const std::string& section, const std::string& key,
               const std::string& value, platform::KeyMatch match) override;
    std::optional<std::vector<platform::SettingsEntry>> readSectionFor(
        const std::string& file, const std::string& section,
        const platform::KnownNames& names) override;
    bool writeFor(const std::string& file, const std::string& section, const std::string& key,
                  const std::string& value, platform::KeyMatch match,
                  const platform::KnownNames& names) override;
    void removeLeftovers(const std::string& file) override;

private:
    FileAccess& files_;
    const LegacyCodePage& legacy_;
    Encoding asciiWritesAs_;
};

// The shared store with the file access and the legacy code page it runs on, both its own:
// what each backend's settings store is, on that backend's `Files` and `CodePage`.
template <class Files, class CodePage>
class OwningFileStore : public platform::SettingsStore {
public:
    // `filesArgs` construct the file access.
    template <class... FilesArgs>
    explicit OwningFileStore(Encoding asciiWritesAs, FilesArgs&&... filesArgs)
        : files_(std::forward<FilesArgs>(filesArgs)...), store_(files_, legacy_, asciiWritesAs) {}

    using SettingsStore::write;
    std::string read(const std::string& file, const std::string& section, const std::string& key,
                     const std::string& fallback) override {
        return store_.read(file, section, key, fallback);
    }
    std::vector<platform::SettingsEntry> readSection(const std::string& file,
                                                     const std::string& section) override {
        return store_.readSection(file, section);
    }
    bool write(const std::string& file, const std::string& section, const std::string& key,
               const std::string& value, platform::KeyMatch match) override {
        files_.clearSystemError();
        return noted(store_.write(file, section, key, value, match));
    }
    std::optional<std::vector<platform::SettingsEntry>> readSectionFor(
        const std::string& file, const std::string& section,
        const platform::KnownNames& names) override {
        return store_.readSectionFor(file, section, names);
    }
    bool writeFor(const std::string& file, const std::string& section, const std::string& key,
                  const std::string& value, platform::KeyMatch match,
                  const platform::KnownNames& names) override {
        files_.clearSystemError();
        return noted(store_.writeFor(file, section, key, value, match, names));
    }
    void removeLeftovers(const std::string& file) override { store_.removeLeftovers(file); }
    std::string failureReason() const override { return failureReason_; }

private:
    bool noted(bool written) {
        failureReason_ = written ? std::string() : files_.systemError();
        return written;
    }

    std::string failureReason_;
    Files files_;
    CodePage legacy_;
    IniFileStore store_;  // last: it holds the two above
};

// True when `name` is one that a write to `fileName` leaves beside it while it runs:
// fileName + ".tmp" + digits + "-" + digits. The first digits are the writer's process id.
bool isLeftoverName(std::string_view name, std::string_view fileName, unsigned long* pid = nullptr);
std::string leftoverName(std::string_view fileName, unsigned long pid, unsigned attempt);

}  // namespace melodane::ini
