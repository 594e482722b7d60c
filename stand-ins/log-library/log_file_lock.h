// The lock that the log stand-in's writers of one file take around each
// line, shared by every process: a named mutex per file, named after the
// file's identity (its volume and file index), so that every name of the
// file (relative, another case, a link) comes to the same lock. A mutex,
// not a lock on the file's bytes: its waits queue in order and end after a
// bound, and a holder that dies hands it on as abandoned. Windows only.
//
// Both log stand-ins take it, the MinGW one and the clang-cl one of MSVC's
// names, so that lines of both kinds written to one file exclude each other;
// the clang-cl build has no C or C++ library, so this needs none.
#pragma once

#include <windows.h>

namespace vexa::log_file_lock {

// How long a line waits for the writer of another line of the file, in this
// process or another, to finish it. A line takes a fraction of a millisecond
// to write; a writer that holds the lock this long has been stopped
// (suspended, or held in a debugger), and the line is then written without
// the lock rather than dropped: on Windows an appending write lands whole
// all the same, and a stopped writer may never go on.
inline constexpr DWORD WaitBoundMs = 2000;

inline constexpr char NamePrefix[] = "Local\\VexaLogFile-";
inline constexpr int HexDigits = 8;
// The prefix, the volume's serial number, '-', the file index's high and
// low halves, and the terminating NUL.
inline constexpr int NameSize = static_cast<int>(sizeof NamePrefix) - 1 + HexDigits + 1 + 2 * HexDigits + 1;

struct Name {
    char text[NameSize];
};

// Writes `value` as HexDigits lower-case hex digits; returns the end.
inline char* putHex(char* out, DWORD value) {
    constexpr char Digits[] = "0123456789abcdef";
    for (int digit = HexDigits - 1; digit >= 0; --digit) {
        out[digit] = Digits[value & 0xf];
        value >>= 4;
    }
    return out + HexDigits;
}

// The name of the lock of the file `file` is open on; false when the file's
// identity cannot be read.
inline bool nameOf(HANDLE file, Name& name) {
    BY_HANDLE_FILE_INFORMATION identity{};
    if (!GetFileInformationByHandle(file, &identity)) {
        return false;
    }
    char* out = name.text;
    for (const char* in = NamePrefix; *in != '\0'; ++in) {
        *out++ = *in;
    }
    out = putHex(out, identity.dwVolumeSerialNumber);
    *out++ = '-';
    out = putHex(out, identity.nFileIndexHigh);
    out = putHex(out, identity.nFileIndexLow);
    *out = '\0';
    return true;
}

inline bool sameName(const Name& one, const Name& other) {
    for (int index = 0; index < NameSize; ++index) {
        if (one.text[index] != other.text[index]) {
            return false;
        }
    }
    return true;
}

// The lock of that name; null when the mutex cannot be had.
inline HANDLE open(const Name& name) {
    return CreateMutexA(nullptr, FALSE, name.text);
}

// The lock of the file `file` is open on; null when the file's identity
// cannot be read or the mutex cannot be had.
inline HANDLE open(HANDLE file) {
    Name name{};
    return nameOf(file, name) ? open(name) : nullptr;
}

// The lock for a scope, had within a bound or not at all.
class LineLock {
public:
    LineLock(HANDLE mutex, DWORD boundMs) : mutex_(mutex) {
        if (mutex_ == nullptr) {
            return;
        }
        const DWORD waited = WaitForSingleObject(mutex_, boundMs);
        // An abandoned lock is had: its holder ended, maybe in the middle of
        // its line.
        held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
        abandoned_ = waited == WAIT_ABANDONED;
    }
    ~LineLock() {
        if (held_) {
            ReleaseMutex(mutex_);
        }
    }
    LineLock(const LineLock&) = delete;
    LineLock& operator=(const LineLock&) = delete;

    bool held() const { return held_; }
    bool abandoned() const { return abandoned_; }

private:
    HANDLE mutex_;
    bool held_ = false;
    bool abandoned_ = false;
};

}  // namespace vexa::log_file_lock
