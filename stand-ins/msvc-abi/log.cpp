// Stand-in for the maker's log library as Visual Studio builds it: the
// members of launcher/contracts/log.h under MSVC's names, for the builds that
// import those names.
//
// It writes the same lines to the same file as the stand-in of
// stand-ins/log-library, under the same lock, and behaves as it does, but
// with the Win32 API and the system's msvcrt.dll alone: clang-cl builds it
// here without Visual Studio's C and C++ libraries, so no std::string, no
// exceptions and no static objects that need their runtime to be made or
// ended. msvcrt.dll gives it printf's expansion (_vscprintf, _vsnprintf),
// which the contract asks for and the Win32 API does not have whole.
//
// Each line is opened, locked, appended and closed in one call, so that a
// file deleted or renamed between calls is simply opened afresh; what a
// process keeps from one line to the next (a lock found stuck, a name said
// to be unwritable) is in one constant-initialized object.
#include "launcher/contracts/log.h"
#include "owners/unique_handle.h"
#include "stand-ins/log-library/log_file_lock.h"
#include "stand-ins/log-library/log_file_tail.h"

#include <windows.h>

#include <stdarg.h>
#include <stdio.h>

namespace {

namespace log_file_lock = vexa::log_file_lock;

// The variable of launcher/contracts/log_file.h, which needs the C++
// library and so is not included here.
constexpr const wchar_t* WideLogFileVariable = L"VEXA_LOG_FILE";
// A variable that grows again between every size read and its read is
// given up after this many tries, rather than read for ever.
constexpr int ReadAttempts = 8;
constexpr const char* LogLineEnd = vexa::log_file_tail::LineEnd;
constexpr int LogLineEndLength = vexa::log_file_tail::LineEndLength;
constexpr int PrefixCapacity = 128;

// What the debugger is told about a file; "%s" is its full name.
constexpr const char* StuckLockNotice =
    "VexaLog: another writer has held the lock of %s for over %lu ms; lines are written without it\n";
constexpr const char* UnwritableNotice =
    "VexaLog: the log file %s cannot be written (error %lu); its lines go to the debugger\n";
// Room in a notice for its own text and number, beside the file's name.
constexpr int NoticeCapacity = 128;

enum class Level { Message, Debug, Error };

const char* levelName(Level level) {
    switch (level) {
        case Level::Message: return "MESSAGE";
        case Level::Debug: return "DEBUG";
        case Level::Error: break;
    }
    return "ERROR";
}

// Elements from the process heap, freed on every way out.
template <typename Element>
class HeapArray {
public:
    HeapArray() = default;
    explicit HeapArray(SIZE_T count) { allocate(count); }
    ~HeapArray() { release(); }
    HeapArray(HeapArray&& other) noexcept : items_(other.items_) { other.items_ = nullptr; }
    HeapArray& operator=(HeapArray&&) = delete;
    HeapArray(const HeapArray&) = delete;
    HeapArray& operator=(const HeapArray&) = delete;

    // What was held is freed first; false when the memory cannot be had.
    bool allocate(SIZE_T count) {
        release();
        items_ = static_cast<Element*>(HeapAlloc(GetProcessHeap(), 0, count * sizeof(Element)));
        return items_ != nullptr;
    }
    Element* get() const { return items_; }
    explicit operator bool() const { return items_ != nullptr; }

private:
    void release() {
        if (items_ != nullptr) {
            HeapFree(GetProcessHeap(), 0, items_);
            items_ = nullptr;
        }
    }

    Element* items_ = nullptr;
};

bool sameText(const char* one, const char* other) {
    for (; *one != '\0' || *other != '\0'; ++one, ++other) {
        if (*one != *other) {
            return false;
        }
    }
    return true;
}

// A name kept from one line to the next, in a block of the process heap. It
// has no destructor: this DLL has no C runtime to run one when the process
// ends, and the block goes with the process.
class RememberedName {
public:
    constexpr RememberedName() = default;

