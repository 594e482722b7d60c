// The files and the setting of this machine, as the checks of a launch's
// files see them (launch_files.h).
#pragma once

#include "host/modules/launch_files.h"

namespace vexa::host {

// Files read and looked for through the narrow Windows API, in the ANSI code
// page, as the launch names them.
FileAccess machineFileAccess();

// The host's machine, its folder, the system folder, the known DLLs and
// the ANSI code page of this process.
LaunchSetting machineLaunchSetting();

}  // namespace vexa::host
