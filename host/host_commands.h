// The host program's two commands. Each returns the program's exit status
// (exit_status.h).
#pragma once

#include "host/command_line.h"
#include "host/console_output.h"

namespace vexa::host {

// Calls runPlugin of the library as a host does, and reports the result and
// the log lines of the call.
int runLaunchCommand(const HostCommand& command, const ConsoleOutput& out, const ConsoleOutput& err);

// Tells what the register lookup would make of the register, launching nothing.
int runExplainCommand(const HostCommand& command, const ConsoleOutput& out, const ConsoleOutput& err);

}  // namespace vexa::host
