// The settings file on Linux: the shared store of platform/ini on a file that is opened only
// when it is a regular file, never waited for, and replaced whole and atomically on a write.
// Files from Chinese Windows systems are GBK; new text goes into UTF-8.
#pragma once

#include <iconv.h>

#include <cerrno>
#include <memory>
#include <string>
#include <system_error>

#include "platform/ini/ini_file_store.h"
#include "platform/settings_store.h"

namespace melodane::linux_backend {

// GBK through iconv.
class GbkCodePage final : public ini::LegacyCodePage {
public:
    GbkCodePage();
    std::optional<std::string> toUtf8(std::string_view bytes) const override;
    std::optional<std::string> fromUtf8(std::string_view utf8) const override;

private:
    struct Closer {
        void operator()(void* cd) const;
    };
    using Converter = std::unique_ptr<void, Closer>;
    static std::optional<std::string> convert(void* cd, std::string_view in);
    Converter fromGbk_;
    Converter toGbk_;
};

class LinuxSettingsFiles final : public ini::FileAccess {
public:
    Opened open(const std::string& path, std::unique_ptr<platform::ByteSource>& source) override;
    std::unique_ptr<ini::PendingFile> create(const std::string& path) override;
    // Only the new files of writers that have ended: a running program's are its own.
    void removeLeftovers(const std::string& path) override;
    void clearSystemError() override { errno = 0; }
    // E2BIG and EILSEQ are iconv's, left behind by a conversion, and ENOENT is what the read
    // before a first write meets: no reason of a failure.
    std::string systemError() const override {
        const int error = errno;
        if (error == 0 || error == E2BIG || error == EILSEQ || error == ENOENT) return {};
        return std::generic_category().message(error);
    }
};

class LinuxSettingsStore final : public ini::OwningFileStore<LinuxSettingsFiles, GbkCodePage> {
public:
    LinuxSettingsStore() : OwningFileStore(ini::Encoding::Utf8) {}
};

}  // namespace melodane::linux_backend
