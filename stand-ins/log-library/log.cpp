// Stand-in for the maker's log library.
//
// Each call becomes one line: local time, process and thread id, level, the
// two caller values, and the expanded message bytes unchanged. The line goes
// to the file named by VEXA_LOG_FILE, or to OutputDebugStringA when that is
// unset. A line is written in one piece, appended under a lock on the file,
// so lines of several threads and processes never interleave.
#include "launcher/contracts/log.h"
#include "launcher/contracts/log_file.h"
#include "owners/unique_handle.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

using vexa::logFilePath;
using vexa::LogLineEnd;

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

// Holds an SRW lock exclusively for a scope, so that no way out leaves it held.
class ExclusiveHold {
public:
    explicit ExclusiveHold(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
    ~ExclusiveHold() { ReleaseSRWLockExclusive(&lock_); }
    ExclusiveHold(const ExclusiveHold&) = delete;
    ExclusiveHold& operator=(const ExclusiveHold&) = delete;

private:
    SRWLOCK& lock_;
};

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

// The file that this process's lines go to, kept open from one line to the
// next: opening it was most of what a line cost. The handle appends (it has
// no plain write access), which on Windows makes each WriteFile land whole at
// the file's end of the moment; Wine finds the end and writes in two steps,
// so each line is also written under a lock on the whole file, which keeps
// the writers of other processes apart there.
class KeptLogFile {
public:
    // One lock per process around the handle, so that a thread never writes
    // through a handle that another one is replacing.
    void append(const std::string& path, const std::string& line) {
        const ExclusiveHold hold(guard_);
        if (!holds(path)) {
            open(path);
        }
        if (file_ && !writeWhole(line)) {
            // A file that took a line only in part (a full disk) is tried
            // afresh with the next one.
            file_.reset();
        }
    }

    // Once the variable is unset the file is the program's again: under Wine
    // one that it deletes would otherwise stay until this process ends.
    void letGo() {
        const ExclusiveHold hold(guard_);
        file_.reset();
    }

private:
    // Still the file the variable names: the same name, and not deleted since
    // it was opened. Windows reports a deleted file as delete-pending or as
    // left without a name; Wine reports neither and keeps a deleted file under
    // its name for as long as a handle holds it, so there only a new name
    // starts a new file.
    bool holds(const std::string& path) const {
        if (!file_ || path != path_) {
            return false;
        }
        FILE_STANDARD_INFO state{};
        if (!GetFileInformationByHandleEx(file_.get(), FileStandardInfo, &state, sizeof state)) {
            return false;
        }
        return !state.DeletePending && state.NumberOfLinks != 0;
    }

    void open(const std::string& path) {
        // Closed first, so that a file deleted while held is gone before its
        // name is opened again.
        file_.reset();
        path_ = path;
        // Read access only because a lock demands it.
        file_.reset(CreateFileA(path.c_str(), FILE_READ_DATA | FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    }

    // Should the lock fail (a file system without locks), the line is still
    // written: Windows appends it whole all the same.
    bool writeWhole(const std::string& line) const {
        const WholeFileLock lock(file_.get());
        DWORD written = 0;
        return WriteFile(file_.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
               written == line.size();
    }

    SRWLOCK guard_ = SRWLOCK_INIT;
    std::string path_;
    vexa::UniqueHandle file_;
};

// The kept file is known by its full name: a relative one names another file
// once the current directory changes, as it would for a file opened afresh.
// A name the system cannot complete is opened as it stands.
std::string fullPathOf(const std::string& path) {
    const DWORD size = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        return path;
    }
    std::string full(size, '\0');
    const DWORD length = GetFullPathNameA(path.c_str(), size, &full[0], nullptr);
    if (length == 0 || length >= size) {
        return path;
    }
    full.resize(length);
    return full;
}

KeptLogFile& keptLogFile() {
    static KeptLogFile file;
    return file;
}

void writeLine(Level level, long long source, unsigned int flags, const char* format, va_list arguments) {
    // Callers may still want their own last error after logging it.
    const DWORD lastError = GetLastError();
    try {
        const std::string line = linePrefix(level, source, flags) + expand(format, arguments) + LogLineEnd;
        const std::string path = logFilePath();
        if (path.empty()) {
            keptLogFile().letGo();
            OutputDebugStringA(line.c_str());
        } else {
            keptLogFile().append(fullPathOf(path), line);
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
