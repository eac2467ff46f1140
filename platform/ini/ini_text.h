// The INI dialect of the Windows profile functions, read and edited line by line from a stream
// of the file's bytes in any of its encodings. Shared by every settings store (the backends'
// and the test fake's); the logic never uses it directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_source.h"
#include "platform/ini/ini_encoding.h"
#include "platform/settings_store.h"

namespace melodane::ini {

class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool write(std::string_view bytes) = 0;
};

class StringSink final : public ByteSink {
public:
    bool write(std::string_view bytes) override {
        text.append(bytes);
        return true;
    }
    std::string text;
};

// The encoding of the whole file; nothing when reading failed.
std::optional<Encoding> detectEncoding(platform::ByteSource& source);

// A key, trimmed, that the file can hold as itself and read back as the same key: not empty, not
// beginning with "[" (it would read as a new section and hide every later key of it), and without
// "=", a line break or a NUL.
bool isStorableKey(std::string_view key);

// The entries of the first section named `section`, in the file's order, keys and values in
// UTF-8 with blanks and one pair of quotes around the value removed. In a file without a
// byte-order mark a line is read under the other decoding (UTF-8 or the legacy code page) where
// only that one's key is one of `names`, or where the file's own does not take it; lines that
// are text of neither are skipped. Nothing when reading failed.
std::optional<std::vector<platform::SettingsEntry>> readSection(
    platform::ByteSource& source, const TextCodec& codec, std::string_view section,
    const platform::KnownNames& names = {});

// The value an entry list gives `key`: the exactly spelled entry, else (AnyCase) the first one
// equal without regard to case.
std::optional<std::string> valueOf(const std::vector<platform::SettingsEntry>& entries,
                                   std::string_view key, platform::KeyMatch match);

// One change of the file: bytes [begin, end) replaced by `bytes`.
struct Edit {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    std::string bytes;
};

enum class PlanResult {
    Edit,        // the edit sets the value
    Unchanged,   // the entry already holds the value
    CannotHold,  // the key, section or value cannot be stored as themselves in this encoding
    ReadFailed,
};

// Where `key=value` goes: an existing entry's line is replaced, a new key is added after the
// last entry of its section, a missing section is appended; new lines end in CR LF. The key is
// trimmed first. `read` decodes the existing lines (in a file without a byte-order mark, an
// entry's line matches the key under the decoding readSection takes it in, given the same
// names); `write` encodes the new ones. The source is read from its first byte.
PlanResult planEdit(platform::ByteSource& source, const TextCodec& read, const TextCodec& write,
                    std::string_view section, std::string_view key, std::string_view value,
                    platform::KeyMatch match, Edit& edit);
// The same, the new line's encoding chosen from the file: its own where it has a byte-order
// mark; else the one under which more of the section's non-ASCII keys are `names` (counting
// only the key's own line where not every name is known); where they tell nothing,
// `asciiWritesAs` for a file that is ASCII so far and the file's own otherwise, so that its
// other lines read as before. A legacy file is never written in UTF-8 unless its keys say so.
PlanResult planEdit(platform::ByteSource& source, const TextCodec& read, Encoding asciiWritesAs,
                    std::string_view section, std::string_view key, std::string_view value,
                    platform::KeyMatch match, const platform::KnownNames& names, Edit& edit);

// The source with the edit made, streamed into the sink; false when reading or writing failed.
bool copyEdited(platform::ByteSource& source, const Edit& edit, ByteSink& sink);

// The same on UTF-8 text in memory, for tests and tools.
std::optional<std::string> lookup(std::string_view text, std::string_view section,
                                  std::string_view key);
std::string withValue(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value,
                      platform::KeyMatch match = platform::KeyMatch::AnyCase);

}  // namespace melodane::ini
