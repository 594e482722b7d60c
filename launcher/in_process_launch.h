// Running a plugin inside the calling process.
#pragma once

#include "launcher/run_plugin_arguments.h"

#include <string>

namespace vexa {

// Loads the module at `modulePath`, creates the plugin object with the
// module's factory, hands it `parameter` unless that is NoParameter (no parameter at all), then
// calls init and run on this thread. True when both succeeded; otherwise
// false after one error line. The module stays loaded and the object alive
// on every way out: the plugin lives on in the host's process.
bool loadInProc(const std::string& modulePath, int parameter);

}  // namespace vexa
