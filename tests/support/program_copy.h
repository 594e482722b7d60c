// Starting a copy of the running test program, for tests that need a second
// process: the copy runs only the tests that `filter` names, with one
// variable added to the environment it inherits.
#pragma once

#include "owners/unique_handle.h"
#include "support/win32/program_folder.h"

#include <windows.h>

#include <string>
#include <utility>

namespace vexa::test {

// The copy's process handle; empty when it could not be started.
inline UniqueHandle startProgramCopy(const std::string& filter, const char* variable, const std::string& value) {
    const std::string program = support::programPath();
    if (program.empty()) {
        return UniqueHandle();
    }
    std::string commandLine = "\"" + program + "\" --gtest_brief=1 --gtest_filter=" + filter;
    SetEnvironmentVariableA(variable, value.c_str());
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    const BOOL created = CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                        &startup, &started);
    const DWORD startError = GetLastError();
    SetEnvironmentVariableA(variable, nullptr);
    if (!created) {
        // The caller may want to report why.
        SetLastError(startError);
        return UniqueHandle();
    }
    StartedProcess owned(started);
    return std::move(owned.process);
}

}  // namespace vexa::test
