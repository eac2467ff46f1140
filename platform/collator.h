#pragma once

#include <string>
#include <string_view>

namespace melodane::platform {

// The user's order of texts, as the system's file manager and its sorted lists show them.
class Collator {
public:
    virtual ~Collator() = default;
    // A key whose byte order (unsigned, a prefix first) is the order of the texts in the user's
    // locale, without regard to case: equal keys for texts that the locale sees as equal. Text
    // that is not valid UTF-8 still gets a key.
    virtual std::string sortKey(std::string_view utf8) const = 0;
};

}  // namespace melodane::platform
