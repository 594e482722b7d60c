// Stand-in for the maker's log library.
//
// Each call becomes one line: local time, process and thread id, level, the
// two caller values, and the expanded message bytes unchanged. The line goes
// to the file named by VEXA_LOG_FILE, or to OutputDebugStringA when that is
// unset or cannot be written (which is said once). A line is written in one
// piece, appended under the file's lock, so lines of several threads and
// processes never interleave; a writer stopped while it holds the lock holds
// up the others for a bounded wait, not for ever.
#include "launcher/contracts/log.h"
#include "launcher/contracts/log_file.h"
#include "owners/unique_handle.h"
#include "stand-ins/log-library/log_file_lock.h"
#include "stand-ins/log-library/log_file_tail.h"

#include <windows.h>

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>

namespace {

using vexa::logFilePath;
using vexa::LogLineEnd;
using vexa::log_file_lock::LineLock;
constexpr DWORD LockWaitBoundMs = vexa::log_file_lock::WaitBoundMs;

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

void tellTheDebugger(const std::string& text) {
    OutputDebugStringA(text.c_str());
}

// The file that this process's lines go to, kept open from one line to the
// next: opening it was most of what a line cost. The handle appends (it has
// no plain write access), which on Windows makes each WriteFile land whole at
// the file's end of the moment; Wine finds the end and writes in two steps,
// so each line is also written under the file's lock (log_file_lock.h), which
// keeps the writers of other processes apart there.
class KeptLogFile {
public:
    // One lock per process around the handle, so that a thread never writes
    // through a handle that another one is replacing. True when the line is
    // in the file.
    bool append(const std::string& path, const std::string& line) {
        const ExclusiveHold hold(guard_);
        if (!holds(path)) {
            open(path);
        }
        if (!file_) {
            sayUnwritable(path, openError_);
            return false;
        }
        if (!writeLine(line)) {
            const DWORD error = GetLastError();
            // A file that took a line only in part (a full disk) is tried
            // afresh with the next one.
            file_.reset();
            sayUnwritable(path, error);
            return false;
        }
        unwritablePath_.clear();
        return true;
    }

    // Once the variable is unset the file is the program's again: under Wine
    // one that it deletes would otherwise stay until this process ends.
    void letGo() {
        const ExclusiveHold hold(guard_);
        file_.reset();
        dropLock();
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
        dropLock();
        path_ = path;
        // Read access because the end of the file is read where a line may
        // have been left unfinished.
        file_.reset(CreateFileA(path.c_str(), FILE_READ_DATA | FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
        openError_ = GetLastError();
        // A device (NUL, CON, a pipe) takes the lines and keeps none.
        if (file_ && GetFileType(file_.get()) != FILE_TYPE_DISK) {
            file_.reset();
            openError_ = ERROR_BAD_FILE_TYPE;
        }
        if (file_) {
            lock_.reset(vexa::log_file_lock::open(file_.get()));
        }
        // A writer that ended in the middle of its line before this one
        // came may have left the file so.
        mayEndInsideALine_ = true;
    }

    // A lock found stuck is the file's: the next file's lock is waited for
    // in full, and said when it too is held past the bound.
    void dropLock() {
        lock_.reset();
        lockStuck_ = false;
    }

    // Under the file's lock when it can be had within the bound; while it
    // stays held past the bound, later lines try it without waiting, so that
    // a stopped writer costs one wait, not one per line. Without a lock at
    // all (none could be made) the line is still written.
    bool writeLine(const std::string& line) {
        const LineLock lock(lock_.get(), lockStuck_ ? 0 : LockWaitBoundMs);
        if (lock_ && !lock.held()) {
            if (!lockStuck_) {
                tellTheDebugger("VexaLog: another writer has held the lock of " + path_ + " for over " +
                                std::to_string(LockWaitBoundMs) + " ms; lines are written without it\n");
            }
            lockStuck_ = true;
        } else {
            lockStuck_ = false;
        }
        // Only a writer that ended while it held the lock, or that wrote
        // without it, can have left a line unfinished: the end of the file
        // is read only then, not before every line.
        const bool unfinishedLinePossible = mayEndInsideALine_ || lock.abandoned() || !lock.held();
        mayEndInsideALine_ = false;
        if (unfinishedLinePossible && vexa::log_file_tail::endsInsideALine(file_.get())) {
            return writeWhole(LogLineEnd + line);
        }
        return writeWhole(line);
    }

    bool writeWhole(const std::string& bytes) const {
        DWORD written = 0;
        return WriteFile(file_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
               written == bytes.size();
    }

    // Said once for each name that cannot be written, not for every line;
    // said again after a line has gone there since.
    void sayUnwritable(const std::string& path, DWORD error) {
        if (path == unwritablePath_) {
            return;
        }
        unwritablePath_ = path;
        tellTheDebugger("VexaLog: the log file " + path + " cannot be written (error " + std::to_string(error) +
                        "); its lines go to the debugger\n");
    }

    SRWLOCK guard_ = SRWLOCK_INIT;
    std::string path_;
    vexa::UniqueHandle file_;
    DWORD openError_ = ERROR_SUCCESS;
    vexa::UniqueHandle lock_;
    bool lockStuck_ = false;
    bool mayEndInsideALine_ = false;
    std::string unwritablePath_;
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
            tellTheDebugger(line);
        } else if (!keptLogFile().append(fullPathOf(path), line)) {
            // Lost to the file, the line still reaches a debugger.
            tellTheDebugger(line);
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
