#pragma once

#include <string>

namespace melodane::platform {

// One key of a section of an INI file in the dialect of the Windows profile functions:
// sections and keys compared without regard to ASCII case, blanks around key and value ignored.
// The file is never held open between calls.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // The stored value; `fallback` when the file, the section or the key is missing, or when
    // the key is one the file cannot hold as itself. "" without reading when the file, the
    // section or the key is empty.
    virtual std::string read(const std::string& file, const std::string& section,
                             const std::string& key, const std::string& fallback) = 0;
    // Creates or replaces the entry; false when it could not be written. A key the file cannot
    // hold as itself (see platform/ini/ini_text.h) is not written, and every other entry stays
    // as it was.
    virtual bool write(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& value) = 0;
};

}  // namespace melodane::platform
