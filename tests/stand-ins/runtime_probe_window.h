// What the window-keeping runtime probe and its test agree on: the probe's
// windows, found by class and title from the test's process, and the message
// that each answers only while a thread handles its messages.
#pragma once

#include <windows.h>

namespace vexa::test {

inline constexpr const char* ProbeWindowClass = "VexaRuntimeProbeWindow";
// Closed by the test in this order.
inline constexpr const char* ProbeWindowTitles[] = {"RuntimeProbe first", "RuntimeProbe second"};
inline constexpr UINT ProbeAskMessage = WM_APP + 1;
// Not a value that a window procedure answers by default (0), nor a handle.
inline constexpr LRESULT ProbeAnswer = 0x56584131;

}  // namespace vexa::test