    bool is(const char* name) const { return name_ != nullptr && sameText(name_, name); }
    // Not kept when the memory cannot be had, so that the name is said again.
    void remember(const char* name) {
        forget();
        const int size = lstrlenA(name) + 1;
        name_ = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, static_cast<SIZE_T>(size)));
        if (name_ != nullptr) {
            CopyMemory(name_, name, size);
        }
    }
    void forget() {
        if (name_ != nullptr) {
            HeapFree(GetProcessHeap(), 0, name_);
            name_ = nullptr;
        }
    }

private:
    char* name_ = nullptr;
};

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

// What this process's lines keep from one to the next, read and changed
// under `guard`, which also has its threads write their lines in turn.
struct KeptState {
    SRWLOCK guard = SRWLOCK_INIT;
    // The lock found held past the bound, while it stays held: the lines of
    // its file try it without waiting.
    bool lockStuck = false;
    log_file_lock::Name stuckLock{};
    // Said to be unwritable, until a line goes to a file again.
    RememberedName unwritable;
};

// Made by the compiler, not at run time (a static object that needs
// making would need the C runtime), and never ended.
KeptState& keptState() {
    static KeptState state;
    return state;
}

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

// The variable's UTF-16 length, its text in `wide`; 0 when it is unset or
// empty, or cannot be read.
DWORD readWideLogFilePath(HeapArray<wchar_t>& wide) {
    DWORD size = GetEnvironmentVariableW(WideLogFileVariable, nullptr, 0);
    for (int attempt = 0; attempt < ReadAttempts && size != 0; ++attempt) {
        if (!wide.allocate(size)) {
            return 0;
        }
        const DWORD length = GetEnvironmentVariableW(WideLogFileVariable, wide.get(), size);
        if (length < size) {
            return length;
        }
        // It grew since its size was read: the answer is the size it needs now.
        size = length;
    }
    return 0;
}

// The file the variable names now, in the ANSI code page, or nothing when
// it is unset. Read as UTF-16 and converted here, with the length the
// conversion wrote: the narrow read's counts are not bytes everywhere (Wine
// counts UTF-16 units and ends a GBK name after that many bytes, 日志.txt
// becoming 日志.t).
HeapArray<char> logFilePath() {
    HeapArray<wchar_t> wide;
    const int wideLength = static_cast<int>(readWideLogFilePath(wide));
    HeapArray<char> path;
    if (wideLength == 0) {
        return path;
    }
    const int byteCount = WideCharToMultiByte(CP_ACP, 0, wide.get(), wideLength, nullptr, 0, nullptr, nullptr);
    if (byteCount <= 0 || !path.allocate(static_cast<SIZE_T>(byteCount) + 1)) {
        return HeapArray<char>();
    }
    const int written = WideCharToMultiByte(CP_ACP, 0, wide.get(), wideLength, path.get(), byteCount, nullptr, nullptr);
    if (written <= 0) {
        return HeapArray<char>();
    }
    path.get()[written] = '\0';
    return path;
}

// The file is said by its full name, as the stand-in that keeps it open
// knows it; a name the system cannot complete is said as it stands.
HeapArray<char> fullPathOf(const char* path) {
    const DWORD size = GetFullPathNameA(path, 0, nullptr, nullptr);
    HeapArray<char> full;
    if (size == 0 || !full.allocate(size)) {
        return HeapArray<char>();
    }
    const DWORD length = GetFullPathNameA(path, size, full.get(), nullptr);
    if (length == 0 || length >= size) {
        return HeapArray<char>();
    }
    return full;
}

void tellTheDebugger(const char* format, const char* fileName, DWORD number) {
    const int capacity = lstrlenA(fileName) + NoticeCapacity;
    const HeapArray<char> text(static_cast<SIZE_T>(capacity));
    if (!text) {
        return;
    }
    _snprintf(text.get(), static_cast<size_t>(capacity), format, fileName, number);
    text.get()[capacity - 1] = '\0';
    OutputDebugStringA(text.get());
}

// Said once for each name that cannot be written, not for every line;
// said again after a line has gone to a file since.
void sayUnwritable(KeptState& state, const char* path, DWORD error) {
    const HeapArray<char> full = fullPathOf(path);
    const char* name = full ? full.get() : path;
    if (state.unwritable.is(name)) {
        return;
    }
    state.unwritable.remember(name);
    tellTheDebugger(UnwritableNotice, name, error);
}

