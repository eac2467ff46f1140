// The settings file on Linux: the profile dialect of platform/ini on the file's bytes, read on
// every lookup and replaced whole and atomically on every write.
#pragma once

#include "platform/settings_store.h"

namespace melodane::linux_backend {

class IniSettingsStore final : public platform::SettingsStore {
public:
    std::string read(const std::string& file, const std::string& section, const std::string& key,
                     const std::string& fallback) override;
    bool write(const std::string& file, const std::string& section, const std::string& key,
               const std::string& value) override;
};

}  // namespace melodane::linux_backend
