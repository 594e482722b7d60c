// What a launch keeps while it runs, named by the host's process id: the
// scratch key of --install-dir and the temporary log file. A host that is
// killed mid-launch (a plugin's crash or ExitProcess, Ctrl-C, a kill) leaves
// both behind, so each launch first removes those whose host has ended.
#pragma once

#include <string>

namespace vexa::host {

// Under HKEY_CURRENT_USER, which every user may write.
inline constexpr const char* ScratchParentKey = "Software\\VexaHost";
// A scratch key is named "Override-<pid>-<tick>".
inline constexpr const char* ScratchKeyPrefix = "Override-";
// A log file of the temporary folder is named "VexaHost-<pid>.log".
inline constexpr const char* HostLogPrefix = "VexaHost-";
inline constexpr const char* HostLogSuffix = ".log";

// This process's scratch key, under ScratchParentKey.
std::string ownScratchKeyName();

// The temporary folder with its final backslash; empty when unknown.
std::string temporaryFolder();

// Deletes the scratch keys and temporary log files of hosts that no longer
// run. A number that a running process carries is left alone unless that
// process started after the leftover was last written (it only took the
// number over); what cannot be told is left as well.
void removeLeftoversOfEndedHosts();

}  // namespace vexa::host
