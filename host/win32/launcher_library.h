// The library a launch calls, loaded from the host's own folder by its full
// path, as a host that ships the library beside itself loads it.
#pragma once

#include "owners/unique_handle.h"

#include <string>

namespace vexa::host {

inline constexpr const char* LauncherLibraryName = "VexaPluginLauncher.dll";

// The file of a loaded module, or of this program for none; empty when its
// path does not fit MAX_PATH.
std::string modulePath(HMODULE module);

// The folder of this program, without a trailing backslash; empty when its
// path does not fit MAX_PATH.
std::string hostFolder();

// The library beside this program: the only one the host loads.
std::string launcherLibraryPath();

// Loads launcherLibraryPath(). A bare name would be searched for, and with no
// library beside the host, one in the current directory would be taken. The
// library's own imports (the log and lock libraries) come from its folder
// and the system folders only, never from the current directory or PATH.
// Empty on failure, with GetLastError() telling why.
LoadedModule loadLauncherLibrary();

// Why the library could not be loaded, for the error output.
std::string launcherLoadFailure(unsigned long error);

}  // namespace vexa::host
