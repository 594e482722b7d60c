#include "host/win32/exception_report.h"

#include <delayimp.h>

#include <cstdio>
#include <cstring>

namespace vexa::host {

namespace {

// Codes of the system, of the delay-load helper and of Wine, with a name
// a plugin writer can look up.
struct ExceptionName {
    DWORD code;
    const char* name;
};

// The delay-load helper raises these when a delay-loaded DLL or function
// is missing at its first call: VcppException(ERROR_SEVERITY_ERROR, error).
constexpr DWORD DelayLoadModuleMissing = 0xC06D007E;
constexpr DWORD DelayLoadFunctionMissing = 0xC06D007F;
// Wine binds an import that the exporting DLL lacks to a stub that raises
// this when called, with the DLL's and the function's names.
constexpr DWORD WineUnimplementedFunction = 0x80000100;
constexpr DWORD MsvcCppException = 0xE06D7363;
constexpr DWORD GccCppException = 0x20474343;

constexpr ExceptionName ExceptionNames[] = {
    {EXCEPTION_ACCESS_VIOLATION, "access violation"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, "integer division by zero"},
    {EXCEPTION_STACK_OVERFLOW, "stack overflow"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, "illegal instruction"},
    {EXCEPTION_PRIV_INSTRUCTION, "privileged instruction"},
    {EXCEPTION_BREAKPOINT, "breakpoint"},
    {EXCEPTION_IN_PAGE_ERROR, "in-page error"},
    {0xC0000409, "stack buffer overrun or fast fail"},
    {DelayLoadModuleMissing, "a delay-loaded DLL was not found at its first call"},
    {DelayLoadFunctionMissing, "a delay-loaded function was not found at its first call"},
    {WineUnimplementedFunction, "Wine's stub of an imported function that its DLL lacks"},
    {MsvcCppException, "a C++ exception of MSVC that nobody caught"},
    {GccCppException, "a C++ exception of GCC that nobody caught"},
};

const char* exceptionName(DWORD code) {
    for (const ExceptionName& known : ExceptionNames) {
        if (known.code == code) {
            return known.name;
        }
    }
    return nullptr;
}

// Appends to a terminated line within its size.
void append(char* line, std::size_t size, const char* text) {
    const std::size_t used = std::strlen(line);
    if (used + 1 < size) {
        std::snprintf(line + used, size - used, "%s", text);
    }
}

// The file name of the module that holds `address`, and the offset in it.
bool codeModule(const void* address, char* name, std::size_t size, std::size_t& offset) {
    // A null address would name this program: the call reads it as no name.
    HMODULE module = nullptr;
    if (address == nullptr ||
        !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &module)) {
        return false;
    }
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return false;
    }
    const char* file = std::strrchr(path, '\\');
    std::snprintf(name, size, "%s", file != nullptr ? file + 1 : path);
    offset = static_cast<std::size_t>(static_cast<const char*>(address) - reinterpret_cast<const char*>(module));
    return true;
}

// What the exception's own parameters name: the DLL and function that a
// delay load or Wine's stub missed.
void appendMissingName(const EXCEPTION_RECORD& record, char* line, std::size_t size) {
    char detail[300] = {};
    if ((record.ExceptionCode == DelayLoadModuleMissing || record.ExceptionCode == DelayLoadFunctionMissing) &&
        record.NumberParameters >= 1 && record.ExceptionInformation[0] != 0) {
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the record carries its pointers as integers.
        const auto* info = reinterpret_cast<const DelayLoadInfo*>(record.ExceptionInformation[0]);
        if (info->dlp.fImportByName) {
            std::snprintf(detail, sizeof detail, ": %s, function %s", info->szDll, info->dlp.szProcName);
        } else {
            std::snprintf(detail, sizeof detail, ": %s, ordinal %lu", info->szDll,
                          static_cast<unsigned long>(info->dlp.dwOrdinal));
        }
    } else if (record.ExceptionCode == WineUnimplementedFunction && record.NumberParameters >= 2 &&
               record.ExceptionInformation[0] != 0 && record.ExceptionInformation[1] != 0) {
        // NOLINTBEGIN(performance-no-int-to-ptr): the record carries its pointers as integers.
        const auto* dll = reinterpret_cast<const char*>(record.ExceptionInformation[0]);
        const auto* function = reinterpret_cast<const char*>(record.ExceptionInformation[1]);
        // NOLINTEND(performance-no-int-to-ptr)
        std::snprintf(detail, sizeof detail, ": %s.%s", dll, function);
    }
    append(line, size, detail);
}

// What endOnUnhandledException was told; the filter takes no argument.
struct UnhandledSetting {
    HANDLE output = nullptr;
    const char* prefix = "";
    unsigned int exitStatus = 0;
    BeforeEnd beforeEnd = nullptr;
    void* context = nullptr;
};
UnhandledSetting unhandledSetting;

LONG WINAPI reportAndEnd(EXCEPTION_POINTERS* pointers) {
    char line[512] = {};
    std::snprintf(line, sizeof line, "%s", unhandledSetting.prefix);
    const std::size_t start = std::strlen(line);
    describeException(*pointers->ExceptionRecord, line + start, sizeof line - start);
    append(line, sizeof line, "\r\n");
    DWORD written = 0;
    WriteFile(unhandledSetting.output, line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
    if (unhandledSetting.beforeEnd != nullptr) {
        unhandledSetting.beforeEnd(unhandledSetting.context);
    }
    TerminateProcess(GetCurrentProcess(), unhandledSetting.exitStatus);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void describeException(const EXCEPTION_RECORD& record, char* line, std::size_t size) {
    if (size == 0) {
        return;
    }
    std::snprintf(line, size, "exception 0x%08lX", static_cast<unsigned long>(record.ExceptionCode));
    if (const char* name = exceptionName(record.ExceptionCode)) {
        append(line, size, " (");
        append(line, size, name);
        appendMissingName(record, line, size);
        append(line, size, ")");
    }
    char module[MAX_PATH] = {};
    std::size_t offset = 0;
    char where[MAX_PATH + 64] = {};
    if (codeModule(record.ExceptionAddress, module, sizeof module, offset)) {
        std::snprintf(where, sizeof where, " at %s+0x%zX", module, offset);
    } else {
        std::snprintf(where, sizeof where, " at 0x%p, in no module", record.ExceptionAddress);
    }
    append(line, size, where);
}

void endOnUnhandledException(HANDLE output, const char* prefix, unsigned int exitStatus, BeforeEnd beforeEnd,
                             void* context) {
    unhandledSetting = UnhandledSetting{output, prefix, exitStatus, beforeEnd, context};
    // No error box either: a host run by a script must end, not wait.
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(reportAndEnd);
}

}  // namespace vexa::host
