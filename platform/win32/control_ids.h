// Child-window ids, menu command ids and the main window's class, also known to the test probe.
#pragma once

#include "window/names.h"

namespace melodane::win32 {

inline constexpr wchar_t kMainWindowClass[] = L"MelodaneMainWindow";

constexpr int controlId(Name name) { return 100 + static_cast<int>(name); }
constexpr int menuCommandId(Name name) { return 1000 + static_cast<int>(name); }
inline constexpr unsigned kTimerId = 1;

}  // namespace melodane::win32
