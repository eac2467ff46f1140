#pragma once

#include <string>
#include <vector>

namespace melodane::platform {

// The show check's window, "Melodane — 演出检查": a top-level window of its own listing one
// line per finding. Opening or changing it never takes the focus from another program (the
// slides); the user may close it at any time.
class ShowCheckWindow {
public:
    virtual ~ShowCheckWindow() = default;
    virtual bool isOpen() const = 0;
    // Opens it, or leaves it open, showing these lines; every line stays readable by the
    // platform's accessibility interface.
    virtual void show(const std::vector<std::string>& lines) = 0;
};

}  // namespace melodane::platform
