// Portable standard C++: this file includes no Windows header.
//
// The selector values a host passes to runPlugin: which of a plugin's
// registered run modes it accepts.
#pragma once

namespace vexa::run_selector {

// The first registered mode, whichever it is.
inline constexpr int anyMode = 0;
// Only "InProcess".
inline constexpr int inProcessOnly = 1;
// Only "OutProcess".
inline constexpr int outProcessOnly = 2;
// In the calling process without looking at the run modes; the runtime
// process uses it to start the plugin it was asked for.
inline constexpr int forceInProcess = 5176;

}  // namespace vexa::run_selector
