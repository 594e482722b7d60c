// The host program's commands. Each returns the program's exit status
// (exit_status.h).
#pragma once

#include "host/command_line.h"
#include "host/win32/console_output.h"
#include "launcher/install_directory.h"

#include <string>

namespace vexa::host {

// The host's architecture, which the library and every in-process plugin
// must share: a process loads only modules of its own.
inline constexpr const char* HostArchitecture = sizeof(void*) == 8 ? "64-bit" : "32-bit";

// Where runPlugin finds the install directory, as the host names it.
inline std::string installDirectoryValueName() {
    return std::string("HKEY_LOCAL_MACHINE\\") + InstallDirectoryKey;
}

// Why no install directory could be read.
inline std::string missingInstallDirectoryReason() {
    return installDirectoryValueName() + " has no text value that is an absolute path (C:\\... or \\\\server\\...)" +
           " of at most " + std::to_string(InstallDirectoryBufferSize - 1) + " characters";
}

// Calls runPlugin of the library as a host does, and reports the result and
// the log lines of the call.
int runLaunchCommand(const HostCommand& command, const ConsoleOutput& out, const ConsoleOutput& err);

// Tells what the register lookup would make of the register, launching nothing.
int runExplainCommand(const HostCommand& command, const ConsoleOutput& out, const ConsoleOutput& err);

// Prints the host's version and the version resource of the library it loads.
int runVersionCommand(const ConsoleOutput& out, const ConsoleOutput& err);

}  // namespace vexa::host
