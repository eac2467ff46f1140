// The settings store's reader and writer on any file: after writing K=V, K reads V, every other
// key of every section reads as before, the lines the write did not touch keep their bytes, and
// writing the same value again changes nothing. The file is handed out in pieces of any size.
// Half the runs know the song names (the section's keys as first read, and K), which decide
// how a file without a mark is read and what a new line is written in; the others know K.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ini/ini_file_store.h"

namespace {

using namespace melodane;

// Hands out at most `piece` bytes a read.
class PieceSource final : public platform::ByteSource {
public:
    PieceSource(std::string bytes, std::size_t piece) : bytes_(std::move(bytes)), piece_(piece) {}
    std::uint64_t size() const override { return bytes_.size(); }
    std::optional<std::size_t> read(std::uint64_t offset, std::span<char> out) override {
        if (offset >= bytes_.size()) return 0;
        const std::size_t n = std::min({out.size(), piece_, bytes_.size() - offset});
        std::copy_n(bytes_.data() + offset, n, out.data());
        return n;
    }

private:
    std::string bytes_;
    std::size_t piece_;
};

class MemoryFiles final : public ini::FileAccess {
public:
    class Pending final : public ini::PendingFile {
    public:
        explicit Pending(MemoryFiles& files) : files_(files) {}
        bool write(std::string_view piece) override {
            text_.append(piece);
            return true;
        }
        bool commit() override {
            files_.bytes = text_;
            files_.exists = true;
            return true;
        }

    private:
        MemoryFiles& files_;
        std::string text_;
    };

    Opened open(const std::string&, std::unique_ptr<platform::ByteSource>& source) override {
        if (!exists) return Opened::Missing;
        source = std::make_unique<PieceSource>(bytes, pieceSize);
        return Opened::Yes;
    }
    std::unique_ptr<ini::PendingFile> create(const std::string&) override {
        return std::make_unique<Pending>(*this);
    }
    void removeLeftovers(const std::string&) override {}

    std::string bytes;
    bool exists = true;
    std::size_t pieceSize = 1;
};

std::string context;  // what the failing case was, printed with its failure

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "property broken: %s\n%s\n", what, context.c_str());
        std::abort();
    }
}

