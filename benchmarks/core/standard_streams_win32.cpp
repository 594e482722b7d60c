// The standard streams of a Windows program, which a console shows in its
// own code page unless it gets Unicode.
#include "benchmarks/core/results.h"

#include "support/win32/text_encoding.h"

#include <windows.h>

namespace vexa::bench {

// The standard handles belong to the process; they are used, not owned.
void writeToStandardStream(StandardStream stream, const std::string& text) {
    const HANDLE handle = GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        const std::wstring wide = support::utf16FromUtf8(text).value_or(std::wstring());
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace vexa::bench
