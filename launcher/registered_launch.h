// What runPlugin does once it has the install directory, apart from the
// library that exports it, so that the product's runtime can run the same
// launch compiled into itself.
#pragma once

#include "launcher/plugin_register.h"

namespace vexa {

// Asks `pluginRegister` (the library's process-wide instance, or a
// runtime's own) for `pluginNumber` with `selector` in the register of
// `installDirectory` and starts the plugin in-process or out of process,
// with the log lines of runPlugin; see plugin_launcher.h for the arguments
// and the result. A null register, one that could not be had, counts as a
// register that could not be read.
bool launchFromInstallDirectory(const char* installDirectory, int pluginNumber, int selector, int parameter,
                                const PluginRegister* pluginRegister);

}  // namespace vexa
