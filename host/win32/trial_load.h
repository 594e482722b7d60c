// A trial of the load that runPlugin makes, in a child process of the
// library's architecture: the module is loaded with the launch's flags, from
// the host's current directory, and its factory looked up; nothing of the
// plugin is called. What files cannot tell (a DllMain that refuses, a DLL
// that lacks a function, an API set the system does not know, a factory
// forwarded elsewhere) the system answers here, and a crash of the child is
// one more answer.
#pragma once

#include "host/explain/explain_findings.h"

#include <string>
#include <vector>

namespace vexa::host {

// Loads `modulePath` in a child as the host's process would. With a
// `runtimePath`, as the runtime's process would: its imports loaded first,
// from its folder, which the module's imports are then looked for in too.
TrialFindings trialLoad(const std::string& modulePath, const std::string& runtimePath);

// The findings as explain prints them.
std::string describeTrialLoad(const TrialFindings& trial);

// Whether the arguments (without the program name) ask this program to be
// the child of a trial load.
bool isTrialLoadChild(const std::vector<std::string>& arguments);

// The child's side: its exit status is 0 unless the report cannot be written.
int runTrialLoadChild(const std::vector<std::string>& arguments);

}  // namespace vexa::host
