#include "platform/ini/ini_text.h"

#include <cstddef>
#include <vector>

namespace melodane::ini {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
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

struct Line {
    std::size_t begin;  // first byte of the line
    std::size_t end;    // one past its last byte before the line break
    std::size_t next;   // first byte of the following line
    std::string_view body;
};

std::vector<Line> splitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        std::size_t next;
        if (end == std::string_view::npos) {
            end = text.size();
            next = end;
        } else {
            next = end + 1;
            if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
        }
        lines.push_back({pos, end, next, text.substr(pos, end - pos)});
        pos = next;
    }
    return lines;
}

// The section name of a header line, or nothing for other lines.
std::optional<std::string_view> sectionOf(std::string_view line) {
    const std::string_view t = trim(line);
    if (t.empty() || t.front() != '[') return std::nullopt;
    const std::size_t close = t.find(']');
    return trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
}

std::string_view keyOf(std::string_view line) {
    const std::size_t eq = line.find('=');
    return trim(eq == std::string_view::npos ? line : line.substr(0, eq));
}

struct Place {
    std::optional<std::size_t> header;     // index of the section's header line
    std::optional<std::size_t> entry;      // index of the key's line
    std::optional<std::size_t> lastEntry;  // index of the section's last non-blank line
};

Place find(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
    Place place;
    const std::string_view wantSection = trim(section);
    const std::string_view wantKey = trim(key);
    bool inside = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (const auto name = sectionOf(lines[i].body)) {
            if (inside) break;  // only the first section of that name counts
            inside = equalsIgnoringCase(*name, wantSection);
            if (inside) place.header = i, place.lastEntry = i;
            continue;
        }
        if (!inside || trim(lines[i].body).empty()) continue;
        place.lastEntry = i;
        if (!place.entry && equalsIgnoringCase(keyOf(lines[i].body), wantKey)) place.entry = i;
    }
    return place;
}

}  // namespace

bool isStorableKey(std::string_view key) {
    if (key.empty() || key.front() == '[') return false;
    if (isBlank(key.front()) || isBlank(key.back())) return false;
    return key.find_first_of("=\r\n") == std::string_view::npos;
}

std::optional<std::string> lookup(std::string_view text, std::string_view section,
                                  std::string_view key) {
    // One pass without building the line table: the mode load looks up every song this way.
    const std::string_view wantSection = trim(section);
    const std::string_view wantKey = trim(key);
    bool inside = false;
    bool seenSection = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view body = text.substr(pos, end - pos);
        pos = end + 1;
        if (const auto name = sectionOf(body)) {
            if (seenSection) break;  // only the first section of that name counts
            inside = equalsIgnoringCase(*name, wantSection);
            seenSection = inside;
            continue;
        }
        if (!inside || !equalsIgnoringCase(keyOf(body), wantKey) || trim(body).empty()) continue;
        const std::size_t eq = body.find('=');
        if (eq == std::string_view::npos) return std::string();
        return std::string(trim(body.substr(eq + 1)));
    }
    return std::nullopt;
}

std::string withValue(std::string_view text, std::string_view section, std::string_view key,
                      std::string_view value) {
    const auto lines = splitLines(text);
    const Place place = find(lines, section, key);
    std::string out;
    if (place.entry) {
        const Line& line = lines[*place.entry];
        out.append(text.substr(0, line.begin));
        out.append(keyOf(line.body));
        out.push_back('=');
        out.append(value);
        out.append(text.substr(line.end));
        return out;
    }
    const std::string entry = std::string(trim(key)) + "=" + std::string(value) + "\r\n";
    if (place.lastEntry) {
        const Line& after = lines[*place.lastEntry];
        out.append(text.substr(0, after.next));
        // The last line of the file may lack its line break.
        if (after.next == after.end) out.append("\r\n");
        out.append(entry);
        out.append(text.substr(after.next));
        return out;
    }
    out.append(text);
    if (!out.empty() && out.back() != '\n' && out.back() != '\r') out.append("\r\n");
    out.append("[");
    out.append(trim(section));
    out.append("]\r\n");
    out.append(entry);
    return out;
}

}  // namespace melodane::ini
