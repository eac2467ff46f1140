// The diagnostics log: one line for each failure the program survives, so that a report from
// the field can say why a song did not play. Off unless the user asked for it (MELODANE_LOG=1,
// read once by the backend at start).
#pragma once

#include <string>
#include <string_view>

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
    const auto hex = [&out](unsigned char byte) {
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xf];
    };
    const auto byteAt = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = byteAt(i);
        std::size_t length = 0;
        unsigned int min = 0;
        if (lead < 0x80) {
            length = 1;
        } else if (lead >= 0xc2 && lead < 0xe0) {
            length = 2;
            min = 0x80;
        } else if (lead >= 0xe0 && lead < 0xf0) {
            length = 3;
            min = 0x800;
        } else if (lead >= 0xf0 && lead < 0xf5) {
            length = 4;
            min = 0x10000;
        }
        unsigned int code = length <= 1 ? lead : lead & (0x3fu >> (length - 1));
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            valid = (byteAt(i + k) & 0xc0) == 0x80;
            code = (code << 6) | (byteAt(i + k) & 0x3f);
        }
        valid = valid && code >= min && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
        if (!valid) {
            hex(lead);
            ++i;
            continue;
        }
        if (code < 0x20 || (code >= 0x7f && code < 0xa0)) {
            for (std::size_t k = 0; k < length; ++k) hex(byteAt(i + k));
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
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
