// The diagnostics log: one line for each failure the program survives, so that a report from
// the field can say why a song did not play. Off unless the user asked for it (MELODANE_LOG=1,
// read once by the backend at start).
#pragma once

#include <string>
#include <string_view>

#include "text/utf8.h"

namespace melodane::platform {

class Log {
public:
    virtual ~Log() = default;
    virtual bool enabled() const = 0;
    // One finished line (logLine's), without its end of line.
    virtual void writeLine(const std::string& line) = 0;
};

// A line of the log may reach a terminal: no byte of a file name may act on it. C0 and C1
// controls, DEL and bytes that are no UTF-8 are written as \xNN (a C1 control as its two
// bytes), a backslash as it is.
inline std::string escapedForLog(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    const auto byteAt = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto hex = [&out](unsigned char byte) {
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xf];
    };
    for (std::size_t i = 0; i < text.size();) {
        Utf8Decoder decoder;
        std::size_t next = i;
        Utf8Decoder::Step step = Utf8Decoder::Step::More;
        while (step == Utf8Decoder::Step::More && next < text.size()) {
            step = decoder.feed(byteAt(next++));
        }
        if (step != Utf8Decoder::Step::CodePoint) {
            hex(byteAt(i++));  // the bytes after it are read again as a start
            continue;
        }
        const char32_t code = decoder.codePoint();
        if (code < 0x20 || (code >= 0x7f && code < 0xa0)) {
            for (std::size_t k = i; k < next; ++k) hex(byteAt(k));
        } else {
            out.append(text.substr(i, next - i));
        }
        i = next;
    }
    return out;
}

// "melodane: what: name: reason"; an empty name or reason is left out.
inline std::string logLine(std::string_view what, std::string_view name, std::string_view reason) {
    std::string line = "melodane: ";
    line += what;
    if (!name.empty()) line += ": " + escapedForLog(name);
    if (!reason.empty()) line += ": " + escapedForLog(reason);
    return line;
}

// The log's one call at a point of failure: nothing is built while the log is off.
inline void logFailure(Log& log, std::string_view what, std::string_view name,
                       std::string_view reason = {}) {
    if (log.enabled()) log.writeLine(logLine(what, name, reason));
}

// Only "1" turns the log on: an unset variable, "0" or "yes" leave it off.
inline bool logWanted(const char* value) {
    return value != nullptr && std::string_view(value) == "1";
}

}  // namespace melodane::platform
