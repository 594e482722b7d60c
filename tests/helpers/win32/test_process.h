// Starting a program that a test needs as a process of its own.
#pragma once

#include "owners/unique_handle.h"

#include <windows.h>

#include <string>

namespace vexa::test {

// Both handles of the started process; empty when it could not be started,
// and GetLastError() then says why. A start is made once: any failure fails
// the test. (Wine's one failure that was not the program's, for 64-bit
// starts, cannot happen under cmake/wine-run.sh; its comment says why.)
inline StartedProcess startTestProcess(const std::string& program, const std::string& commandLine, BOOL inheritHandles,
                                       STARTUPINFOA& startup) {
    // CreateProcessA may write to the command line.
    std::string writableCommandLine = commandLine;
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(program.c_str(), &writableCommandLine[0], nullptr, nullptr, inheritHandles, 0, nullptr, nullptr,
                        &startup, &started)) {
        return StartedProcess();
    }
    return StartedProcess(started);
}

}  // namespace vexa::test
