// Writing the host's texts to its standard output or error, whatever code
// page the texts come in: a console gets them as Unicode, a file or pipe in
// the output code page.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace vexa::host {

class ConsoleOutput {
public:
    // `standardHandle` is STD_OUTPUT_HANDLE or STD_ERROR_HANDLE.
    // `outputCodePage` is used when the handle is not a console; unset means
    // the console's code page, or UTF-8 when the process has no console.
    ConsoleOutput(DWORD standardHandle, std::optional<UINT> outputCodePage);

    // `text` is in `textCodePage` and uses "\n" for line ends.
    void write(std::string_view text, UINT textCodePage = CP_ACP) const;

private:
    HANDLE handle_ = nullptr;
    bool isConsole_ = false;
    UINT outputCodePage_ = CP_UTF8;
};

// True when `codePage` is one the system can convert.
bool isUsableCodePage(UINT codePage);

}  // namespace vexa::host
