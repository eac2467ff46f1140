// The user's order of names, as Explorer and a sorted list view show them.
#pragma once

#include <string>

#include "platform/collator.h"

namespace melodane::win32 {

class Win32Collator final : public platform::Collator {
public:
    // A locale name such as "zh-CN"; none for the user's own locale.
    explicit Win32Collator(std::wstring locale = {}) : locale_(std::move(locale)) {}
    // The sort key of LCMapStringEx, in the order of CompareStringEx, without regard to case.
    std::string sortKey(std::string_view utf8) const override;

private:
    std::wstring locale_;
};

}  // namespace melodane::win32
