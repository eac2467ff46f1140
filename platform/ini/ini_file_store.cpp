/*
 * Reads and writes entries of a settings file through the backend's FileAccess. Reading opens the
 * file, detects its encoding and passes the source with a matching codec to the section reader.
 * Writing starts the same way, then has planEdit work out the change, copies the old bytes with
 * that change into a pending file and commits it over the old one. Nothing about the file is kept
 * between calls, so each one opens it and detects the encoding afresh.
 */
#include "platform/ini/ini_file_store.h"

namespace melodane::ini {

std::string IniFileStore::read(const std::string& file, const std::string& section,
                               const std::string& key, const std::string& fallback) {
    // Empty names give "" and not the fallback, unlike the failures below.
    if (file.empty() || section.empty() || key.empty()) return {};
    const std::string_view trimmed = platform::trimmedKey(key);
    if (!isStorableKey(trimmed)) return fallback;
    const auto entries = readSectionFor(file, section, platform::KnownNames::just(trimmed));
    if (!entries) return fallback;
    return valueOf(*entries, trimmed, platform::KeyMatch::AnyCase).value_or(fallback);
}

std::vector<platform::SettingsEntry> IniFileStore::readSection(const std::string& file,
                                                               const std::string& section) {
    // A failed read looks like an empty section here; readSectionFor keeps the two apart.
    return readSectionFor(file, section, {}).value_or(std::vector<platform::SettingsEntry>{});
}

std::optional<std::vector<platform::SettingsEntry>> IniFileStore::readSectionFor(
    const std::string& file, const std::string& section, const platform::KnownNames& names) {
    if (file.empty() || section.empty()) return std::vector<platform::SettingsEntry>{};
    std::unique_ptr<platform::ByteSource> source;
    // A missing file counts as an empty section, while one that cannot be opened gives nothing, so
    // the caller can tell "no entries" from "unknown".
    switch (files_.open(file, source)) {
        case FileAccess::Opened::Missing: return std::vector<platform::SettingsEntry>{};
        case FileAccess::Opened::Failed: return std::nullopt;
        case FileAccess::Opened::Yes: break;
    }
    const auto encoding = detectEncoding(*source);
    if (!encoding) return std::nullopt;
    // Reads the same source again after the detection, which works because each read names its own
    // offset.
    return ini::readSection(*source, TextCodec(*encoding, legacy_), section, names);
}

bool IniFileStore::write(const std::string& file, const std::string& section,
                         const std::string& key, const std::string& value,
                         platform::KeyMatch match) {
    return writeFor(file, section, key, value, match, platform::KnownNames::just(key));
}

bool IniFileStore::writeFor(const std::string& file, const std::string& section,
                            const std::string& key, const std::string& value,
                            platform::KeyMatch match, const platform::KnownNames& names) {
    if (file.empty()) return false;
    std::unique_ptr<platform::ByteSource> source;
    const auto opened = files_.open(file, source);
    // A file that exists but cannot be read is left alone rather than replaced by one entry.
    if (opened == FileAccess::Opened::Failed) return false;
    // Stays Ascii for a file that does not exist yet; asciiWritesAs_ then tells planEdit which
    // encoding to use.
    Encoding encoding = Encoding::Ascii;
    if (source) {
        const auto detected = detectEncoding(*source);
        if (!detected) return false;
        encoding = *detected;
    }
    const TextCodec readCodec(encoding, legacy_);
    // Stands in for the missing file, so that planning and copying see an old file of zero bytes.
    // It has to outlive `old`, which may refer to it.
    platform::SpanSource none(std::string_view{});
    platform::ByteSource& old = source ? *source : none;
    Edit edit;
    switch (planEdit(old, readCodec, asciiWritesAs_, section, key, value, match, names, edit)) {
        // The write counts as done without creating a file.
        case PlanResult::Unchanged: return true;
        case PlanResult::CannotHold:
        case PlanResult::ReadFailed: return false;
        case PlanResult::Edit: break;
    }
    const auto pending = files_.create(file);
    if (!pending || !copyEdited(old, edit, *pending)) return false;
    // From here on `old` refers to a destroyed object, so all copying has to be finished.
    source.reset();  // Windows replaces no file that is still open
    return pending->commit();
}

void IniFileStore::removeLeftovers(const std::string& file) {
    if (!file.empty()) files_.removeLeftovers(file);
}

bool isLeftoverName(std::string_view name, std::string_view fileName, unsigned long* pid) {
    const std::string prefix = std::string(fileName) + ".tmp";
    if (!name.starts_with(prefix)) return false;
    name.remove_prefix(prefix.size());
    // Counts the digits at the front of `name` as it stands at the call, so the same helper serves
    // both numbers.
    const auto digits = [&name] {
        std::size_t n = 0;
        while (n < name.size() && name[n] >= '0' && name[n] <= '9') ++n;
        return n;
    };
    const std::size_t first = digits();
    // The size test comes before name[first], which would otherwise read past the end. With
    // "412-0" left after the prefix, first is 3 and name[3] is the dash.
    if (first == 0 || first > 10 || first >= name.size() || name[first] != '-') return false;
    unsigned long id = 0;
    for (std::size_t i = 0; i < first; ++i)
        id = id * 10 + static_cast<unsigned long>(name[i] - '0');
    name.remove_prefix(first + 1);
    const std::size_t second = digits();
    // The second number has to reach the end of the name, so "412-0x" is refused. `pid` is written
    // only after this last test.
    if (second == 0 || second != name.size()) return false;
    if (pid) *pid = id;
    return true;
}

// Has to stay in step with isLeftoverName, or the files named here would no longer be recognised.
std::string leftoverName(std::string_view fileName, unsigned long pid, unsigned attempt) {
    return std::string(fileName) + ".tmp" + std::to_string(pid) + "-" + std::to_string(attempt);
}

}  // namespace melodane::ini
