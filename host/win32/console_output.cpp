#include "host/win32/console_output.h"

namespace vexa::host {

namespace {

std::wstring widened(std::string_view text, UINT codePage) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), size, &wide[0], length);
    return wide;
}

std::string narrowed(const std::wstring& wide, UINT codePage) {
    if (wide.empty()) {
        return {};
    }
    const int size = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), size, &text[0], length, nullptr, nullptr);
    return text;
}

// Files and pipes on Windows take CR LF; a console does the line end itself.
std::wstring withCarriageReturns(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size() + text.size() / 16);
    for (const wchar_t c : text) {
        if (c == L'\n') {
            out += L'\r';
        }
        out += c;
    }
    return out;
}

}  // namespace

bool isUsableCodePage(UINT codePage) {
    return codePage == CP_UTF8 || IsValidCodePage(codePage) != FALSE;
}

ConsoleOutput::ConsoleOutput(DWORD standardHandle, std::optional<UINT> outputCodePage)
    : handle_(GetStdHandle(standardHandle)) {
    DWORD mode = 0;
    isConsole_ = GetConsoleMode(handle_, &mode) != FALSE;
    if (outputCodePage) {
        outputCodePage_ = *outputCodePage;
    } else if (const UINT consoleCodePage = GetConsoleOutputCP(); consoleCodePage != 0) {
        outputCodePage_ = consoleCodePage;
    }
}

void ConsoleOutput::write(std::string_view text, UINT textCodePage) const {
    if (handle_ == nullptr || handle_ == INVALID_HANDLE_VALUE) {
        return;
    }
    const std::wstring wide = widened(text, textCodePage);
    if (isConsole_) {
        DWORD written = 0;
        WriteConsoleW(handle_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    const std::string bytes = narrowed(withCarriageReturns(wide), outputCodePage_);
    DWORD written = 0;
    WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace vexa::host
