/*
 * Converts by way of UTF-16, calling each conversion twice: once to measure, once to fill.
 */
#include "host/win32/utf8_text.h"

#include <windows.h>

#include <climits>

namespace vexa::host {

std::string ansiToUtf8(const std::string& text) {
    // The conversions below take int lengths and fail on a length of zero.
    if (text.empty() || text.size() > INT_MAX) {
        return text.empty() ? std::string() : std::string("(text too long)");
    }
    const int length = static_cast<int>(text.size());
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide.data(), wideLength);
    // The length changes at each step: 日 is two bytes in code page 936, one UTF-16 unit and three
    // bytes here.
    const int utf8Length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(utf8Length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, utf8.data(), utf8Length, nullptr, nullptr);
    return utf8;
}

}  // namespace vexa::host
