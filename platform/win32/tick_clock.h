// The steady clock of the Windows program.
#pragma once

#include <windows.h>

#include "platform/clock.h"

namespace melodane::win32 {

class TickClock final : public platform::Clock {
public:
    long long nowMs() const override { return static_cast<long long>(GetTickCount64()); }
};

}  // namespace melodane::win32
