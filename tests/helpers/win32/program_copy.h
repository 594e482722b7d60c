// Starting a copy of the running test program, for tests that need a second
// process: the copy runs only the tests that `filter` names, with one
// variable added to the environment it inherits.
#pragma once

#include "owners/unique_handle.h"
#include "support/win32/program_folder.h"
#include "tests/helpers/win32/test_process.h"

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
    const std::string commandLine = "\"" + program + "\" --gtest_brief=1 --gtest_filter=" + filter;
    SetEnvironmentVariableA(variable, value.c_str());
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    StartedProcess started = startTestProcess(program, commandLine, FALSE, startup);
    const DWORD startError = GetLastError();
    SetEnvironmentVariableA(variable, nullptr);
    // The caller may want to report why the copy did not start.
    SetLastError(startError);
    return std::move(started.process);
}

}  // namespace vexa::test
