// The user's order of names through ICU, in the locale of LC_ALL, LC_COLLATE or LANG.
#pragma once

#include <memory>
#include <string>

#include "platform/collator.h"

struct UCollator;

namespace melodane::linux_backend {

class LinuxCollator final : public platform::Collator {
public:
    // The ICU locale the C library's collation variables name ("zh_CN.UTF-8" -> "zh_CN"): the
    // first of LC_ALL, LC_COLLATE and LANG that is set; "" (ICU's root order) for C or POSIX.
    static std::string userLocale();

    explicit LinuxCollator(const std::string& locale = userLocale());
    std::string sortKey(std::string_view utf8) const override;

private:
    struct Close {
        void operator()(UCollator* collator) const;
    };
    std::unique_ptr<UCollator, Close> collator_;
};

}  // namespace melodane::linux_backend
