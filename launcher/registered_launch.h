// What runPlugin does once it has the install directory, apart from the
// library that exports it, so that the product's runtime can run the same
// launch compiled into itself.
#pragma once

#include "launcher/plugin_register.h"

namespace vexa {

// The register a launch asks: the library's process-wide instance, or a
// runtime's own. Null when it cannot be had, which counts as a register that
// could not be read.
using PluginRegisterSource = PluginRegister* (*)();

// Looks `pluginNumber` up with `selector` in the register of
// `installDirectory` and starts the plugin in-process or out of process,
// with the log lines of runPlugin; see plugin_launcher.h for the arguments
// and the result. The register is fetched only now, after the caller has
// found the directory.
bool launchFromInstallDirectory(const char* installDirectory, int pluginNumber, int selector, int parameter,
                                PluginRegisterSource pluginRegister);

}  // namespace vexa