// Under the file's lock when it can be had within the bound; while it
// stays held past the bound, later lines of the file try it without
// waiting, so that a stopped writer costs one wait, not one per line.
// Without a lock at all (none could be made) the line is still written.
// `bytes` is a line end and the line.
bool writeLocked(KeptState& state, HANDLE file, const char* path, const char* bytes, DWORD lineLength) {
    // Read for every line, as the file is opened for each: under Wine the
    // file's identity, which names the lock, is most of what a line costs.
    log_file_lock::Name name{};
    const vexa::UniqueHandle mutex(log_file_lock::nameOf(file, name) ? log_file_lock::open(name) : nullptr);
    const bool knownStuck = mutex && state.lockStuck && log_file_lock::sameName(name, state.stuckLock);
    const log_file_lock::LineLock lock(mutex.get(), knownStuck ? 0 : log_file_lock::WaitBoundMs);
    if (mutex && !lock.held()) {
        if (!knownStuck) {
            const HeapArray<char> full = fullPathOf(path);
            tellTheDebugger(StuckLockNotice, full ? full.get() : path, log_file_lock::WaitBoundMs);
            state.lockStuck = true;
            state.stuckLock = name;
        }
    } else if (knownStuck) {
        state.lockStuck = false;
    }
    // The file was opened for this line, so a writer may have ended in the
    // middle of its line since the last: its end is read before each line.
    const bool startsALine = vexa::log_file_tail::endsInsideALine(file);
    const char* start = startsALine ? bytes : bytes + LogLineEndLength;
    const DWORD length = startsALine ? lineLength + LogLineEndLength : lineLength;
    DWORD written = 0;
    return WriteFile(file, start, length, &written, nullptr) && written == length;
}

// Appends through a handle without plain write access, so that each write
// lands at the file's end; under the file's lock, since Wine finds the end
// and writes in two steps. True when the line is in the file.
bool appendLine(const char* path, const char* bytes, DWORD lineLength) {
    KeptState& state = keptState();
    const ExclusiveHold hold(state.guard);
    // Read access because the end of the file is read where a line may have
    // been left unfinished.
    vexa::UniqueHandle file(CreateFileA(path, FILE_READ_DATA | FILE_APPEND_DATA,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD error = GetLastError();
    // A device (NUL, CON, a pipe) takes the lines and keeps none.
    if (file && GetFileType(file.get()) != FILE_TYPE_DISK) {
        file.reset();
        error = ERROR_BAD_FILE_TYPE;
    }
    if (!file) {
        sayUnwritable(state, path, error);
        return false;
    }
    if (!writeLocked(state, file.get(), path, bytes, lineLength)) {
        sayUnwritable(state, path, GetLastError());
        return false;
    }
    state.unwritable.forget();
    return true;
}

// `bytes` is a line end and the line, NUL-terminated: the line end goes
// before the line where the file ends inside another.
void emitLine(const char* bytes, DWORD lineLength) {
    const char* line = bytes + LogLineEndLength;
    const HeapArray<char> path = logFilePath();
    if (!path || !appendLine(path.get(), bytes, lineLength)) {
        // Unset, or lost to the file, the line still reaches a debugger.
        OutputDebugStringA(line);
    }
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
    const HeapArray<char> bytes(static_cast<SIZE_T>(LogLineEndLength) + lineLength + 1);
    if (bytes) {
        char* line = bytes.get() + LogLineEndLength;
        CopyMemory(bytes.get(), LogLineEnd, LogLineEndLength);
        CopyMemory(line, prefix, prefixLength);
        if (expanded < 0) {
            CopyMemory(line + prefixLength, text, messageLength);
        } else {
            _vsnprintf(line + prefixLength, messageLength + 1, format, arguments);
        }
        CopyMemory(line + prefixLength + messageLength, LogLineEnd, LogLineEndLength + 1);
        emitLine(bytes.get(), static_cast<DWORD>(lineLength));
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
