// The standard streams of a Windows program, which a console shows in its
// own code page unless it gets Unicode.
#include "benchmarks/core/results.h"

#include "support/win32/text_encoding.h"

#include <windows.h>

#include <optional>
#include <string>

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
        // A text that is not UTF-8 (a path in the ANSI code page, say) goes
        // out as its bytes below rather than not at all.
        if (const std::optional<std::wstring> wide = support::utf16FromUtf8(text)) {
            WriteConsoleW(handle, wide->data(), static_cast<DWORD>(wide->size()), &written, nullptr);
            return;
        }
    }
    WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace vexa::bench
