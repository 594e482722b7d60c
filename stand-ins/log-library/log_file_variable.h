// Where the log library stand-in writes: the environment variable that names
// its file. Programs that read the log back (the host, the tests) share it.
#pragma once

#include <windows.h>

#include <string>

namespace vexa::log_stand_in {

// Read at every call, so a process may point it elsewhere between calls;
// started processes inherit it. Unset, the lines go to OutputDebugStringA.
inline constexpr const char* LogFileVariable = "VEXA_LOG_FILE";

// The file the variable names now, or empty when it is unset.
inline std::string logFilePath() {
    const DWORD size = GetEnvironmentVariableA(LogFileVariable, nullptr, 0);
    if (size == 0) {
        return {};
    }
    std::string path(size, '\0');
    const DWORD length = GetEnvironmentVariableA(LogFileVariable, &path[0], size);
    path.resize(length < size ? length : 0);
    return path;
}

}  // namespace vexa::log_stand_in
