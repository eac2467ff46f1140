// Child-window ids, menu command ids and the main window's class, also known to the test probe.
#pragma once

#include "window/display_layout.h"
#include "window/names.h"

namespace melodane::win32 {

inline constexpr wchar_t kMainWindowClass[] = L"MelodaneMainWindow";

constexpr int controlId(Name name) { return 100 + static_cast<int>(name); }
constexpr int menuCommandId(Name name) { return 1000 + static_cast<int>(name); }
inline constexpr unsigned kTimerId = 1;

inline constexpr wchar_t kDisplayWindowClass[] = L"MelodaneDisplayWindow";
inline constexpr wchar_t kShowCheckWindowClass[] = L"MelodaneShowCheckWindow";
constexpr int displayControlId(DisplayPart part) { return 300 + static_cast<int>(part); }
// The meter's second bar, the loudness, below the peak's (displayControlId(Meter)), whose
// window text says both.
constexpr int kDisplayLoudnessId = 350;

}  // namespace melodane::win32
