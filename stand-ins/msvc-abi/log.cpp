// Stand-in for the maker's log library as Visual Studio builds it: the
// members of launcher/contracts/log.h under MSVC's names, for the builds that
// import those names.
//
// It writes the same lines to the same file as the stand-in of
// stand-ins/log-library, but with the Win32 API and the system's msvcrt.dll
// alone: clang-cl builds it here without Visual Studio's C and C++ libraries,
// so no std::string, no exceptions and no static objects that need their
// runtime. msvcrt.dll gives it printf's expansion (_vscprintf, _vsnprintf),
// which the contract asks for and the Win32 API does not have whole.
//
// Each line is opened, locked, appended and closed in one call, so that lines
// of several threads and processes never interleave and a file deleted or
// renamed between calls is simply opened afresh.
#include "launcher/contracts/log.h"
#include "owners/unique_handle.h"

#include <windows.h>

#include <stdarg.h>
#include <stdio.h>

namespace {

// The variable and line end of launcher/contracts/log_file.h, which needs
// the C++ library and so is not included here.
constexpr const char* LogFileVariable = "VEXA_LOG_FILE";
constexpr const char LogLineEnd[] = "\r\n";
constexpr int LogLineEndLength = sizeof LogLineEnd - 1;
constexpr int PrefixCapacity = 128;

enum class Level { Message, Debug, Error };

const char* levelName(Level level) {
    switch (level) {
        case Level::Message: return "MESSAGE";
        case Level::Debug: return "DEBUG";
        case Level::Error: break;
    }
    return "ERROR";
}

// Memory from the process heap, freed on every way out.
class HeapText {
public:
    explicit HeapText(SIZE_T size) : text_(static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, size))) {}
    ~HeapText() {
        if (text_ != nullptr) {
            HeapFree(GetProcessHeap(), 0, text_);
        }
    }
    HeapText(const HeapText&) = delete;
    HeapText& operator=(const HeapText&) = delete;

    char* get() const { return text_; }

private:
    char* text_;
};

int writePrefix(char* prefix, Level level, long long source, unsigned int flags) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    const int length =
        _snprintf(prefix, PrefixCapacity, "%04u-%02u-%02u %02u:%02u:%02u.%03u pid %lu tid %lu %s %lld/%u ", now.wYear,
                  now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds, GetCurrentProcessId(),
                  GetCurrentThreadId(), levelName(level), source, flags);
    return length < 0 ? PrefixCapacity : length;
}

// The message's length once expanded, or -1 for a format that printf
// refuses, which is then written as it stands.
int expandedLength(const char* format, va_list arguments) {
    va_list counting;
    va_copy(counting, arguments);
    const int length = _vscprintf(format, counting);
    va_end(counting);
    return length;
}

// Locks the whole of a file for a scope, across the handles of every thread
// and process; the system drops the lock of a process that dies holding it.
class WholeFileLock {
public:
    explicit WholeFileLock(HANDLE file) : file_(file) {
        locked_ = LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &region_) != FALSE;
    }
    ~WholeFileLock() {
        if (locked_) {
            UnlockFileEx(file_, 0, MAXDWORD, MAXDWORD, &region_);
        }
    }
    WholeFileLock(const WholeFileLock&) = delete;
    WholeFileLock& operator=(const WholeFileLock&) = delete;

private:
    HANDLE file_;
    OVERLAPPED region_{};
    bool locked_ = false;
};

// Appends through a handle without plain write access, so that each write
// lands at the file's end; under the lock, since Wine finds the end and
// writes in two steps.
void appendLine(const char* path, const char* line, DWORD length) {
    const vexa::UniqueHandle file(CreateFileA(path, FILE_READ_DATA | FILE_APPEND_DATA,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return;
    }
    const WholeFileLock lock(file.get());
    DWORD written = 0;
    WriteFile(file.get(), line, length, &written, nullptr);
}

void emitLine(const char* line, DWORD length) {
    const DWORD pathSize = GetEnvironmentVariableA(LogFileVariable, nullptr, 0);
    if (pathSize == 0) {
        OutputDebugStringA(line);
        return;
    }
    const HeapText path(pathSize);
    if (path.get() == nullptr) {
        return;
    }
    const DWORD pathLength = GetEnvironmentVariableA(LogFileVariable, path.get(), pathSize);
    if (pathLength == 0 || pathLength >= pathSize) {
        return;
    }
    appendLine(path.get(), line, length);
}

void writeLine(Level level, long long source, unsigned int flags, const char* format, va_list arguments) {
    // Callers may still want their own last error after logging it.
    const DWORD lastError = GetLastError();
    char prefix[PrefixCapacity];
    const int prefixLength = writePrefix(prefix, level, source, flags);
    const char* text = format == nullptr ? "" : format;
    const int expanded = format == nullptr ? 0 : expandedLength(format, arguments);
    const int messageLength = expanded < 0 ? lstrlenA(text) : expanded;
    const int lineLength = prefixLength + messageLength + LogLineEndLength;
    const HeapText line(static_cast<SIZE_T>(lineLength) + 1);
    if (line.get() != nullptr) {
        CopyMemory(line.get(), prefix, prefixLength);
        if (expanded < 0) {
            CopyMemory(line.get() + prefixLength, text, messageLength);
        } else {
            _vsnprintf(line.get() + prefixLength, messageLength + 1, format, arguments);
        }
        CopyMemory(line.get() + prefixLength + messageLength, LogLineEnd, LogLineEndLength + 1);
        emitLine(line.get(), static_cast<DWORD>(lineLength));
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
