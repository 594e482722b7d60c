// What a test plugin module records of the calls it receives, for a test in
// the same process to read back through the module's exported
// testPluginCalls: each call's name and ';', in the order they came. Each
// module that includes this has a record of its own.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace vexa::test_plugin {

// Launches may run on several threads at once.
inline SRWLOCK recordLock = SRWLOCK_INIT;
// Made at the first call and never freed: a call may come while the
// process ends and static objects are gone.
inline std::string* record = nullptr;

inline void recordCall(const char* call) {
    AcquireSRWLockExclusive(&recordLock);
    if (record == nullptr) {
        record = new (std::nothrow) std::string;
    }
    if (record != nullptr) {
        record->append(call).append(";");
    }
    ReleaseSRWLockExclusive(&recordLock);
}

// "setParameter(N)", with the value the launcher passed.
inline void recordSetParameter(int parameter) {
    char call[32];
    std::snprintf(call, sizeof call, "setParameter(%d)", parameter);
    recordCall(call);
}

// Copies the record so far, NUL-terminated and cut to `size` bytes, into
// `buffer`; answers the record's full length.
inline int copyRecord(char* buffer, int size) {
    AcquireSRWLockShared(&recordLock);
    const int length = record == nullptr ? 0 : static_cast<int>(record->size());
    if (buffer != nullptr && size > 0) {
        const int copied = length < size ? length : size - 1;
        if (copied > 0) {
            std::memcpy(buffer, record->data(), static_cast<std::size_t>(copied));
        }
        buffer[copied] = '\0';
    }
    ReleaseSRWLockShared(&recordLock);
    return length;
}

// Forgets the record, so that each test sees only its own launches.
inline void clearRecord() {
    AcquireSRWLockExclusive(&recordLock);
    if (record != nullptr) {
        record->clear();
    }
    ReleaseSRWLockExclusive(&recordLock);
}

}  // namespace vexa::test_plugin
