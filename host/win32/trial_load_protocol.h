// What the trial load's child process and explain agree on: the internal
// command that makes VexaHost.exe the child, and the report it writes, one
// record a line, its fields separated by tabs. The child writes each step
// before it takes it, so a report that ends in a step names the step that
// ended the child.
#pragma once

namespace vexa::host::trial_load {

// VexaHost.exe trial-load-child REPORT MODULE [RUNTIME]: loads MODULE as
// runPlugin does, in the process of RUNTIME's imports when one is named.
inline constexpr const char* ChildCommand = "trial-load-child";

// step <what>: about to load or look up <what>.
inline constexpr const char* Step = "step";
// load-failed <error>: LoadLibraryExA of the module failed.
inline constexpr const char* LoadFailed = "load-failed";
// loaded <path>: the module loaded from <path>.
inline constexpr const char* Loaded = "loaded";
// factory-missing <error> / factory-found.
inline constexpr const char* FactoryMissing = "factory-missing";
inline constexpr const char* FactoryFound = "factory-found";
// import-failed <importer> <dll> <error> [<path>]: the DLL, loaded as the
// loader loads it for its importer, failed; <path> when found as a file.
inline constexpr const char* ImportFailed = "import-failed";
// function-missing <importer> <dll> <function>: the DLL loads but lacks it.
inline constexpr const char* FunctionMissing = "function-missing";
// delay-found <dll> <path> / delay-missing <dll> <error>: where the
// delay-load helper's LoadLibraryA finds a delay-loaded DLL.
inline constexpr const char* DelayFound = "delay-found";
inline constexpr const char* DelayMissing = "delay-missing";
// crash <description>: an exception nobody handled ended the child.
inline constexpr const char* Crash = "crash";
// end: the child got through every step.
inline constexpr const char* End = "end";

// The child's exit status when an exception ended it.
inline constexpr unsigned int ChildCrashed = 0x7E57;

}  // namespace vexa::host::trial_load
