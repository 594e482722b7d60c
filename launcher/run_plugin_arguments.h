// Portable standard C++: this file includes no Windows header.
//
// The fixed values of runPlugin's selector and parameter, named for hosts.
// Installed beside plugin_launcher.h, which includes it. runPlugin takes
// plain ints, which these enumerators convert to:
//     runPlugin(7, vexa::InProcessOnly, vexa::NoParameter);
#pragma once

namespace vexa {

// Which of a plugin's registered run modes the host accepts. Any other value
// makes the lookup fail.
enum RunSelector : int {
    // The entry's first run mode, InProcess or OutProcess, whichever comes first.
    AnyRunMode = 0,
    // Only RunMode InProcess: the plugin runs in the calling process.
    InProcessOnly = 1,
    // Only RunMode OutProcess: the plugin runs in the product's runtime process.
    OutOfProcessOnly = 2,
    // In the calling process, whatever the run modes say; the runtime process
    // starts the plugin it was asked for with it.
    ForcedInProcess = 5176,
};

// The parameter that the plugin object is not given at all: its setParameter
// is not called.
enum PluginParameter : int {
    NoParameter = 0,
};

}  // namespace vexa
