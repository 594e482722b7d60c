// Where the log library of this package writes, for the programs that read
// its lines back (the console host, a plugin writer's own tests). The maker's
// own log library keeps its lines elsewhere and knows nothing of this.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

namespace vexa {

// Names the file that the lines are appended to. Read at every call, so a
// process may point it elsewhere between calls; started processes inherit it.
// Unset, the lines go to OutputDebugStringA.
inline constexpr const char* LogFileVariable = "VEXA_LOG_FILE";

// Each line is appended whole and ends so.
inline constexpr const char* LogLineEnd = "\r\n";

namespace log_file_detail {

inline constexpr const wchar_t* WideLogFileVariable = L"VEXA_LOG_FILE";
// A variable that grows again between every size read and its read is
// given up after this many tries, rather than read for ever.
inline constexpr int ReadAttempts = 8;

// The variable as UTF-16, or empty when it is unset or empty.
inline std::wstring wideLogFilePath() {
    std::wstring value;
    DWORD size = GetEnvironmentVariableW(WideLogFileVariable, nullptr, 0);
    for (int attempt = 0; attempt < ReadAttempts && size != 0; ++attempt) {
        value.assign(size, L'\0');
        const DWORD length = GetEnvironmentVariableW(WideLogFileVariable, &value[0], size);
        if (length < size) {
            value.resize(length);
            return value;
        }
        // It grew since its size was read: the answer is the size it needs now.
        size = length;
    }
    return {};
}

}  // namespace log_file_detail

// The file the variable names now, in the ANSI code page, or empty when it
// is unset. Read as UTF-16 and converted here, with the length the
// conversion wrote: the narrow read's counts are not bytes everywhere (Wine
// counts UTF-16 units and ends a GBK name after that many bytes, 日志.txt
// becoming 日志.t).
inline std::string logFilePath() {
    const std::wstring wide = log_file_detail::wideLogFilePath();
    if (wide.empty()) {
        return {};
    }
    const int wideLength = static_cast<int>(wide.size());
    const int byteCount = WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (byteCount <= 0) {
        return {};
    }
    std::string path(static_cast<std::size_t>(byteCount), '\0');
    const int written = WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, &path[0], byteCount, nullptr, nullptr);
    path.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return path;
}

}  // namespace vexa
