// Which present output a name from the settings file stands for, one rule for the engine and
// the status line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/case_fold.h"

namespace melodane::platform {

// The shown name of the output `wanted` stands for: the one shown so, else one shown so without
// regard to case ("hall speakers"), else the one the system itself names so (`ids`, in the
// order of `shown`; the Pulse sink "hallsink", a WASAPI device id), also without regard to
// case. "" for an empty name or one that stands for no output present.
inline std::string findOutput(std::string_view wanted, const std::vector<std::string>& shown,
                              const std::vector<std::string>& ids) {
    if (wanted.empty()) return {};
    for (const auto& name : shown) {
        if (name == wanted) return name;
    }
    for (const auto& name : shown) {
        if (sameIgnoringCase(name, wanted)) return name;
    }
    for (const bool anyCase : {false, true}) {
        for (std::size_t i = 0; i < ids.size() && i < shown.size(); ++i) {
            if (ids[i] == wanted || (anyCase && sameIgnoringCase(ids[i], wanted))) return shown[i];
        }
    }
    return {};
}

}  // namespace melodane::platform
