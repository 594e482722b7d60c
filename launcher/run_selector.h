// Portable standard C++: this file includes no Windows header.
//
// The selector values a host passes to runPlugin: which of a plugin's
// registered run modes it accepts. The values are the public header's
// (run_plugin_arguments.h); these are the names the library uses.
#pragma once

#include "launcher/run_plugin_arguments.h"

namespace vexa::run_selector {

// The first registered mode, whichever it is.
inline constexpr int AnyMode = AnyRunMode;
// Only "InProcess".
inline constexpr int InProcessOnly = vexa::InProcessOnly;
// Only "OutProcess".
inline constexpr int OutProcessOnly = OutOfProcessOnly;
// In the calling process without looking at the run modes; the runtime
// process uses it to start the plugin it was asked for.
inline constexpr int ForceInProcess = ForcedInProcess;

}  // namespace vexa::run_selector
