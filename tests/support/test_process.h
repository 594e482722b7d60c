// Starting a program that a test needs as a process of its own.
#pragma once

#include "owners/unique_handle.h"

#include <windows.h>

#include <string>

namespace vexa::test {

// Under Wine, CreateProcess fails with ERROR_INTERNAL_ERROR when the child
// ended with status 0 before Wine had finished starting it. No fault of the
// started program can cause that: under Wine a program that dies in its own
// start (a missing DLL, a DllMain that refuses, a static constructor that
// exits) is reported as started, with its exit code, because Wine's start is
// complete before the program's first code, that of its DLLs included, runs.
// It happens, rarely, while many processes start at once on a loaded machine;
// Windows does not fail that way. Such a start is tried again, a bounded
// number of times, so that a test fails on what the program does rather than
// on the test machine's load; any other failure, and a third such one, fails
// the test.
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
