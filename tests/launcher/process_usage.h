// What the running process holds, as the platform counts it: for tests that
// launch many times and check that nothing is left behind.
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <ostream>

namespace vexa::test {

struct ProcessUsage {
    // As GetProcessHandleCount reports it; Wine 8 answers 0 whatever the process holds.
    DWORD reportedHandles = 0;
    // The handle values below a bound that name an open handle: the count
    // on every platform, Wine included.
    DWORD openHandles = 0;
    // As GetProcessMemoryInfo reports them. Wine 8 answers 0 for the first
    // and the process's resident anonymous memory (and its swap) for the second.
    std::size_t privateBytes = 0;
    std::size_t pagefileBytes = 0;
};

// Empty when the platform does not answer.
std::optional<ProcessUsage> currentProcessUsage();

std::ostream& operator<<(std::ostream& stream, const ProcessUsage& usage);

}  // namespace vexa::test
