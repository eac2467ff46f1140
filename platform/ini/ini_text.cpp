#include "platform/ini/ini_text.h"

#include <algorithm>

#include "text/case_fold.h"

namespace melodane::ini {

namespace {

using platform::KeyMatch;
using platform::SettingsEntry;

// Pieces grow from small (most settings files are a few kilobytes) to 1 MiB.
constexpr std::size_t kFirstChunk = std::size_t{1} << 12;
constexpr std::size_t kChunk = std::size_t{1} << 20;

std::size_t grown(std::size_t chunk) { return std::min(chunk * 2, kChunk); }
constexpr std::string_view kLineBreak = "\r\n";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// How a line's code units lie: one byte, or two in either order.
struct Layout {
    std::size_t unit = 1;
    bool bigEndian = false;
};

Layout layoutOf(const TextCodec& codec) { return {codec.wide() ? 2u : 1u, codec.bigEndian()}; }

// The ASCII character of the code unit at `i`; NUL for any other unit.
char asciiAt(std::string_view s, std::size_t i, Layout layout) {
    if (layout.unit == 1) return s[i];
    const char high = s[i + (layout.bigEndian ? 0 : 1)];
    const char low = s[i + (layout.bigEndian ? 1 : 0)];
    return high == '\0' && static_cast<unsigned char>(low) < 0x80 ? low : '\0';
}

struct RawLine {
    std::uint64_t begin = 0;  // first byte of the line
    std::uint64_t end = 0;    // one past its last byte before the line break
    std::uint64_t next = 0;   // first byte of the following line
    bool hasBreak = false;
    std::string_view bytes;  // valid until the next call of next()
};

// Splits a stream into lines at CR LF, CR or LF (in UTF-16, at those code units), holding no
// more than the current line and one piece of the stream.
class LineReader {
public:
    LineReader(platform::ByteSource& source, Layout layout, std::size_t skip)
        : source_(source), layout_(layout), unit_(layout.unit), skip_(skip) {}

    bool next(RawLine& line) {
        for (;;) {
            if (skip_ > 0) {
                const std::size_t n = std::min(skip_, buffer_.size() - pos_);
                pos_ += n, skip_ -= n;
                if (skip_ > 0) {
                    if (!fill()) return false;
                    continue;
                }
            }
            std::size_t k = pos_ + scanned_;
            bool found = false;
            for (; k + unit_ <= buffer_.size(); k += unit_) {
                const char c = asciiAt(buffer_, k, layout_);
                if (c == '\r' || c == '\n') {
                    found = true;
                    break;
                }
            }
            if (found) {
                std::size_t after = k + unit_;
                if (asciiAt(buffer_, k, layout_) == '\r') {
                    if (after + unit_ > buffer_.size() && !eof_) {
                        scanned_ = k - pos_;  // whether LF follows is in the next piece
                        if (!fill() && failed_) return false;
                        continue;
                    }
                    if (after + unit_ <= buffer_.size() &&
                        asciiAt(buffer_, after, layout_) == '\n') {
                        after += unit_;
                    }
                }
                line = {base_ + pos_, base_ + k, base_ + after, true,
                        std::string_view(buffer_).substr(pos_, k - pos_)};
                pos_ = after, scanned_ = 0;
                return true;
            }
            if (eof_) {
                if (pos_ >= buffer_.size()) return false;
                line = {base_ + pos_, base_ + buffer_.size(), base_ + buffer_.size(), false,
                        std::string_view(buffer_).substr(pos_)};
                pos_ = buffer_.size(), scanned_ = 0;
                return true;
            }
            scanned_ = (buffer_.size() - pos_) / unit_ * unit_;
            if (!fill() && failed_) return false;
        }
    }

    bool failed() const { return failed_; }

private:
    bool fill() {
        if (eof_) return false;
        if (pos_ > 0) {
            buffer_.erase(0, pos_);
            base_ += pos_;
            pos_ = 0;
        }
        const std::size_t old = buffer_.size();
        buffer_.resize(old + chunk_);
        const auto n = source_.read(base_ + old, std::span(buffer_.data() + old, chunk_));
        if (n == chunk_) chunk_ = grown(chunk_);
        buffer_.resize(old + n.value_or(0));
        if (!n) failed_ = true;
        if (!n || *n == 0) eof_ = true;
        return n && *n > 0;
    }

