// The lock that the log stand-in's writers of one file take around each
// line, shared by every process: a named mutex per file, named after the
// file's identity (its volume and file index), so that every name of the
// file (relative, another case, a link) comes to the same lock. A mutex,
// not a lock on the file's bytes: its waits queue in order and end after a
// bound, and a holder that dies hands it on as abandoned. Windows only.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdio>

namespace vexa::log_file_lock {

// "Local\VexaLogFile-" and three 8-digit hex numbers.
inline constexpr std::size_t NameSize = 64;

// The lock of the file `file` is open on; null when the file's identity
// cannot be read or the mutex cannot be had.
inline HANDLE open(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION identity{};
    if (!GetFileInformationByHandle(file, &identity)) {
        return nullptr;
    }
    char name[NameSize];
    std::snprintf(name, sizeof name, "Local\\VexaLogFile-%08lx-%08lx%08lx",
                  static_cast<unsigned long>(identity.dwVolumeSerialNumber),
                  static_cast<unsigned long>(identity.nFileIndexHigh),
                  static_cast<unsigned long>(identity.nFileIndexLow));
    return CreateMutexA(nullptr, FALSE, name);
}

}  // namespace vexa::log_file_lock
