/*
 * Writes UTF-8 text to the process's standard output or error, choosing the call by what the
 * handle turns out to be.
 */
#include "benchmarks/run-plugin/report_output.h"

#include "support/win32/text_encoding.h"

#include <windows.h>

#include <string>

namespace vexa::benchmark {

namespace {

// The standard handles belong to the process; they are used, not owned.
void writeTo(DWORD standardHandle, const std::string& text) {
    const HANDLE handle = GetStdHandle(standardHandle);
    // A process may have no standard handle; the text is then dropped.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    DWORD mode = 0;
    // GetConsoleMode succeeds only on a console, so its result is the test and the mode itself
    // goes unused.
    if (GetConsoleMode(handle, &mode)) {
        const std::wstring wide = support::utf16FromUtf8(text).value_or(std::wstring());
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

void writeToStandardOutput(const std::string& text) {
    writeTo(STD_OUTPUT_HANDLE, text);
}

void writeToStandardError(const std::string& text) {
    writeTo(STD_ERROR_HANDLE, text);
}

}  // namespace vexa::benchmark