    platform::ByteSource& source_;
    Layout layout_;
    std::size_t unit_;
    std::size_t skip_;
    std::string buffer_;
    std::size_t pos_ = 0;
    std::size_t scanned_ = 0;  // bytes after pos_ known to hold no line break
    std::size_t chunk_ = kFirstChunk;
    std::uint64_t base_ = 0;  // the stream offset of buffer_[0]
    bool eof_ = false;
    bool failed_ = false;
};

enum class Kind { Blank, Header, Entry };

// Decided on the line's bytes: "[" and blanks are the same bytes in every encoding the file
// can have (in GBK no lead byte is ASCII), so only headers and the section's lines are decoded.
Kind kindOf(std::string_view bytes, Layout layout) {
    std::size_t i = 0;
    while (i + layout.unit <= bytes.size() && isBlank(asciiAt(bytes, i, layout))) i += layout.unit;
    if (i >= bytes.size()) return Kind::Blank;
    if (i + layout.unit <= bytes.size() && asciiAt(bytes, i, layout) == '[') return Kind::Header;
    return Kind::Entry;
}

bool holdsHighByte(std::string_view bytes) {
    return std::any_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// An entry line's text: under the file's decoding, unless its key names none of the known
// names and the other decoding's does (a GBK line that is valid UTF-8 too); under the other
// one also where the file's decoding does not take the bytes (a UTF-8 line in a GBK file).
std::optional<std::string> decodeEntry(std::string_view bytes, const TextCodec& codec,
                                       const std::optional<TextCodec>& other,
                                       const platform::KnownNames& names);

std::string_view sectionNameOf(std::string_view decoded) {
    const std::string_view t = trim(decoded);
    const std::size_t close = t.find(']');
    return trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
}

struct Parsed {
    std::string_view key;
    std::string_view value;
};

Parsed parseEntry(std::string_view decoded) {
    const std::size_t eq = decoded.find('=');
    if (eq == std::string_view::npos) return {trim(decoded), {}};
    std::string_view value = trim(decoded.substr(eq + 1));
    // The profile functions drop one pair of double quotes around a value.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    return {trim(decoded.substr(0, eq)), value};
}

std::optional<std::string> decodeEntry(std::string_view bytes, const TextCodec& codec,
                                       const std::optional<TextCodec>& other,
                                       const platform::KnownNames& names) {
    auto own = codec.decode(bytes);
    if (!other || !holdsHighByte(bytes)) return own;
    if (own && names.has(parseEntry(*own).key)) return own;
    auto alternative = other->decode(bytes);
    if (!alternative) return own;
    if (!own || names.has(parseEntry(*alternative).key)) return alternative;
    return own;
}

// A NUL ends a text for the profile functions.
bool holdsLineBreak(std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool isStorableSection(std::string_view section) {
    return !section.empty() && trim(section) == section && !holdsLineBreak(section) &&
           section.find(']') == std::string_view::npos && section.front() != '[';
}

// A value that reads back as itself: no blank at either end, not in quotes.
bool isStorableValue(std::string_view value) {
    if (holdsLineBreak(value) || trim(value) != value) return false;
    return !(value.size() >= 2 && value.front() == '"' && value.back() == '"');
}

}  // namespace

std::optional<Encoding> detectEncoding(platform::ByteSource& source) {
    EncodingProbe probe;
    std::string buffer(kFirstChunk, '\0');
    std::uint64_t offset = 0;
    while (!probe.decided()) {
        const auto n = source.read(offset, buffer);
        if (!n) return std::nullopt;
        if (*n == 0) break;
        probe.feed(std::string_view(buffer).substr(0, *n));
        offset += *n;
        if (*n == buffer.size()) buffer.resize(grown(buffer.size()));
    }
    return probe.finish();
}

bool isStorableKey(std::string_view key) {
    if (key.empty() || key.front() == '[') return false;
    if (isBlank(key.front()) || isBlank(key.back())) return false;
    return key.find_first_of(std::string_view("=\r\n\0", 4)) == std::string_view::npos;
}

std::optional<std::vector<SettingsEntry>> readSection(platform::ByteSource& source,
                                                      const TextCodec& codec,
                                                      std::string_view section,
                                                      const platform::KnownNames& names) {
    const Layout layout = layoutOf(codec);
    const std::optional<TextCodec> other = codec.alternate();
    LineReader reader(source, layout, codec.markSize());
    const std::string_view want = trim(section);
    std::vector<SettingsEntry> entries;
    bool inside = false;
    RawLine line;
    while (reader.next(line)) {
        const Kind kind = kindOf(line.bytes, layout);
        if (kind == Kind::Blank) continue;
        if (kind == Kind::Header) {
            if (inside) break;  // only the first section of that name counts
            const auto decoded = codec.decode(line.bytes);
            inside = decoded && sameIgnoringCase(sectionNameOf(*decoded), want);
            continue;
        }
        if (!inside) continue;
        const auto decoded = decodeEntry(line.bytes, codec, other, names);
        if (!decoded) continue;
        const Parsed entry = parseEntry(*decoded);
        if (!entry.key.empty())
            entries.push_back({std::string(entry.key), std::string(entry.value)});
    }
    if (reader.failed()) return std::nullopt;
    return entries;
}

std::optional<std::string> valueOf(const std::vector<SettingsEntry>& entries, std::string_view key,
                                   KeyMatch match) {
    const SettingsEntry* fold = nullptr;
    for (const auto& entry : entries) {
        if (entry.key == key) return entry.value;
        if (!fold && match == KeyMatch::AnyCase && sameIgnoringCase(entry.key, key)) {
            fold = &entry;
        }
    }
    if (fold) return fold->value;
    return std::nullopt;
}

namespace {

struct Target {
    std::uint64_t begin, end;
    std::string key, value;
};

// A new line goes into a file without a byte-order mark in the encoding under which more of
// its section's non-ASCII keys are known names. Where they tell nothing, the bytes do: a file
// that is ASCII so far takes the platform's default, any other stays what it reads as, since
// a line in the other encoding would change how its other non-ASCII lines read.
Encoding writeEncoding(const TextCodec& read, Encoding asciiWritesAs, int ownVotes,
                       int otherVotes) {
    const Encoding own = read.encoding();
    if (!read.alternate()) return own;
    const Encoding other = own == Encoding::Legacy ? Encoding::Utf8 : Encoding::Legacy;
    if (otherVotes > ownVotes) return other;
    return own == Encoding::Ascii ? asciiWritesAs : own;
}

PlanResult plan(platform::ByteSource& source, const TextCodec& read, const TextCodec* forced,
                Encoding asciiWritesAs, std::string_view section, std::string_view key,
                std::string_view value, KeyMatch match, const platform::KnownNames& names,
                Edit& edit) {
    key = platform::trimmedKey(key);
    if (!isStorableSection(section) || !isStorableKey(key) || !isStorableValue(value)) {
        return PlanResult::CannotHold;
    }
    const std::string entryText = std::string(key) + "=" + std::string(value);

    std::optional<Target> exact, fold;
    std::optional<RawLine> last;  // the section's last non-blank line, its header at least
    bool inside = false;
    bool found = false;
    std::uint64_t fileEnd = read.markSize();
    bool endsInBreak = true;
    int ownVotes = 0, otherVotes = 0;
    const std::optional<TextCodec> other = read.alternate();
    const bool votes = other && names.complete();

    const Layout layout = layoutOf(read);
    LineReader reader(source, layout, read.markSize());
    RawLine line;
    while (reader.next(line)) {
        fileEnd = line.next;
        endsInBreak = line.hasBreak;
        const Kind kind = kindOf(line.bytes, layout);
        if (kind == Kind::Blank) continue;
        if (kind == Kind::Header) {
            if (inside) break;
            const auto decoded = read.decode(line.bytes);
            inside = decoded && sameIgnoringCase(sectionNameOf(*decoded), section);
            if (inside) found = true, last = line, last->bytes = {};
            continue;
        }
        if (!inside) continue;
        last = line, last->bytes = {};
        const bool twoWays = other && holdsHighByte(line.bytes);
        if (exact && !(votes && twoWays)) continue;
        // The line's key under the file's decoding, and under the other one where it may be so.
        const auto ownText = read.decode(line.bytes);
        const auto otherText = twoWays ? other->decode(line.bytes) : std::nullopt;
        const auto keyOf = [](const std::optional<std::string>& text) {
            return text ? std::optional<std::string_view>(parseEntry(*text).key) : std::nullopt;
        };
        const auto ownKey = keyOf(ownText);
        const auto otherKey = keyOf(otherText);
        const bool ownNamed = twoWays && ownKey && names.has(*ownKey);
        const bool otherNamed = otherKey && names.has(*otherKey);
        if (votes) ownVotes += ownNamed ? 1 : 0, otherVotes += otherNamed ? 1 : 0;
        if (exact) continue;
        // The line is the entry the reader takes it for (decodeEntry's rule), and no other: a
        // line whose two decodings both name a song reads under the file's own, so a write to
        // the other name that replaced it would take away the entry that was read.
        const bool useOther =
            otherText && !(ownText && names.has(*ownKey)) && (!ownText || otherNamed);
        const auto& entryKey = useOther ? otherKey : ownKey;
        if (!entryKey) continue;
        const Parsed entry = parseEntry(useOther ? *otherText : *ownText);
        if (entry.key == key) {
            exact = Target{line.begin, line.end, std::string(entry.key), std::string(entry.value)};
        } else if (!fold && match == KeyMatch::AnyCase && sameIgnoringCase(entry.key, key)) {
            fold = Target{line.begin, line.end, std::string(entry.key), std::string(entry.value)};
        } else {
            continue;
        }
        // Without every name known, the entry's own line still tells its encoding.
        if (!votes && twoWays) (useOther ? otherVotes : ownVotes) += 1;
    }
    if (reader.failed()) return PlanResult::ReadFailed;

    const TextCodec write =
        forced ? *forced
               : TextCodec(writeEncoding(read, asciiWritesAs, ownVotes, otherVotes), read.legacy());
    if (!write.encode(entryText) || !write.encode(section)) return PlanResult::CannotHold;

    std::string text;
    if (const Target* target = exact ? &*exact : (fold ? &*fold : nullptr)) {
        if (target->value == value) return PlanResult::Unchanged;
        edit.begin = target->begin, edit.end = target->end;
        text = target->key + "=" + std::string(value);
    } else if (found) {
        edit.begin = edit.end = last->next;
        if (!last->hasBreak) text = kLineBreak;
        text += entryText + std::string(kLineBreak);
    } else {
        edit.begin = edit.end = fileEnd;
        if (fileEnd > read.markSize() && !endsInBreak) text = kLineBreak;
        text += "[" + std::string(section) + "]" + std::string(kLineBreak) + entryText +
                std::string(kLineBreak);
    }
    // A UTF-16 file cut inside a code unit: nothing added after it would read as text.
    if (read.wide() && edit.begin % 2 != 0) return PlanResult::CannotHold;
    auto bytes = write.encode(text);
    if (!bytes) return PlanResult::CannotHold;
    edit.bytes = std::move(*bytes);
    return PlanResult::Edit;
}

}  // namespace

PlanResult planEdit(platform::ByteSource& source, const TextCodec& read, const TextCodec& write,
                    std::string_view section, std::string_view key, std::string_view value,
                    KeyMatch match, Edit& edit) {
    return plan(source, read, &write, write.encoding(), section, key, value, match, {}, edit);
}

PlanResult planEdit(platform::ByteSource& source, const TextCodec& read, Encoding asciiWritesAs,
                    std::string_view section, std::string_view key, std::string_view value,
                    KeyMatch match, const platform::KnownNames& names, Edit& edit) {
    return plan(source, read, nullptr, asciiWritesAs, section, key, value, match, names, edit);
}

bool copyEdited(platform::ByteSource& source, const Edit& edit, ByteSink& sink) {
    std::string buffer(kFirstChunk, '\0');
    std::uint64_t offset = 0;
    bool inserted = false;
    for (;;) {
        const auto n = source.read(offset, buffer);
        if (!n) return false;
        if (*n == 0) break;
        std::string_view piece(buffer.data(), *n);
        const std::uint64_t pieceEnd = offset + *n;
        // The part before the edit, the new bytes once, then the part after it.
        if (offset < edit.begin) {
            const auto keep = static_cast<std::size_t>(std::min(pieceEnd, edit.begin) - offset);
            if (!sink.write(piece.substr(0, keep))) return false;
        }
        if (!inserted && pieceEnd >= edit.begin) {
            if (!sink.write(edit.bytes)) return false;
            inserted = true;
        }
        if (pieceEnd > edit.end) {
            const auto from = static_cast<std::size_t>(std::max(offset, edit.end) - offset);
            if (!sink.write(piece.substr(from))) return false;
        }
        offset = pieceEnd;
        if (*n == buffer.size()) buffer.resize(grown(buffer.size()));
    }
    if (offset < edit.end) return false;  // the file is shorter than when it was planned
    if (!inserted && !sink.write(edit.bytes)) return false;
    return true;
}

std::optional<std::string> lookup(std::string_view text, std::string_view section,
                                  std::string_view key) {
    const Latin1CodePage unused;
    platform::SpanSource source(text);
    const auto entries = readSection(source, TextCodec(Encoding::Utf8, unused), section);
    if (!entries) return std::nullopt;
    return valueOf(*entries, key, KeyMatch::AnyCase);
}

std::string withValue(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value, KeyMatch match) {
    const Latin1CodePage unused;
    const TextCodec codec(Encoding::Utf8, unused);
    platform::SpanSource source(text);
    Edit edit;
    if (planEdit(source, codec, codec, section, key, value, match, edit) != PlanResult::Edit) {
        return std::string(text);
    }
    StringSink sink;
    copyEdited(source, edit, sink);
    return sink.text;
}

}  // namespace melodane::ini
