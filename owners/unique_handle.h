// Move-only owners of Win32 handles, so that every handle is released on
// every way out of the scope that acquired it.
#pragma once

#include <windows.h>

#include <utility>

namespace vexa {

// Owns one handle of the kind `Traits` describes: its type, how it is
// closed, and which values mean "no handle".
template <typename Traits>
class UniqueResource {
public:
    using Handle = typename Traits::Handle;

    UniqueResource() = default;
    explicit UniqueResource(Handle handle) : handle_(handle) {}
    ~UniqueResource() { reset(); }

    UniqueResource(UniqueResource&& other) noexcept : handle_(other.release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;

    Handle get() const { return handle_; }
    explicit operator bool() const { return Traits::isValid(handle_); }

    // For the out-parameter of calls such as RegOpenKeyA; what was held so
    // far is closed first.
    Handle* receive() {
        reset();
        return &handle_;
    }
    Handle release() { return std::exchange(handle_, Handle{}); }
    // Keeps the caller's GetLastError(): an owner often goes out of scope
    // between a failing call and the line that reports its error, and a
    // close may set the error of its own (a server pipe's disconnect does).
    void reset(Handle handle = Handle{}) {
        if (Traits::isValid(handle_)) {
            const DWORD callerError = GetLastError();
            Traits::close(handle_);
            SetLastError(callerError);
        }
        handle_ = handle;
    }

private:
    Handle handle_{};
};

// Kernel handles closed with CloseHandle. Win32 signals "no handle" with null
// for some calls and INVALID_HANDLE_VALUE for others; both count as empty.
struct KernelHandleTraits {
    using Handle = HANDLE;
    static bool isValid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static void close(HANDLE handle) { CloseHandle(handle); }
};

// Open registry keys, closed with RegCloseKey.
struct RegistryKeyTraits {
    using Handle = HKEY;
    static bool isValid(HKEY key) { return key != nullptr; }
    static void close(HKEY key) { RegCloseKey(key); }
};

// Modules loaded with LoadLibraryA, released with FreeLibrary.
struct LoadedModuleTraits {
    using Handle = HMODULE;
    static bool isValid(HMODULE module) { return module != nullptr; }
    static void close(HMODULE module) { FreeLibrary(module); }
};

// Searches begun with FindFirstFileA, ended with FindClose.
struct FileSearchTraits {
    using Handle = HANDLE;
    static bool isValid(HANDLE search) { return search != INVALID_HANDLE_VALUE && search != nullptr; }
    static void close(HANDLE search) { FindClose(search); }
};

using UniqueHandle = UniqueResource<KernelHandleTraits>;
using RegistryKey = UniqueResource<RegistryKeyTraits>;
using LoadedModule = UniqueResource<LoadedModuleTraits>;
using FileSearch = UniqueResource<FileSearchTraits>;

// Both handles that CreateProcess hands back. A caller that needs only the
// process still owns the thread handle, so it is released with the rest.
struct StartedProcess {
    StartedProcess() = default;
    // Takes over both handles of a successful CreateProcess.
    explicit StartedProcess(const PROCESS_INFORMATION& started)
        : process(started.hProcess), thread(started.hThread), processId(started.dwProcessId) {}

    UniqueHandle process;
    UniqueHandle thread;
    DWORD processId = 0;
};

}  // namespace vexa
