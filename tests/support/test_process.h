// Starting a program that a test needs as a process of its own.
#pragma once

#include "owners/unique_handle.h"

#include <windows.h>

#include <string>

namespace vexa::test {

// Wine reports a child that ended before its start was complete, before any
// of the program's own code ran, as ERROR_INTERNAL_ERROR. It happens, rarely,
// while many processes start at once; Windows does not fail that way. Such a
// start is tried again, a bounded number of times, so that a test fails on
// what the program does rather than on the test machine's load.
constexpr int TestProcessStartAttempts = 3;
constexpr DWORD TestProcessRestartPauseMs = 100;

// Both handles of the started process; empty when it could not be started,
// and GetLastError() then says why.
inline StartedProcess startTestProcess(const std::string& program, const std::string& commandLine, BOOL inheritHandles,
                                       STARTUPINFOA& startup) {
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 1; attempt <= TestProcessStartAttempts; ++attempt) {
        // CreateProcessA may write to the command line, so each attempt has its own copy.
        std::string writableCommandLine = commandLine;
        PROCESS_INFORMATION started{};
        if (CreateProcessA(program.c_str(), &writableCommandLine[0], nullptr, nullptr, inheritHandles, 0, nullptr,
                           nullptr, &startup, &started)) {
            return StartedProcess(started);
        }
        error = GetLastError();
        if (error != ERROR_INTERNAL_ERROR || attempt == TestProcessStartAttempts) {
            break;
        }
        Sleep(TestProcessRestartPauseMs);
    }
    SetLastError(error);
    return StartedProcess();
}

}  // namespace vexa::test
