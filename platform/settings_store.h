#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace melodane::platform {

// How a key finds its entry. Both compare ASCII letters of keys and sections without regard to
// case, as the profile functions do, but an entry of exactly the key's spelling always wins.
enum class KeyMatch {
    // The entry spelled exactly as the key, else the first one equal to it without regard to
    // case (a file written where case does not count).
    AnyCase,
    // Only the entry spelled exactly as the key: another song's name differs from it only in
    // case, and each keeps its own entry.
    ExactCase,
};

// True when the two keys are the same without regard to ASCII case: the dialect's rule.
inline bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

struct SettingsEntry {
    std::string key;
    std::string value;
};

// Sections and keys of an INI file in the dialect of the Windows profile functions: blanks
// around key and value ignored, one pair of double quotes around a value removed. The file is
// read in its own encoding (UTF-16 or UTF-8 with their byte-order marks, UTF-8 without one,
// else the legacy code page) and written in it. The file is never held open between calls, and
// nothing but a regular file is opened.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // The stored value (KeyMatch::AnyCase); `fallback` when the file, the section or the key is
    // missing. "" without reading when the file, the section or the key is empty.
    virtual std::string read(const std::string& file, const std::string& section,
                             const std::string& key, const std::string& fallback) = 0;
    // Every entry of the first section of that name, in the file's order: one read of the file
    // for a lookup per song. Empty when the file or the section is missing or unreadable.
    virtual std::vector<SettingsEntry> readSection(const std::string& file,
                                                   const std::string& section) = 0;
    // Creates or replaces the entry; false when it could not be written: a key the file's
    // encoding or layout cannot hold as itself, a file that cannot be read, a read-only file or
    // folder, a full disk. Every other entry and line stays as it was, and the file is replaced
    // whole, so that a write cut short leaves the old file.
    bool write(const std::string& file, const std::string& section, const std::string& key,
               const std::string& value) {
        return write(file, section, key, value, KeyMatch::AnyCase);
    }
    virtual bool write(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& value, KeyMatch match) = 0;
    // Removes what writes cut short by a kill left beside the file.
    virtual void removeLeftovers(const std::string& file) = 0;
};

}  // namespace melodane::platform
