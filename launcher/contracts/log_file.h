// Where the log library of this package writes, for the programs that read
// its lines back (the console host, a plugin writer's own tests). The maker's
// own log library keeps its lines elsewhere and knows nothing of this.
#pragma once

#include <windows.h>

#include <string>

namespace vexa {

// Names the file that the lines are appended to. Read at every call, so a
// process may point it elsewhere between calls; started processes inherit it.
// Unset, the lines go to OutputDebugStringA.
inline constexpr const char* LogFileVariable = "VEXA_LOG_FILE";

// Each line is appended whole and ends so.
inline constexpr const char* LogLineEnd = "\r\n";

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

}  // namespace vexa
