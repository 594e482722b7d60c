// Starting the product's runtime executable for one plugin.
#pragma once

#include "launcher/contracts/runtime.h"
#include "owners/unique_handle.h"

#include <windows.h>

namespace vexa {

// The command line is assembled in a buffer of this many bytes.
inline constexpr int RuntimeCommandLineSize = 2000;

struct RuntimeStart {
    // Empty when the process could not be started. The thread handle is not
    // kept: nothing here needs it.
    UniqueHandle process;
    DWORD processId = 0;
    // The platform's reason when the start failed.
    DWORD errorCode = ERROR_SUCCESS;
};

// Starts `installDirectory`\VexaRunTime.exe, named explicitly as the program,
// with the command line `installDirectory`\VexaRunTime.exe <pluginNumber>:
// hidden, inheriting no handle, with this process's environment and current
// directory.
RuntimeStart startRuntime(const char* installDirectory, int pluginNumber);

}  // namespace vexa
