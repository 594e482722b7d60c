#include "benchmarks/run-plugin/run_conditions.h"

#include "owners/module_export.h"
#include "stand-ins/log-library/log_file_variable.h"

#include <windows.h>

namespace vexa::benchmark {

namespace {

// Wine's ntdll exports its version; Windows' has no such export.
constexpr const char* systemLibraryName = "ntdll.dll";
constexpr const char* wineVersionExportName = "wine_get_version";
using WineVersionFunction = const char* (*)();

}  // namespace

std::string platformName() {
    // Always loaded into a process, so only looked up, not loaded.
    const HMODULE systemLibrary = GetModuleHandleA(systemLibraryName);
    const auto wineVersion =
        systemLibrary == nullptr ? nullptr : moduleFunction<WineVersionFunction>(systemLibrary, wineVersionExportName);
    if (wineVersion == nullptr) {
        return "Windows";
    }
    return std::string("Wine ") + wineVersion();
}

std::string logDestination() {
    using log_stand_in::logFileVariable;
    const std::string path = log_stand_in::logFilePath();
    if (path.empty()) {
        return std::string("OutputDebugStringA (") + logFileVariable + " unset)";
    }
    return "the file " + path + " (" + logFileVariable + ")";
}

}  // namespace vexa::benchmark
