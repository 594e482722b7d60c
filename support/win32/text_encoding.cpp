/*
 * Converts UTF-8 to UTF-16 in two calls, the first to validate and measure, the second to fill.
 */
#include "support/win32/text_encoding.h"

#include <windows.h>

namespace vexa::support {

std::optional<std::wstring> utf16FromUtf8(const std::string& utf8) {
    if (utf8.empty()) {
        // MultiByteToWideChar fails on a length of zero, which would make an empty text look
        // invalid.
        return std::wstring();
    }
    const int utf8Length = static_cast<int>(utf8.size());
    const int wideLength = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), utf8Length, nullptr, 0);
    if (wideLength <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), utf8Length, &wide[0], wideLength);
    return wide;
}

}  // namespace vexa::support
