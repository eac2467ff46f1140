// The one crossing between the logic's UTF-8 and QString's UTF-16, at the Qt call: Qt's own
// conversions take a C string or a QByteArray, neither of which a string_view is.
#pragma once

#include <QString>
#include <string_view>

namespace melodane::linux_backend {

inline QString qt(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace melodane::linux_backend
