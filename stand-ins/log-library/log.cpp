// Stand-in for the maker's log library.
//
// Each call becomes one line: local time, process and thread id, level, the
// two caller values, and the expanded message bytes unchanged. The line goes
// to the file named by VEXA_LOG_FILE, or to OutputDebugStringA when that is
// unset. A line is written in one piece under a lock on the file, so lines
// of several threads and processes never interleave.
#include "launcher/contracts/log.h"
#include "owners/unique_handle.h"
#include "stand-ins/log-library/log_file_variable.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

using vexa::log_stand_in::logFilePath;
constexpr const char* LineEnd = "\r\n";

enum class Level { Message, Debug, Error };

const char* levelName(Level level) {
    switch (level) {
        case Level::Message: return "MESSAGE";
        case Level::Debug: return "DEBUG";
        case Level::Error: break;
    }
    return "ERROR";
}

// Sized by a first, counting pass, so no message is cut or overruns.
std::string expand(const char* format, va_list arguments) {
    if (format == nullptr) {
        return {};
    }
    va_list counting;
    va_copy(counting, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, counting);
    va_end(counting);
    if (length < 0) {
        return format;
    }
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), format, arguments);
    text.pop_back();
    return text;
}

std::string linePrefix(Level level, long long source, unsigned int flags) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char prefix[128];
    std::snprintf(prefix, sizeof prefix, "%04u-%02u-%02u %02u:%02u:%02u.%03u pid %lu tid %lu %s %lld/%u ", now.wYear,
                  now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds, GetCurrentProcessId(),
                  GetCurrentThreadId(), levelName(level), source, flags);
    return prefix;
}

// Releases a whole-file lock taken with LockFileEx.
class FileLock {
public:
    explicit FileLock(HANDLE file) : file_(file) {
        locked_ = LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &region_) != FALSE;
    }
    ~FileLock() {
        if (locked_) {
            UnlockFileEx(file_, 0, MAXDWORD, MAXDWORD, &region_);
        }
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    explicit operator bool() const { return locked_; }

private:
    HANDLE file_;
    OVERLAPPED region_{};
    bool locked_ = false;
};

void appendToFile(const std::string& path, const std::string& line) {
    const vexa::UniqueHandle file(CreateFileA(path.c_str(), GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return;
    }
    // Append-only access alone does not keep concurrent writers apart on
    // every system (Wine finds the end and writes in two steps), so the
    // whole file is locked from finding its end to the end of the write.
    // The lock holds across the handles of all threads and processes.
    const FileLock lock(file.get());
    if (!lock) {
        return;
    }
    LARGE_INTEGER end{};
    if (!SetFilePointerEx(file.get(), end, nullptr, FILE_END)) {
        return;
    }
    DWORD written = 0;
    WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void writeLine(Level level, long long source, unsigned int flags, const char* format, va_list arguments) {
    // Callers may still want their own last error after logging it.
    const DWORD lastError = GetLastError();
    try {
        const std::string line = linePrefix(level, source, flags) + expand(format, arguments) + LineEnd;
        const std::string path = logFilePath();
        if (path.empty()) {
            OutputDebugStringA(line.c_str());
        } else {
            appendToFile(path, line);
        }
    } catch (...) {
        // A line that cannot be made is dropped; logging never fails its caller.
    }
    SetLastError(lastError);
}

}  // namespace

void Log::writeMessage(long long source, unsigned int flags, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    writeLine(Level::Message, source, flags, format, arguments);
    va_end(arguments);
}

void Log::writeDebug(long long source, unsigned int flags, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    writeLine(Level::Debug, source, flags, format, arguments);
    va_end(arguments);
}

void Log::writeError(long long source, unsigned int flags, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    writeLine(Level::Error, source, flags, format, arguments);
    va_end(arguments);
}
