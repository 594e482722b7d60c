#include "tests/launcher/process_usage.h"

#include <psapi.h>

#include <cstdint>

namespace vexa::test {
namespace {

// Handle values are multiples of 4 and are handed out from the lowest free
// one, so a process with a few hundred handles holds none near this bound.
constexpr std::uintptr_t HandleValueStep = 4;
constexpr std::uintptr_t HandleValueBound = 0x10000;

DWORD countOpenHandles() {
    DWORD count = 0;
    for (std::uintptr_t value = HandleValueStep; value < HandleValueBound; value += HandleValueStep) {
        DWORD flags = 0;
        // NOLINTNEXTLINE(performance-no-int-to-ptr): probing handle values is the point.
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
            ++count;
        }
    }
    return count;
}

}  // namespace

std::optional<ProcessUsage> currentProcessUsage() {
    ProcessUsage usage;
    if (!GetProcessHandleCount(GetCurrentProcess(), &usage.reportedHandles)) {
        return std::nullopt;
    }
    usage.openHandles = countOpenHandles();
    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                              sizeof memory)) {
        return std::nullopt;
    }
    usage.privateBytes = memory.PrivateUsage;
    usage.pagefileBytes = memory.PagefileUsage;
    return usage;
}

std::ostream& operator<<(std::ostream& stream, const ProcessUsage& usage) {
    return stream << usage.openHandles << " open handles (" << usage.reportedHandles << " reported), PrivateUsage "
                  << usage.privateBytes << " bytes, PagefileUsage " << usage.pagefileBytes << " bytes";
}

}  // namespace vexa::test