// Every section whose header is plain ASCII, and the written one.
std::vector<std::string> sectionsOf(const std::string& bytes, const std::string& written) {
    std::vector<std::string> names = {written, "MP3"};
    std::size_t pos = 0;
    while ((pos = bytes.find('[', pos)) != std::string::npos) {
        const std::size_t close = bytes.find_first_of("]\r\n", pos);
        if (close == std::string::npos || bytes[close] != ']') break;
        std::string name = bytes.substr(pos + 1, close - pos - 1);
        while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.erase(0, 1);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
        if (!name.empty()) names.push_back(name);
        pos = close;
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const auto match =
        input.ConsumeBool() ? platform::KeyMatch::AnyCase : platform::KeyMatch::ExactCase;
    const bool utf8Default = input.ConsumeBool();
    const bool namesKnown = input.ConsumeBool();
    const std::string section = input.ConsumeBool() ? "MP3" : input.ConsumeRandomLengthString(8);
    const std::string key = input.ConsumeRandomLengthString(16);
    const std::string value = input.ConsumeBool() ? std::string(input.ConsumeBool() ? "1" : "0")
                                                  : input.ConsumeRandomLengthString(4);
    MemoryFiles files;
    files.pieceSize = input.ConsumeIntegralInRange<std::size_t>(1, 64);
    files.exists = input.ConsumeIntegralInRange<int>(0, 15) != 0;
    files.bytes = input.ConsumeRemainingBytesAsString();
    if (!files.exists) files.bytes.clear();

    const ini::Latin1CodePage latin1;
    ini::IniFileStore store(files, latin1,
                            utf8Default ? ini::Encoding::Utf8 : ini::Encoding::Legacy);
    const std::string file = "sysmp3.ini";
    const std::string before = files.bytes;
    const auto shown = [](const std::string& s) {
        std::string out;
        for (const char c : s) {
            char hex[8];
            std::snprintf(hex, sizeof hex, (c >= 0x20 && c < 0x7F) ? "%c" : "\\x%02X",
                          static_cast<unsigned char>(c));
            out += hex;
        }
        return out;
    };
    context = "section [" + shown(section) + "] key [" + shown(key) + "] value [" + shown(value) +
              "] match " + (match == platform::KeyMatch::AnyCase ? "any" : "exact") + " file [" +
              shown(before) + "] exists " + (files.exists ? "yes" : "no") + " utf8 default " +
              (utf8Default ? "yes" : "no") + " names " + (namesKnown ? "known" : "unknown");
    const auto sections = sectionsOf(before, section);
    // The file is read knowing what the write knows: the song names, or K alone as read() and
    // write() know it. A reader that knows no name at all takes a line that may be K for the
    // code page's text, which a write of K would seem to change.
    platform::KnownNames names = platform::KnownNames::just(platform::trimmedKey(key));
    if (namesKnown) {
        std::vector<std::string> keys = {key};
        for (const auto& entry : store.readSection(file, section)) keys.push_back(entry.key);
        names = platform::KnownNames::all(keys);
    }
    const auto readNow = [&](const std::string& name) {
        return store.readSectionFor(file, name, names)
            .value_or(std::vector<platform::SettingsEntry>{});
    };
    std::map<std::string, std::vector<platform::SettingsEntry>> was;
    for (const auto& name : sections) was[name] = readNow(name);
    const auto write = [&] {
        return namesKnown ? store.writeFor(file, section, key, value, match, names)
                          : store.write(file, section, key, value, match);
    };

    if (!write()) {
        check(files.bytes == before, "a refused write changed the file");
        return 0;
    }
    const std::string after = files.bytes;
    context += " after [" + shown(after) + "]";
    const auto entries = readNow(section);
    const std::string trimmed(platform::trimmedKey(key));
    // A line written in the legacy code page whose bytes are valid UTF-8 as well reads as
    // UTF-8: nothing in the file tells the two apart. The song names do for a key they name,
    // never for a section's name (the program's own sections are ASCII).
    const auto readsAsUtf8 = [&](const std::string& text) {
        const auto legacy = latin1.fromUtf8(text);
        return legacy && *legacy != text && isValidUtf8(*legacy) &&
               after.find(*legacy) != std::string::npos && after.find(text) == std::string::npos;
    };
    const auto legacyKey = latin1.fromUtf8(trimmed);
    const bool keyTells = namesKnown && legacyKey && *legacyKey != trimmed;
    if (readsAsUtf8("[" + section + "]") || (!keyTells && readsAsUtf8(trimmed + "=" + value))) {
        return 0;
    }
    check(ini::valueOf(entries, trimmed, match) == value, "K reads V");
    // read() knows only K: a line that the song names read as another song, but whose other
    // decoding is K, is K to it, and may come first. Only the names tell the two apart.
    const auto countK = [&](const std::vector<platform::SettingsEntry>& list) {
        return std::count_if(list.begin(), list.end(), [&](const platform::SettingsEntry& e) {
            return sameIgnoringCase(e.key, trimmed);
        });
    };
    const bool otherSongReadsAsK =
        namesKnown &&
        countK(store.readSectionFor(file, section, platform::KnownNames::just(trimmed))
                   .value_or(std::vector<platform::SettingsEntry>{})) > countK(entries);
    check(store.read(file, section, key, "\x01") == value ||
              match == platform::KeyMatch::ExactCase || otherSongReadsAsK,
          "K reads V through read()");
    // A file without a mark is what its bytes are: a write that takes away its last bytes that
    // are no UTF-8, or brings the first, turns it into the other, and a line with bytes above
    // ASCII that no known name decides (a value after an ASCII key, say) may then read
    // otherwise. The program's own values are ASCII; its non-ASCII keys are song names.
    const auto encodingOf = [](const std::string& bytes) {
        platform::SpanSource source(bytes);
        return ini::detectEncoding(source);
    };
    const bool turned = encodingOf(before) != encodingOf(after);
    const auto ascii = [](const std::string& text) {
        return std::all_of(text.begin(), text.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    };
    for (const auto& name : sections) {
        const auto now = readNow(name);
        const bool same = sameIgnoringCase(name, section);
        for (const auto& entry : was[name]) {
            if (same && sameIgnoringCase(entry.key, trimmed)) continue;
            // The value the key reads, which may be an earlier line's of the same key.
            const auto read = ini::valueOf(was[name], entry.key, platform::KeyMatch::AnyCase);
            if (turned && !(ascii(entry.key) && ascii(read.value_or(""))) &&
                !names.has(entry.key)) {
                continue;
            }
            check(ini::valueOf(now, entry.key, platform::KeyMatch::AnyCase) == read,
                  "another key kept its value");
        }
    }
    // The bytes that changed lie within one line of the old file, or between two of its lines.
    std::size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) {
        ++prefix;
    }
    std::size_t suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
        ++suffix;
    }
    const bool wide = before.size() >= 2 && ((before[0] == '\xFF' && before[1] == '\xFE') ||
                                             (before[0] == '\xFE' && before[1] == '\xFF'));
    if (!wide) {
        const std::string_view changed =
            std::string_view(before).substr(prefix, before.size() - prefix - suffix);
        check(changed.find_first_of("\r\n") == std::string_view::npos,
              "untouched lines keep their bytes");
    }
    check(write(), "the same write again");
    check(files.bytes == after, "the same write again changes nothing");
    return 0;
}
