#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "text/case_fold.h"

namespace melodane::platform {

// How a key finds its entry. Both compare keys and sections without regard to case
// (sameIgnoringCase), as the profile functions do, but an entry of exactly the key's spelling
// always wins.
enum class KeyMatch {
    // The entry spelled exactly as the key, else the first one equal to it without regard to
    // case (a file written where case does not count).
    AnyCase,
    // Only the entry spelled exactly as the key: another song's name differs from it only in
    // case, and each keeps its own entry.
    ExactCase,
};

// A key without the blanks at either end, as the profile functions store and look it up.
inline std::string_view trimmedKey(std::string_view key) {
    while (!key.empty() && (key.front() == ' ' || key.front() == '\t')) key.remove_prefix(1);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
    return key;
}

// The names that a section's keys stand for: the listed songs. A file without a byte-order mark
// can be UTF-8 and the legacy code page at once (GBK's 谢幕 is valid UTF-8): each of its lines
// is read under the decoding whose key is one of these names, and a new line is written in the
// encoding under which more of the section's non-ASCII keys are these names.
class KnownNames {
public:
    // Nothing known: the file's bytes decide.
    KnownNames() = default;
    // Every name the section's keys stand for: each non-ASCII key that is one of them under
    // UTF-8 or under the legacy code page counts for that encoding.
    static KnownNames all(const std::vector<std::string>& names) { return KnownNames(names, true); }
    // Only the key at hand; where the file says nothing of it, its bytes decide.
    static KnownNames just(std::string_view key) {
        return KnownNames(std::vector<std::string>{std::string(key)}, false);
    }
    bool complete() const { return complete_; }
    // Only non-ASCII names are kept: an ASCII line reads the same under every decoding.
    bool has(std::string_view key) const {
        return !names_.empty() && names_.count(caseFolded(trimmedKey(key))) != 0;
    }

private:
    KnownNames(const std::vector<std::string>& names, bool complete) : complete_(complete) {
        for (const auto& name : names) {
            const std::string_view key = trimmedKey(name);
            for (const char c : key) {
                if (static_cast<unsigned char>(c) >= 0x80) {
                    names_.insert(caseFolded(key));
                    break;
                }
            }
        }
    }
    bool complete_ = false;
    std::unordered_set<std::string> names_;
};

struct SettingsEntry {
    std::string key;
    std::string value;
};

// Sections and keys of an INI file in the dialect of the Windows profile functions: blanks
// around key and value ignored (a key is trimmed when it is written and when it is looked up),
// one pair of double quotes around a value removed. The file is read in its own encoding
// (UTF-16 LE or BE or UTF-8 with their byte-order marks; without one, UTF-8 or the legacy code
// page, line by line as KnownNames tells) and written in it. The file is never held open between
// calls, and nothing but a regular file is opened.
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
    // whole, so that a write cut short leaves the old file. (A file without a mark is read as
    // its bytes are: a write that takes away its last bytes that are no UTF-8 makes it UTF-8,
    // and a line with bytes above ASCII that no song name decides may then read otherwise.)
    bool write(const std::string& file, const std::string& section, const std::string& key,
               const std::string& value) {
        return write(file, section, key, value, KeyMatch::AnyCase);
    }
    virtual bool write(const std::string& file, const std::string& section, const std::string& key,
                       const std::string& value, KeyMatch match) = 0;
    // readSection, each line decoded as `names` tell; nothing when the file exists but cannot
    // be read (a missing file or section is an empty list).
    virtual std::optional<std::vector<SettingsEntry>> readSectionFor(const std::string& file,
                                                                     const std::string& section,
                                                                     const KnownNames& names) = 0;
    // write, with the encoding of a new line chosen as `names` tell.
    virtual bool writeFor(const std::string& file, const std::string& section,
                          const std::string& key, const std::string& value, KeyMatch match,
                          const KnownNames& names) = 0;
    // The system's words for why the last write failed, for the log; empty when none is known.
    virtual std::string failureReason() const { return {}; }
    // Removes what writes cut short by a kill left beside the file.
    virtual void removeLeftovers(const std::string& file) = 0;
};

}  // namespace melodane::platform
