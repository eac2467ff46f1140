#pragma once

namespace melodane::platform {

// A steady clock in milliseconds, for the few decisions that need real time (a double press,
// how long since the window last got to repaint). Only differences between readings mean
// anything.
class Clock {
public:
    virtual ~Clock() = default;
    virtual long long nowMs() const = 0;
};

}  // namespace melodane::platform
